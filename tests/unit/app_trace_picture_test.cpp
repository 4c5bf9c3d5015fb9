// The picture of the traces painted again only where an edit reached: after each kind of
// edit (and its undo), at 1x and zoomed in, it is pixel for pixel the picture painted
// whole, including the colour of items an edit joined to others or left alone. So is the
// picture after the view is dragged (painted at once, only what came into sight) or
// zoomed (painted away from the frame, the old picture standing in until it is done).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/app_state.h"
#include "app/tracing/trace_tools.h"
#include "imaging/pixmap.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/tracing_band.h"
#include "tracing/trace_edits.h"

namespace {

TTraceTrack Track(TFace face, std::vector<TTracePoint> points, double widthMm = 0.25) {
  TTraceTrack track;
  track.face = face;
  track.widthMm = widthMm;
  track.points = std::move(points);
  return track;
}

class TracePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowBlankBlendView(driver);
    FeedKeyPress('T');
    driver.Frame(300, 150, false);
    EditTraces(EditSizingBoard(app.traces, TBoardSizeMm{100.4, 57.8}));
    // Rows of vias joined by tracks on alternate faces, some vias left alone, pads on
    // some: crossings, wide and thin tracks, overlapping faces.
    for (int row = 0; row < 6; ++row) {
      for (int column = 0; column < 8; ++column) {
        TTraceVia via;
        via.at = {60.0 + 110 * column + 7 * row, 50.0 + 85 * row};
        EditTraces(EditAdding(app.traces, via));
        if (column % 3 == 0) {
          TTracePad pad;
          pad.at = {via.at.x + 20, via.at.y + 15};
          pad.pin = "U" + std::to_string(row) + "." + std::to_string(column);
          EditTraces(EditAdding(app.traces, pad));
        }
        if (column > 0 && column % 4 != 0) {
          const TTracePoint from = app.traces.vias[app.traces.vias.size() - 2].at;
          EditTraces(EditAdding(app.traces, Track(row % 2 ? TFace::A : TFace::B,
                                                  {from, {from.x + 50, via.at.y - 30}, via.at}, 0.15 + 0.2 * column)));
        }
      }
    }
    EditTraces(EditAdding(app.traces, Track(TFace::A, {{30, 30}, {900, 520}}, 0.6)));  // across everything
    driver.Frame(300, 150, false);
  }

  // The picture as the canvas shows it, its wrapped-around pixels unrolled.
  std::vector<uint8_t> Picture() const {
    const TTraceLayer& layer = app.tracing.layer;
    const TPixmap& pixmap = *layer.pixmap;
    std::vector<uint8_t> picture;
    picture.reserve(static_cast<size_t>(pixmap.width) * pixmap.height * 4);
    for (int y = 0; y < pixmap.height; ++y) {
      const uint8_t* row = pixmap.Row((y + layer.originY) % pixmap.height);
      for (int x = 0; x < pixmap.width; ++x) {
        const uint8_t* pixel = row + static_cast<size_t>((x + layer.originX) % pixmap.width) * 4;
        picture.insert(picture.end(), pixel, pixel + 4);
      }
    }
    return picture;
  }
  // Pixels that differ between the picture after `edit` and the same painted whole.
  int PaintedDifferently() {
    // A key's edit is made in the frame that reads the key; the picture may follow in the next.
    driver.Frame(300, 150, false);
    driver.Frame(300, 150, false);
    const std::vector<uint8_t> edited = Picture();
    app.tracing.layer.image.reset();  // as the first picture is, painted whole on the frame
    driver.Frame(300, 150, false);
    const std::vector<uint8_t> whole = Picture();
    int differing = 0;
    for (size_t i = 0; i < whole.size(); i += 4) differing += std::memcmp(&whole[i], &edited[i], 4) != 0;
    return differing;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(TracePictureTest, AnEditPaintsWhereItReachedAsThePictureWhole) {
  const struct {
    const char* what;
    std::function<TTraceEdit()> edit;
  } edits[] = {
      {"a track joining two vias left alone", [] {
         return EditAdding(app.traces, Track(TFace::B, {app.traces.vias[4].at, app.traces.vias[12].at}, 0.4));
       }},
      {"a via in the middle of a net removed", [] { return EditRemoving(app.traces, {TItemRef::TKind::Via, 10}); }},
      {"a via moved with its tracks", [] { return EditMoving(app.traces, {TItemRef::TKind::Via, 21}, 13.3, -7.6); }},
      {"a pad moved onto a track", [] { return EditMoving(app.traces, {TItemRef::TKind::Pad, 2}, 0, -15); }},
      {"a net named", [] {
         const TNetlist& nets = CurrentNets();
         return EditNamingNet(app.traces, nets.nets[nets.viaNet[3]], {TItemRef::TKind::Via, 3}, "GND");
       }},
      {"a far net given the same name", [] {
         const TNetlist& nets = CurrentNets();
         return EditNamingNet(app.traces, nets.nets[nets.viaNet[44]], {TItemRef::TKind::Via, 44}, "GND");
       }},
      {"the long track removed", [] {
         return EditRemoving(app.traces, {TItemRef::TKind::Track, static_cast<int>(app.traces.tracks.size()) - 1});
       }},
  };
  for (const int zoomKeys : {0, 2}) {
    for (int i = 0; i < zoomKeys; ++i) {
      FeedKeyPress('+');
      driver.Frame(300, 150, false);
    }
    WaitForTracePictures();  // the new zoom's picture, painted away from the frame
    driver.Frame(300, 150, false);
    for (const auto& edit : edits) {
      SCOPED_TRACE(std::string(edit.what) + (zoomKeys ? ", zoomed in" : ""));
      EditTraces(edit.edit());
      EXPECT_LE(app.tracing.layer.edited.since, app.tracing.layer.shown.revision) << "painted again only where it reached";
      EXPECT_EQ(PaintedDifferently(), 0);
      FeedKeyPress('Z', kModCtrl);  // and undone
      EXPECT_EQ(PaintedDifferently(), 0);
      FeedKeyPress('Y', kModCtrl);  // and made again
      EXPECT_EQ(PaintedDifferently(), 0);
    }
  }
}

TEST_F(TracePictureTest, ADraggedOrZoomedViewShowsThePicturePaintedWhole) {
  const int width = CanvasWidth(), height = CanvasHeight();
  const struct {
    const char* what;
    std::function<void()> move;
    bool dragged;  // else painted away from the frame
  } moves[] = {
      {"the list shown at 1x and the view dragged left", [&] {
         FeedKeyPress('N');
         driver.Frame(300, 150, false);
         app.blendView.PanBy(-100, 0, width, height);
       }, true},
      {"the list hidden again, the view back in place", [] { FeedKeyPress('N'); }, true},
      {"zoomed in about the centre", [] { FeedKeyPress('+'); }, false},
      {"dragged right and down", [&] { app.blendView.PanBy(37, 21, width, height); }, true},
      {"dragged left by a pixel", [&] { app.blendView.PanBy(-1, 0, width, height); }, true},
      {"dragged up a long way", [&] { app.blendView.PanBy(0, -250, width, height); }, true},
      {"dragged diagonally", [&] { app.blendView.PanBy(-60, 45, width, height); }, true},
      {"dragged three times, round the picture's wrapped-around pixels", [&] {
         app.blendView.PanBy(200, 150, width, height);
         driver.Frame(300, 150, false);
         app.blendView.PanBy(-350, 40, width, height);
         driver.Frame(300, 150, false);
         app.blendView.PanBy(90, -260, width, height);
       }, true},
      {"dragged, then a track laid across the canvas", [&] {
         app.blendView.PanBy(-150, -100, width, height);
         driver.Frame(300, 150, false);
         const TVec2 from = app.blendView.ScreenToRectangle({5, 5}), to = app.blendView.ScreenToRectangle({990, 570});
         EditTraces(EditAdding(app.traces, Track(TFace::B, {{from.x, from.y}, {to.x, to.y}}, 0.5)));
       }, true},
      {"zoomed a step about a point", [&] { app.blendView.ZoomAbout({123, 45}, 1, width, height); }, false},
      {"dragged after the new zoom", [&] { app.blendView.PanBy(13, -8, width, height); }, true},
      {"moved further than half the canvas", [&] { app.blendView.PanBy(-600, 0, width, height); }, false},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.what);
    move.move();
    driver.Frame(300, 150, false);
    const TTraceLayer::TShown& shown = app.tracing.layer.shown;
    const bool showsTheView = shown.zoomStep == app.blendView.zoomStep && shown.panX == app.blendView.topLeft.x &&
                              shown.panY == app.blendView.topLeft.y;
    EXPECT_EQ(showsTheView, move.dragged) << "a drag is painted at once, a new zoom away from the frame";
    WaitForTracePictures();
    driver.Frame(300, 150, false);
    EXPECT_EQ(app.tracing.layer.shown.panX, app.blendView.topLeft.x);
    EXPECT_EQ(app.tracing.layer.shown.zoomStep, app.blendView.zoomStep);
    EXPECT_EQ(PaintedDifferently(), 0);
  }
}

