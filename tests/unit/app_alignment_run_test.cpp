// "Align" in the program: a run's result applies only to the pictures and handles it was
// made from, Cancel and Escape stop it, and the band's line and the "Holes" rings go once
// what they describe changes. Each test waits for the run through the program's own
// state, frame by frame, as the window would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "app/history/history.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "sample_board.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"

namespace {

constexpr int kEscapeKey = 27;

std::shared_ptr<TMipPyramid> PyramidOf(const TSamplePhoto& photo) {
  auto pixmap = TPixmap::Create(photo.width, photo.height, TPixelFormat::RGB8);
  for (int y = 0; y < photo.height; ++y) {
    std::memcpy(pixmap->pixels.data() + size_t(y) * size_t(pixmap->pitch), photo.rgb.data() + size_t(y) * photo.width * 3,
                size_t(photo.width) * 3);
  }
  return BuildMipPyramid(pixmap);
}

class AlignmentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const TSamplePair pair = [] {
      TSampleOptions options;
      options.photoWidth = 1600;
      options.photoHeight = 1200;
      options.boardPixelsPerMm = 16;
      return MakeSamplePair(options);
    }();
    pair_ = &pair;
    app.fullPictures = {PyramidOf(pair.top), PyramidOf(pair.bottom)};
  }

  // Frames until the run has ended and its result was applied or dropped.
  void FramesWhileAligning() {
    while (AlignmentRunning()) driver.Frame(0, 0, false);
  }

  void AlignNow() {
    StartAlignment();
    FramesWhileAligning();
    ASSERT_EQ(app.alignStatus.rfind("Aligned on ", 0), 0u) << app.alignStatus;
  }

  const TSamplePair* pair_ = nullptr;
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

struct TMeanwhile {
  const char* name;
  std::function<void(const TSamplePair&)> change;
  const char* status;
};

class ResultDropped : public AlignmentRunTest, public ::testing::WithParamInterface<TMeanwhile> {};

TEST_P(ResultDropped, WhenWhatItWasMadeFromChangedMeanwhile) {
  StartAlignment();
  ASSERT_TRUE(AlignmentRunning());
  GetParam().change(*pair_);
  const auto corners = app.corners;
  const auto flipX = app.flipX;
  FramesWhileAligning();
  EXPECT_EQ(app.alignStatus, GetParam().status);
  EXPECT_EQ(app.corners, corners);
  EXPECT_EQ(app.flipX, flipX);
  EXPECT_TRUE(app.history.done.empty());
  EXPECT_TRUE(app.alignedHoles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Align, ResultDropped,
    ::testing::Values(
        TMeanwhile{"handleMoved", [](const TSamplePair&) { app.corners[0][2] += 5; },
                   "Not aligned: the handles moved meanwhile; press Align again"},
        TMeanwhile{"pictureReplaced", [](const TSamplePair& pair) { app.fullPictures[1] = PyramidOf(pair.bottom); },
                   "Not aligned: a picture changed meanwhile; press Align again"},
        TMeanwhile{"cancelled", [](const TSamplePair&) { StopAlignment(); }, "Alignment cancelled"},
        TMeanwhile{"escape", [](const TSamplePair&) { FeedKeyPress(kEscapeKey); }, "Alignment cancelled"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlignmentRunTest, TheLineAndTheRingsGoWhenThePicturesOrHandlesChange) {
  AlignNow();
  EXPECT_FALSE(app.alignedHoles.empty());
  driver.Frame(0, 0, false);
  EXPECT_FALSE(app.alignStatus.empty()) << "nothing changed yet";

  app.corners[1][0] += 1;
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.alignStatus, "");
  EXPECT_TRUE(app.alignedHoles.empty());

  AlignNow();
  app.fullPictures[0] = PyramidOf(pair_->top);
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.alignStatus, "");
  EXPECT_TRUE(app.alignedHoles.empty());
}

TEST_F(AlignmentRunTest, ALongLineFitsTheBandAndTheKeysHelpShowsItWhole) {
  // The same photo as both faces: refused, with advice too long for the band.
  app.fullPictures[1] = app.fullPictures[0];
  for (int s = 0; s < kSlotCount; ++s) {
    app.images[s] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
    app.canvasGrabs[s] = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
  }
  driver.SelectTab(2);
  StartAlignment();
  FramesWhileAligning();
  const std::string line = "Not aligned: Images A and B are the same picture: load the photo of the other face as B";
  ASSERT_EQ(app.alignStatus, line);
  driver.Frame(0, 0, false);
  const auto texts = recorder.Of(TDrawOp::Text);
  const auto shown = std::find_if(texts.begin(), texts.end(),
                                  [](const TDrawCall& call) { return call.text.rfind("Not aligned: Images A", 0) == 0; });
  ASSERT_NE(shown, texts.end());
  EXPECT_TRUE(shown->text.ends_with("...")) << shown->text;
  EXPECT_LE(shown->x + TextWidth(shown->text), app.screenWidth - 8);

  FeedKeyPress(kKeyF1);
  driver.Frame(0, 0, false);
  driver.Frame(0, 0, false);
  // The help's last rows: "Last alignment", and the line broken between words beside it.
  const auto drawn = recorder.Of(TDrawOp::Text);
  const auto label = std::find_if(drawn.begin(), drawn.end(),
                                  [](const TDrawCall& call) { return call.text == "Last alignment"; });
  ASSERT_NE(label, drawn.end());
  std::string whole;
  for (auto call = label + 1; call != drawn.end() && call->text != "Ok"; ++call) {
    if (call->x > label->x && call->y >= label->y) whole += (whole.empty() ? "" : " ") + call->text;
  }
  EXPECT_EQ(whole, line);
}

}  // namespace

