// Checking the alignment on the Blend tab: the peek, the difference, and the "Keys" help.
#include <gtest/gtest.h>

#include <cctype>

#include "app/app_state.h"
#include "app/blend_view/difference_view.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"

namespace {

constexpr int kDifferenceBoxX = 8 + 63 * 2 + 12;
constexpr int kViewOptionsY = 152;

std::shared_ptr<TPixmap> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto pixmap = TPixmap::Create(width, height, TPixelFormat::RGBA8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixmap->Row(y) + 4 * x;
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  }
  return pixmap;
}

class BlendChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.images[0] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
    app.images[1] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
    app.canvasGrabs[0] = Solid(1004, 578, 200, 40, 40, 255);
    app.canvasGrabs[1] = Solid(1004, 578, 30, 90, 250, 255);
    testing::internal::CaptureStdout();
    driver.SelectTab(kBlendTab);
    testing::internal::GetCapturedStdout();
  }

  // The alpha each face was drawn with in the last frame: {B, A}, -1 when not drawn.
  std::array<float, 2> FaceAlphas() const {
    std::array<float, 2> alphas{-1, -1};
    for (const TDrawCall& call : recorder.calls) {
      for (int s = 0; s < kSlotCount; ++s) {
        if (call.op == TDrawOp::Image && call.image == app.warpedImages[s]) alphas[1 - s] = call.state.alpha;
      }
    }
    return alphas;
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(BlendChecksTest, SpaceHeldShowsTheFainterFaceAloneAndReleaseRestoresTheMix) {
  struct Case {
    float mix;
    std::array<float, 2> peeked;  // {B, A}
  };
  const Case cases[] = {{0.0f, {1, 0}}, {0.25f, {1, 0}}, {0.5f, {0, 1}}, {0.8f, {0, 1}}};
  for (const Case& c : cases) {
    app.blendAmount = c.mix;
    FeedKeyPress(' ');
    driver.Frame(500, 600, false);
    driver.Frame(500, 600, false);
    EXPECT_EQ(FaceAlphas(), c.peeked) << c.mix;
    FeedKeyRelease(' ');
    driver.Frame(500, 600, false);
    EXPECT_EQ(app.blendAmount, c.mix);
    EXPECT_EQ(FaceAlphas(), (std::array<float, 2>{c.mix, 1 - c.mix})) << c.mix;
  }
}

// The path field keeps its focus while the Blend view is shown, but the view draws no
// field: every one of its keys acts, and the letters typed there never reach the field.
TEST_F(BlendChecksTest, ViewKeysActAfterAClickInThePathFieldAndAreNotTypedIntoIt) {
  driver.SelectTab(0);
  driver.Click(500, 104);
  ASSERT_FALSE(gui.activeInputId.empty());
  testing::internal::CaptureStdout();
  driver.SelectTab(kBlendTab);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(gui.activeInputId.empty()) << "focus survives frames without the field";

  struct Case {
    int key;
    float mix;
    int zoomStep;
  };
  const Case cases[] = {{'A', 0.25f, 0}, {'S', 0.5f, 0}, {'D', 0.75f, 0}, {'Z', 0.0f, 0}, {'X', 0.5f, 0},
                        {'C', 1.0f, 0},  {'+', 1.0f, 4}, {'-', 1.0f, 0}, {'=', 1.0f, 4}, {'0', 1.0f, 0}};
  for (const Case& c : cases) {
    FeedKeyPress(c.key);
    FeedTypedChar(std::tolower(c.key));
    driver.Frame(900, 170, false);
    EXPECT_EQ(app.blendAmount, c.mix) << char(c.key);
    EXPECT_EQ(app.blendView.zoomStep, c.zoomStep) << char(c.key);
  }
  FeedKeyPress(' ');
  FeedTypedChar(' ');
  driver.Frame(900, 170, false);
  EXPECT_TRUE(app.peeking);
  FeedKeyRelease(' ');
  driver.Frame(900, 170, false);
  EXPECT_FALSE(app.peeking);

  driver.SelectTab(0);  // a click outside the field, which is drawn again: focus goes
  EXPECT_EQ(app.imagePaths[0], "");
  // Focused again, the field takes what is typed now and nothing typed on the Blend view.
  driver.Click(500, 104);
  FeedTypedChar('q');
  driver.Frame(900, 170, false);
  EXPECT_EQ(app.imagePaths[0], "q");
}

TEST_F(BlendChecksTest, MarksStayDrawnDuringAPeekAndOverTheDifference) {
  app.marks.push_back(std::make_shared<tDrawMark>(300.0f, 400.0f, 255, 0, 0));
  FeedKeyPress(' ');
  driver.Frame(500, 600, false);
  EXPECT_EQ(recorder.Of(TDrawOp::Image).back().image, app.markBrush) << "the mark over the peek";
  const size_t drawnWithPeek = recorder.Of(TDrawOp::Image).size();
  FeedKeyRelease(' ');
  driver.Click(kDifferenceBoxX, kViewOptionsY);
  ASSERT_EQ(app.difference, 1);
  EXPECT_EQ(recorder.Of(TDrawOp::Image).size(), drawnWithPeek - 1) << "one difference image instead of two faces";
  EXPECT_EQ(recorder.Of(TDrawOp::Image).back().image, app.markBrush) << "the mark over it";
}

TEST_F(BlendChecksTest, DifferenceShowsTheAbsoluteDifferenceOfTheFacesAndFollowsThem) {
  driver.Click(kDifferenceBoxX, kViewOptionsY);
  const TDrawCall* shown = nullptr;
  for (const TDrawCall& call : recorder.calls) {
    if (call.op == TDrawOp::Image && call.image && call.image->width == 1004) shown = &call;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->state.alpha, 1.0f);
  EXPECT_EQ(shown->image->pixmap->ReadPixel(500, 300), 0xFFAA32D2u);  // |200-30|, |40-90|, |40-250|
  // Not made again while the faces stay as they are; made again when they change.
  const auto image = app.differenceView.image;
  const uint64_t version = image->version;
  driver.Frame(500, 600, false);
  EXPECT_EQ(image->version, version);
  driver.SelectTab(0);
  app.canvasGrabs[0] = Solid(1004, 578, 200, 40, 40, 255);
  app.canvasGrabs[1] = Solid(1004, 578, 200, 40, 40, 255);
  testing::internal::CaptureStdout();
  driver.SelectTab(kBlendTab);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app.differenceView.image->pixmap->ReadPixel(500, 300), 0xFF000000u);
}

