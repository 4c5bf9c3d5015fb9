// The frame gate: a frame that draws exactly what was last shown reaches nobody; any
// difference in the frame's own calls, or in the pixels of an image it draws, is drawn
// and shown in that same frame.
#include "platform/frame_gate.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "platform/draw.h"
#include "platform/recording_backend.h"

namespace {

// The window's backend as the gate sees it: the calls it was sent and how often it was
// cleared.
struct TTarget : TRecordingBackend {
  int clears = 0;
  void Clear() override {
    ++clears;
    TRecordingBackend::Clear();
  }
};

std::shared_ptr<TPixmap> Solid(uint32_t argb) {
  auto pixmap = TPixmap::Create(4, 4, TPixelFormat::RGBA8);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) pixmap->WritePixel(x, y, argb);
  }
  return pixmap;
}

class FrameGateTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetDrawTargetSize(1024, 768);
    ResetDrawState();
    SetDrawBackend(&gate);
  }
  void TearDown() override { SetDrawBackend(nullptr); }

  // One frame as the program's loop makes it: clear, draw, end. Returns whether it was
  // shown; `target` then holds what was sent for it (nothing when it was not).
  bool Frame(const std::function<void()>& draw) {
    target.calls.clear();
    target.clears = 0;
    Cls();
    draw();
    return gate.EndFrame();
  }

  // A small scene: a rectangle, a caption and a picture.
  void Scene() {
    ResetDrawState();
    SetColor(40, 50, 60);
    DrawRect(8, 24, 333, 24);
    SetColor(220, 220, 220);
    DrawText("Image A", 150, 28);
    SetColor(255, 255, 255);
    DrawImage(picture, 10, 180);
  }

  TTarget target;
  TFrameGate gate{target};
  std::shared_ptr<TImage> picture = LoadImage(Solid(0xFF336699u));
};

TEST_F(FrameGateTest, AnUnchangedFrameIsNeitherDrawnNorShown) {
  EXPECT_TRUE(Frame([&] { Scene(); }));
  EXPECT_EQ(target.clears, 1);
  EXPECT_EQ(target.calls.size(), 3u);
  for (int repeat = 0; repeat < 3; ++repeat) {
    EXPECT_FALSE(Frame([&] { Scene(); }));
    EXPECT_EQ(target.clears, 0);
    EXPECT_TRUE(target.calls.empty());
  }
}

// Each row changes one thing about the scene, as little as it can be changed.
struct TChange {
  const char* what;
  std::function<void(FrameGateTest&)> apply;  // after the scene, as part of the frame
};

class FrameGateChangeTest : public FrameGateTest, public ::testing::WithParamInterface<TChange> {};

TEST_P(FrameGateChangeTest, IsShownInItsOwnFrame) {
  EXPECT_TRUE(Frame([&] { Scene(); }));
  EXPECT_FALSE(Frame([&] { Scene(); }));
  EXPECT_TRUE(Frame([&] {
    Scene();
    GetParam().apply(*this);
  }));
  EXPECT_EQ(target.clears, 1);
  EXPECT_GE(target.calls.size(), 3u);
}

const TChange kChanges[] = {
    {"a rectangle one pixel over", [](FrameGateTest&) { DrawRect(9, 24, 333, 24); }},
    {"one colour level", [](FrameGateTest&) {
       SetColor(40, 50, 61);
       DrawRect(8, 24, 333, 24);
     }},
    {"one alpha level", [](FrameGateTest&) {
       SetAlpha(254.0f / 255.0f);
       DrawRect(8, 24, 333, 24);
     }},
    {"another caption", [](FrameGateTest&) { DrawText("Image B", 150, 28); }},
    {"a narrower viewport", [](FrameGateTest&) {
       SetViewport(0, 0, 1023, 768);
       DrawRect(8, 24, 333, 24);
     }},
    {"an outline instead of a fill", [](FrameGateTest&) {
       SetPolygonMode(POLYGON_MODE_LINE);
       DrawRect(8, 24, 333, 24);
       SetPolygonMode(POLYGON_MODE_FILL);
     }},
    // Even after it was drawn: the frame draws the pixels the picture has at its end.
    {"the picture re-rendered in place", [](FrameGateTest& test) {
       SetImagePixels(*test.picture, *Solid(0xFF336699u));
     }},
    {"another image of the same pixels", [](FrameGateTest&) { DrawImage(LoadImage(Solid(0xFF336699u)), 10, 180); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, FrameGateChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<TChange>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_F(FrameGateTest, AFrameAfterForceNextFrameIsShownOnce) {
  Frame([&] { Scene(); });
  gate.ForceNextFrame();
  EXPECT_TRUE(Frame([&] { Scene(); }));
  EXPECT_EQ(target.calls.size(), 3u);
  EXPECT_FALSE(Frame([&] { Scene(); }));
}

TEST_F(FrameGateTest, AFrameThatNeverClearsIsAlwaysShown) {
  for (int repeat = 0; repeat < 2; ++repeat) {
    target.calls.clear();
    Scene();
    EXPECT_TRUE(gate.EndFrame());
    EXPECT_EQ(target.calls.size(), 3u);
  }
  // Nor can a cleared frame match what such a frame left on screen.
  EXPECT_TRUE(Frame([&] { Scene(); }));
}

TEST_F(FrameGateTest, AGrabSeesEverythingDrawnBeforeItAndNothingAfter) {
  Frame([&] { Scene(); });
  target.calls.clear();
  Cls();
  Scene();
  GrabPixmap(0, 0, 1, 1);
  EXPECT_EQ(target.grabCount, 1);
  EXPECT_EQ(target.calls.size(), 3u);
  DrawRect(0, 0, 5, 5);
  EXPECT_EQ(target.calls.size(), 3u);
  // Drawn in part for the grab, the frame is still shown only when it differs.
  EXPECT_TRUE(gate.EndFrame());
  EXPECT_EQ(target.calls.size(), 4u);
}

TEST_F(FrameGateTest, DrawingBeforeAClearNeverReachesTheWindow) {
  EXPECT_TRUE(Frame([&] {
    DrawOval(0, 0, 30, 30);
    Cls();
    Scene();
  }));
  EXPECT_EQ(target.Of(TDrawOp::Oval).size(), 0u);
  EXPECT_EQ(target.calls.size(), 3u);
  // What the window shows is the scene alone, so the scene alone is unchanged.
  EXPECT_FALSE(Frame([&] { Scene(); }));
}

}  // namespace