namespace {

void CtrlKey(TAppDriver& driver, int key) {
  FeedKeyPress(key, kModCtrl);
  driver.Frame(0, 0, false);
}

// A mark dropped on the view, as the Blend view drops one.
void DropMark(float x, float y) {
  auto mark = std::make_shared<tDrawMark>(x, y, app.markColors[0]);
  app.marks.push_back(mark);
  RecordMarkEdit({mark, true});
}

TEST_F(AlignmentRunTest, CtrlZTakesBackTheMarksPlacedAfterTheAlignmentFirst) {
  AlignNow();
  const auto aligned = app.corners;
  ASSERT_EQ(app.history.done.size(), 1u);
  const auto before = std::get<std::shared_ptr<const TAlignmentStep>>(app.history.done.back())->before.corners;
  ASSERT_NE(before, aligned);
  DropMark(400, 400);
  CtrlKey(driver, 'Z');
  EXPECT_TRUE(app.marks.empty());
  EXPECT_EQ(app.corners, aligned) << "the alignment stays while a mark was newer";
  CtrlKey(driver, 'Z');
  EXPECT_EQ(app.corners, before);
  EXPECT_EQ(app.alignStatus, "Alignment undone");
  CtrlKey(driver, 'Y');
  EXPECT_EQ(app.corners, aligned);
  EXPECT_FALSE(app.alignedHoles.empty()) << "the rings come back with it";
  CtrlKey(driver, 'Y');
  EXPECT_EQ(app.marks.size(), 1u);
}

TEST_F(AlignmentRunTest, AnAlignmentWhoseHandlesMovedSinceIsNotUndone) {
  AlignNow();
  app.corners[1][0] += 1;
  const auto moved = app.corners;
  CtrlKey(driver, 'Z');
  EXPECT_EQ(app.corners, moved);
  EXPECT_EQ(app.alignStatus, "Nothing to undo: the handles changed since the alignment");
  EXPECT_TRUE(app.history.done.empty() && app.history.undone.empty());
}

}  // namespace
