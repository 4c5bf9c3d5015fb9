// The input rules as a table: for each dialog that can be in front, each kind of input is
// tried on a working window and seen to act, wait for the dialog to go, or be dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>

#include "app/app_state.h"
#include "app/images/image_slots.h"
#include "app/input_focus.h"
#include "app/picture_load.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/test_pictures.h"

namespace {

constexpr int kPathFieldX = 500, kPathFieldY = 104;

const char* Name(TFrontDialog front) {
  switch (front) {
    case TFrontDialog::None: return "nothing";
    case TFrontDialog::ClassicError: return "the classic error";
    case TFrontDialog::KeysHelp: return "the Keys help";
    case TFrontDialog::Loading: return "Loading";
    case TFrontDialog::Question: return "a question";
  }
  return "?";
}

const char* Name(TInputKind input) {
  switch (input) {
    case TInputKind::Mouse: return "the mouse";
    case TInputKind::BlendLetters: return "a Blend letter";
    case TInputKind::TypedCharacters: return "a typed character";
    case TInputKind::CtrlKeys: return "Ctrl+S";
    case TInputKind::SecondLoad: return "a dropped picture";
  }
  return "?";
}

class InputRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    pictureA = folder + "/a.bmp";
    pictureB = folder + "/b.bmp";
    dropped = folder + "/dropped.bmp";
    for (const std::string& path : {pictureA, pictureB, dropped}) {
      WriteTestBmp(path, 40, 30, [](int x, int y) { return static_cast<uint32_t>(x * 6) << 16 | y * 8; });
    }
  }
  void TearDown() override {
    release.set_value();  // a load still held ends
    std::filesystem::remove_all(folder);
  }

  // Both pictures loaded, on the tab the input is tried on (the Blend tab for the Blend
  // letters, slot A's with its path field focused for typing), then `front` put in front.
  void Prepare(TFrontDialog front, TInputKind input) {
    RestartApplication();
    driver.saveDialogCalls = 0;
    ASSERT_TRUE(LoadSlotPicture(0, pictureA));
    ASSERT_TRUE(LoadSlotPicture(1, pictureB));
    driver.Frame(0, 0, false);
    if (input == TInputKind::BlendLetters) driver.SelectTab(kBlendTab);
    if (input == TInputKind::TypedCharacters) driver.Click(kPathFieldX, kPathFieldY);
    switch (front) {
      case TFrontDialog::None: break;
      case TFrontDialog::ClassicError: app.loadFailed = 1; break;
      case TFrontDialog::KeysHelp: app.helpOpen = true; break;
      case TFrontDialog::Question: app.unsavedPrompt = TUnsavedPrompt::BeforeClose; break;
      case TFrontDialog::Loading: {
        app.loadPatienceMs = 0;
        std::shared_future<void> released = release.get_future().share();
        StartPictureLoad("held.bmp", [released](const TLoadProgress&) -> TPlaceLoaded {
          released.wait();
          return [](bool) {};
        });
        break;
      }
    }
    driver.Frame(0, 0, false);
    ASSERT_EQ(FrontDialog(), front);
  }

  void Dismiss(TFrontDialog front) {
    app.loadFailed = 0;
    app.helpOpen = false;
    app.unsavedPrompt = TUnsavedPrompt::None;
    if (front == TFrontDialog::Loading) {
      release.set_value();
      release = {};
      driver.FramesWhileLoading();
      app.loadPatienceMs = -1;
    }
    testing::internal::CaptureStdout();
    driver.Frame(0, 0, false);
    driver.Frame(0, 0, false);
    testing::internal::GetCapturedStdout();
  }

  // Gives the input and says whether it took effect at once.
  bool Give(TInputKind input) {
    switch (input) {
      case TInputKind::Mouse:
        driver.Click(kTabCentreX[1], kTabCentreY);
        return app.activeTab == 1;
      case TInputKind::BlendLetters:
        FeedKeyPress('A');
        driver.Frame(0, 0, false);
        return app.blendAmount == 0.25f;
      case TInputKind::TypedCharacters:
        FeedTypedChar('x');
        driver.Frame(0, 0, false);
        return Typed();
      case TInputKind::CtrlKeys:
        FeedKeyPress('S', kModCtrl);
        driver.Frame(0, 0, false);
        return driver.saveDialogCalls > 0;
      case TInputKind::SecondLoad:
        FeedDroppedFile(dropped);
        testing::internal::CaptureStdout();
        driver.Frame(0, 0, false);
        testing::internal::GetCapturedStdout();
        return Dropped();
    }
    return false;
  }
  bool Typed() const { return !app.imagePaths[0].empty() && app.imagePaths[0].back() == 'x'; }
  bool Dropped() const { return app.imagePaths[0] == dropped; }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
  std::string folder, pictureA, pictureB, dropped;
  std::promise<void> release;
};