TEST(AbsoluteDifferenceTest, FacesAreLaidOverBlackByTheirAlphaFirst) {
  struct Case {
    std::array<uint8_t, 4> a, b;
    uint32_t expected;  // 0xAARRGGBB
  };
  const Case cases[] = {
      {{10, 200, 255, 255}, {10, 200, 255, 255}, 0xFF000000u},
      {{0, 255, 100, 255}, {255, 0, 120, 255}, 0xFFFFFF14u},
      {{200, 100, 50, 255}, {90, 90, 90, 0}, 0xFFC86432u},   // nothing of B there: A as it is
      {{200, 100, 50, 128}, {0, 0, 0, 0}, 0xFF643219u},      // half of A over black
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0xFF000000u},
  };
  for (const Case& c : cases) {
    auto a = Solid(3, 2, c.a[0], c.a[1], c.a[2], c.a[3]);
    auto b = Solid(3, 2, c.b[0], c.b[1], c.b[2], c.b[3]);
    TPixmap out = *Solid(3, 2, 1, 2, 3, 4);
    AbsoluteDifference(*a, *b, out);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out.ReadPixel(x, y), c.expected) << std::hex << c.expected;
    }
  }
}

class KeysHelpTest : public ::testing::Test {
 protected:
  bool HelpShown() {
    driver.Frame(900, 170, false);
    return FindText(recorder, "Keys") != nullptr && FindText(recorder, "F1 or ?") != nullptr;
  }
  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(KeysHelpTest, OpensOnF1OrQuestionMarkAndClosesOnOkEscapeOrF1) {
  EXPECT_FALSE(HelpShown());
  FeedKeyPress(kKeyF1);
  EXPECT_TRUE(HelpShown());
  EXPECT_NE(FindText(recorder, "A  S  D"), nullptr) << "the mix letters are listed";
  FeedKeyPress(kKeyF1);
  EXPECT_FALSE(HelpShown());

  FeedKeyPress('/', kModShift);  // "?"
  EXPECT_TRUE(HelpShown());
  FeedKeyPress(27);
  EXPECT_FALSE(HelpShown());

  FeedKeyPress(kKeyF1);
  EXPECT_TRUE(HelpShown());
  const TDrawCall* ok = FindText(recorder, "Ok");
  ASSERT_NE(ok, nullptr);
  driver.Click(static_cast<int>(ok->x) + 4, static_cast<int>(ok->y) + 4);
  EXPECT_FALSE(HelpShown());
}

TEST_F(KeysHelpTest, KeysTypedIntoTheTextFieldOpenNothing) {
  driver.Click(500, 104);
  ASSERT_FALSE(gui.activeInputId.empty());
  FeedKeyPress(kKeyF1);
  FeedKeyPress('/', kModShift);
  EXPECT_FALSE(HelpShown());
}

// While a dialog is shown only it takes input: no key, shortcut, wheel or click acts on
// what lies behind it.
TEST_F(KeysHelpTest, WhileOpenNothingBehindTakesInput) {
  app.images[0] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
  app.images[1] = LoadImage(TPixmap::Create(1004, 588, TPixelFormat::RGB8), FILTEREDIMAGE);
  testing::internal::CaptureStdout();
  driver.SelectTab(kBlendTab);
  testing::internal::GetCapturedStdout();
  FeedKeyPress(kKeyF1);
  ASSERT_TRUE(HelpShown());
  FeedKeyPress('C');
  FeedKeyPress('+');
  FeedKeyPress('S', kModCtrl);
  FeedKeyPress('S', kModCtrl | kModShift);
  FeedKeyPress('O', kModCtrl);
  FeedKeyPress('E', kModCtrl);
  FeedMousePosition(600, 400);
  FeedMouseWheel(3);
  EXPECT_TRUE(HelpShown());
  driver.Click(kTabCentreX[0], kTabCentreY);  // the tab bar, beside the dialog
  EXPECT_TRUE(HelpShown());
  FeedKeyPress(27);
  EXPECT_FALSE(HelpShown());
  driver.Frame(900, 170, false);
  EXPECT_EQ(app.activeTab, kBlendTab);
  EXPECT_EQ(app.blendAmount, 0.0f);
  EXPECT_EQ(app.blendView.zoomStep, 0);
  EXPECT_EQ(driver.saveDialogCalls, 0);
  EXPECT_EQ(driver.dialogCalls, 0);
  EXPECT_TRUE(app.fileError.empty()) << "the export was not even tried";

  // Closed, the same input acts again.
  FeedMousePosition(600, 400);
  FeedMouseWheel(3);
  driver.Frame(600, 400, false);
  EXPECT_EQ(app.blendView.zoomStep, 3);
  FeedKeyPress('O', kModCtrl);
  driver.Frame(900, 170, false);
  EXPECT_EQ(driver.dialogCalls, 1);
}

// Over another dialog ("Error" about a file here) the help does not open, and the
// shortcuts stay blocked until that dialog is answered.
TEST_F(KeysHelpTest, NoShortcutActsBehindAnErrorDialog) {
  app.fileError = {"Could not read that session"};
  driver.Frame(900, 170, false);
  ASSERT_NE(FindText(recorder, "Could not read that session"), nullptr);
  FeedKeyPress(kKeyF1);
  EXPECT_FALSE(HelpShown());
  EXPECT_NE(FindText(recorder, "Could not read that session"), nullptr);
  FeedKeyPress('O', kModCtrl);
  driver.Frame(900, 170, false);
  EXPECT_EQ(driver.dialogCalls, 0);
}

}  // namespace
