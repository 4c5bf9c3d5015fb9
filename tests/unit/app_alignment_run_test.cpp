// "Align" in the program: a run's result applies only to the pictures and handles it was
// made from, Cancel and Escape stop it, and the band's line and the "Holes" rings go once
// what they describe changes. Each test waits for the run through the program's own
// state, frame by frame, as the window would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include <opencv2/imgproc.hpp>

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

// A protoboard 100 x 60 mm with a grid of holes in gold rings: the same turned half
// round or mirrored. Photographed from below, it shows mirrored, turned and shifted.
std::shared_ptr<TMipPyramid> ProtoboardPhoto(bool fromBelow) {
  constexpr double kPixelsPerMm = 9;
  constexpr int kShift = 4;  // sub-pixel bits for OpenCV's drawing
  const double turn = (fromBelow ? 20 : 0) * std::numbers::pi / 180;
  const cv::Point2d centre = fromBelow ? cv::Point2d(640, 470) : cv::Point2d(600, 450);
  auto at = [&](double xMm, double yMm) {
    const double x = (fromBelow ? -1 : 1) * (xMm - 50) * kPixelsPerMm, y = (yMm - 30) * kPixelsPerMm;
    const cv::Point2d p = centre + cv::Point2d(x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn));
    return cv::Point(int(std::lround(p.x * (1 << kShift))), int(std::lround(p.y * (1 << kShift))));
  };
  cv::Mat photo(900, 1200, CV_8UC3, cv::Scalar(112, 100, 86));
  const std::vector<cv::Point> board = {at(0, 0), at(100, 0), at(100, 60), at(0, 60)};
  cv::fillConvexPoly(photo, board, cv::Scalar(48, 92, 24), cv::LINE_AA, kShift);
  for (const double diameter : {2.0, 1.0}) {
    for (int column = 0; column < 7; ++column) {
      for (int row = 0; row < 4; ++row) {
        cv::circle(photo, at(20 + 10.0 * column, 15 + 10.0 * row), int(diameter / 2 * kPixelsPerMm * (1 << kShift)),
                   diameter > 1 ? cv::Scalar(96, 176, 214) : cv::Scalar(14, 15, 16), cv::FILLED, cv::LINE_AA, kShift);
      }
    }
  }
  auto pixmap = TPixmap::Create(photo.cols, photo.rows, TPixelFormat::RGB8);
  for (int y = 0; y < photo.rows; ++y) {
    std::memcpy(pixmap->pixels.data() + size_t(y) * size_t(pixmap->pitch), photo.ptr(y), size_t(photo.cols) * 3);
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

  // The Blend tab shown, over pictures of the canvas's size, so that the band is drawn.
  void ShowBlendTab() {
    for (int s = 0; s < kSlotCount; ++s) {
      app.images[s] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
      app.canvasGrabs[s] = TPixmap::Create(1004, 578, TPixelFormat::RGBA8);
    }
    driver.SelectTab(2);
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
  ShowBlendTab();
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

TEST_F(AlignmentRunTest, AlignPressedAgainShowsTheNextWayASymmetricBoardFitsAndTheFirstAfterTheLast) {
  app.fullPictures = {ProtoboardPhoto(false), ProtoboardPhoto(true)};
  ShowBlendTab();
  StartAlignment();
  FramesWhileAligning();
  const std::string first = "Way 1 of ";
  ASSERT_EQ(app.alignStatus.rfind(first, 0), 0u) << app.alignStatus;
  const size_t count = std::stoul(app.alignStatus.substr(first.size()));
  ASSERT_GE(count, 2u);
  // The band shows the line whole.
  driver.Frame(0, 0, false);
  const auto texts = recorder.Of(TDrawOp::Text);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TDrawCall& call) { return call.text == app.alignStatus; }));
  std::vector<TAlignmentSnapshot> shown;
  for (size_t press = 1; press <= count; ++press) {
    shown.push_back(app.alignedState);
    driver.Frame(0, 0, false);
    StartAlignment();
    EXPECT_FALSE(AlignmentRunning()) << "the ways are kept from the first run";
    const size_t way = press % count;
    EXPECT_EQ(app.alignStatus, "Way " + std::to_string(way + 1) + " of " + std::to_string(count) +
                                   " that fit: check by eye, Align for the next");
    EXPECT_FALSE(app.alignedHoles.empty());
    for (size_t earlier = (way == 0 ? 1 : 0); earlier < shown.size(); ++earlier) {
      EXPECT_FALSE(app.alignedState.SameHandles(shown[earlier])) << "way " << way + 1 << " shows as way " << earlier + 1;
    }
  }
  EXPECT_TRUE(app.alignedState.SameHandles(shown.front())) << "after the last way, the first again";
  EXPECT_EQ(app.history.done.size(), count + 1) << "each way shown is a step of the history";

  // Ctrl+Z goes back to the way shown before, and Align shows the way after that one,
  // still without a run.
  CtrlKey(driver, 'Z');
  ASSERT_TRUE(app.corners == shown.back().corners);
  StartAlignment();
  EXPECT_FALSE(AlignmentRunning());
  EXPECT_TRUE(app.alignedState.SameHandles(shown.front()));
  // Every way undone: back to the handles the run started from, where Align shows the
  // first way again; Ctrl+Y then makes the next undone step again.
  while (!app.history.done.empty()) CtrlKey(driver, 'Z');
  StartAlignment();
  EXPECT_FALSE(AlignmentRunning());
  EXPECT_TRUE(app.alignedState.SameHandles(shown.front()));
  CtrlKey(driver, 'Z');
  CtrlKey(driver, 'Y');
  ASSERT_TRUE(app.corners == shown.front().corners);
  StartAlignment();
  EXPECT_FALSE(AlignmentRunning());
  EXPECT_TRUE(app.alignedState.SameHandles(shown[1]));
  // A handle moved: the ways follow from nothing shown, and Align searches afresh.
  app.corners[1][0] += 1;
  driver.Frame(0, 0, false);
  StartAlignment();
  EXPECT_TRUE(AlignmentRunning());
  FramesWhileAligning();
}

TEST_F(AlignmentRunTest, TheWaysAreForgottenWhenAPictureIsReplaced) {
  app.fullPictures = {ProtoboardPhoto(false), ProtoboardPhoto(true)};
  StartAlignment();
  FramesWhileAligning();
  ASSERT_EQ(app.alignStatus.rfind("Way 1 of ", 0), 0u) << app.alignStatus;
  app.fullPictures[1] = ProtoboardPhoto(true);
  driver.Frame(0, 0, false);
  EXPECT_EQ(app.alignWays, nullptr);
  StartAlignment();
  EXPECT_TRUE(AlignmentRunning());
  FramesWhileAligning();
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