// What needs the whole picture painted again is painted away from the frame, the last
// picture standing in, and comes out as the picture painted whole; so do edits made while
// such a picture is being painted.
TEST_F(TracePictureTest, ChangesOfTheWholePictureArePaintedAwayFromTheFrame) {
  const struct {
    const char* what;
    std::function<void()> change;
    bool standsIn;  // the frame after it shows the last picture (else it may already show the new one)
  } changes[] = {
      {"the other face traced", [] { app.tracing.faceSwitched = !app.tracing.faceSwitched; }, true},
      {"a new board size", [] { EditTraces(EditSizingBoard(app.traces, TBoardSizeMm{80.3, 46.2})); }, true},
      {"an edit renumbering items as it goes", [] {
         // Two steps of one edit: the first track removed, then the one now first moved.
         TTraceEdit edit = EditRemoving(app.traces, {TItemRef::TKind::Track, 0});
         TTraces removed = app.traces;
         ApplyEdit(removed, edit);
         edit.Append(EditMoving(removed, {TItemRef::TKind::Track, 0}, 5, 5));
         EditTraces(edit);
       }, true},
      {"an edit while a new zoom is painted", [&] {
         FeedKeyPress('+');
         driver.Frame(300, 150, false);
         EditTraces(EditMoving(app.traces, {TItemRef::TKind::Via, 21}, 13.3, -7.6));
       }, false},
      {"edits frame after frame while a new zoom is painted", [&] {
         FeedKeyPress('-');
         for (int step = 0; step < 4; ++step) {
           driver.Frame(300, 150, false);
           EditTraces(EditMoving(app.traces, {TItemRef::TKind::Pad, 2}, 3, 2));
         }
       }, false},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    WaitForTracePictures();
    driver.Frame(300, 150, false);
    const TTraceLayer::TShown before = app.tracing.layer.shown;
    change.change();
    driver.Frame(300, 150, false);
    if (change.standsIn) EXPECT_EQ(app.tracing.layer.shown, before) << "the last picture stands in";
    WaitForTracePictures();
    driver.Frame(300, 150, false);
    EXPECT_EQ(app.tracing.layer.shown.revision, app.tracing.revision);
    EXPECT_EQ(app.tracing.layer.shown.traced, TracedFace());
    EXPECT_EQ(app.tracing.layer.shown.zoomStep, app.blendView.zoomStep);
    EXPECT_EQ(PaintedDifferently(), 0);
  }
}

}  // namespace