TEST_F(InputRulesTest, EachDialogInFrontAgainstEachKindOfInput) {
  const TFrontDialog fronts[] = {TFrontDialog::None, TFrontDialog::ClassicError, TFrontDialog::KeysHelp,
                                 TFrontDialog::Loading, TFrontDialog::Question};
  const TInputKind inputs[] = {TInputKind::Mouse, TInputKind::BlendLetters, TInputKind::TypedCharacters,
                               TInputKind::CtrlKeys, TInputKind::SecondLoad};
  for (const TFrontDialog front : fronts) {
    for (const TInputKind input : inputs) {
      SCOPED_TRACE(std::string(Name(input)) + " with " + Name(front) + " in front");
      Prepare(front, input);
      const TInputRule rule = InputRuleFor(front, input);
      EXPECT_EQ(Give(input), rule == TInputRule::Acts);
      Dismiss(front);
      // What waits is done once the dialog goes; what is ignored never comes back.
      if (input == TInputKind::SecondLoad) {
        EXPECT_EQ(Dropped(), rule != TInputRule::Ignored);
      }
      if (input == TInputKind::TypedCharacters) {
        EXPECT_EQ(Typed(), rule == TInputRule::Acts);
      }
    }
  }
}

// The rules of the classic error dialogs, which the program's first form had: behind
// them the controls work; a second dialog in front of them takes over.
TEST_F(InputRulesTest, TheClassicErrorKeepsItsControlsUntilALoadComesInFront) {
  EXPECT_EQ(InputRuleFor(TFrontDialog::ClassicError, TInputKind::Mouse), TInputRule::Acts);
  EXPECT_EQ(InputRuleFor(TFrontDialog::ClassicError, TInputKind::BlendLetters), TInputRule::Acts);
  // A failed load, then a long one started from behind the error: "Loading" is in front,
  // and the error's "Ok", under its "Cancel", is not drawn meanwhile.
  Prepare(TFrontDialog::Loading, TInputKind::Mouse);
  app.loadFailed = 1;
  driver.Frame(0, 0, false);
  EXPECT_EQ(FrontDialog(), TFrontDialog::Loading);
  EXPECT_EQ(FindText(recorder, "Could not load that image"), nullptr);
  Dismiss(TFrontDialog::Loading);
  app.loadFailed = 1;
  driver.Frame(0, 0, false);
  EXPECT_NE(FindText(recorder, "Could not load that image"), nullptr);
}

// On a busy machine a click's press and release can both arrive between two frames; it
// still clicks: here the "Image B" tab.
TEST_F(InputRulesTest, AClickBetweenTwoFramesStillClicks) {
  driver.Frame(0, 0, false);
  ASSERT_EQ(app.activeTab, 0);
  FeedMousePosition(kTabCentreX[1], kTabCentreY);
  FeedMouseButton(1, true);
  FeedMouseButton(1, false);
  SampleInputAndRunFrame();
  SampleInputAndRunFrame();
  EXPECT_EQ(app.activeTab, 1);
}

}  // namespace
