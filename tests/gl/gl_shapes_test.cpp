// Shapes, text, blending, clipping and grabs on the real GL backend, read back pixel
// by pixel.
#include <GL/glew.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/font.h"
#include "support/gl_window.h"

namespace {

using GlShapesTest = GlWindowTest;

struct TRectCase {
  float x, y, w, h;
};

TEST_F(GlShapesTest, RectAtIntegerPositionFillsExactlyItsPixels) {
  const TRectCase cases[] = {{10, 20, 30, 40}, {0, 0, 1, 1}, {1023, 767, 1, 1}, {500, 300, 7, 3}, {0, 0, 1024, 768}};
  for (const TRectCase& c : cases) {
    Cls();
    SetColor(255, 255, 255);
    DrawRect(c.x, c.y, c.w, c.h);
    auto screen = GrabWindow();
    const TLitBounds expected{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.w), static_cast<int>(c.h)};
    EXPECT_EQ(LitBounds(*screen), expected) << c.x << "," << c.y;
    EXPECT_EQ(CountLit(*screen), static_cast<int>(c.w * c.h)) << c.x << "," << c.y;
    EXPECT_EQ(screen->ReadPixel(static_cast<int>(c.x), static_cast<int>(c.y)), 0xFFFFFFFFu);
  }
}

TEST_F(GlShapesTest, AlphaBlendMixesColourByAlpha) {
  SetColor(200, 100, 50);
  DrawRect(0, 0, 10, 10);
  SetBlend(ALPHABLEND);
  SetColor(20, 220, 120);
  SetAlpha(0.4f);
  DrawRect(0, 0, 10, 10);
  // Colour: source * a + destination * (1 - a).
  const uint32_t pixel = GrabPixmap(5, 5, 1, 1)->ReadPixel(0, 0);
  EXPECT_NEAR(Red(pixel), 20 * 0.4 + 200 * 0.6, 1.0);
  EXPECT_NEAR(Green(pixel), 220 * 0.4 + 100 * 0.6, 1.0);
  EXPECT_NEAR(Blue(pixel), 120 * 0.4 + 50 * 0.6, 1.0);
  EXPECT_EQ(Alpha(pixel), 255);
}

TEST_F(GlShapesTest, AlphaBlendKeepsDestinationAlphaBySourceOver) {
  // A solid draw writes its alpha as it is, giving the destination alpha 0.5.
  SetAlpha(0.5f);
  DrawRect(0, 0, 4, 4);
  SetBlend(ALPHABLEND);
  SetAlpha(0.4f);
  DrawRect(0, 0, 4, 4);
  // Grabs report opaque pixels whatever the buffer holds ...
  EXPECT_EQ(Alpha(GrabPixmap(1, 1, 1, 1)->ReadPixel(0, 0)), 255);
  // ... so the buffer's own alpha is read directly: a + dst_a * (1 - a).
  uint8_t rgba[4] = {};
  glReadPixels(1, 768 - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  EXPECT_NEAR(rgba[3], (0.4 + 0.5 * 0.6) * 255, 1.0);
}

TEST_F(GlShapesTest, TextDrawsTheFontGlyphsInColourTimesAlpha) {
  std::string allGlyphs;
  for (int c = 32; c <= 126; ++c) allGlyphs += static_cast<char>(c);
  SetColor(0, 0, 255);
  DrawRect(0, 290, 1024, 40);
  SetBlend(ALPHABLEND);
  SetColor(255, 0, 0);
  SetAlpha(0.5f);
  DrawText(allGlyphs, 7, 300);
  auto screen = GrabWindow();
  int mismatches = 0;
  for (int y = 290; y < 330; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const int glyph = (x - 7) / 8, row = y - 300, bit = (x - 7) % 8;
      const bool inside = x >= 7 && glyph < 95 && row >= 0 && row < 16;
      const bool set = inside && GlyphPixel(*GlyphOf(32 + glyph), bit, row);
      const uint32_t pixel = screen->ReadPixel(x, y);
      // Glyph pixels: half red over blue; everything else keeps the blue background.
      const bool ok = set ? std::abs(Red(pixel) - 128) <= 1 && std::abs(Blue(pixel) - 128) <= 1
                          : pixel == 0xFF0000FFu;
      mismatches += !ok;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(GlShapesTest, TextCoversExactlyEightPixelsPerCharacterBySixteen) {
  const std::string text = "Load Image A";
  DrawText(text, 100, 200);
  auto screen = GrabWindow();
  const TLitBounds bounds = LitBounds(*screen);
  EXPECT_GE(bounds.x, 100);
  EXPECT_GE(bounds.y, 200);
  EXPECT_LE(bounds.x + bounds.width, 100 + 8 * static_cast<int>(text.size()));
  EXPECT_LE(bounds.y + bounds.height, 216);
  EXPECT_GT(CountLit(*screen), 0);
  // Characters outside the font take no room.
  Cls();
  DrawText("A\tB", 0, 0);
  EXPECT_LE(LitBounds(*GrabWindow()).width, 16);
  // Code 127 takes a cell and shows as a space.
  Cls();
  DrawText("A B", 0, 0);
  DrawText("A\x7f" "B", 0, 20);
  auto withSpace = GrabPixmap(0, 0, 32, 16), withDelete = GrabPixmap(0, 20, 32, 16);
  EXPECT_GT(CountLit(*withSpace), 0);
  EXPECT_EQ(withDelete->pixels, withSpace->pixels);
}

// White text drawn at (x, y) on black against the glyphs' own bits, placed by the pen as
// the metrics advance it: the pixels that differ, over the text's box and a margin of 4.
int TextMismatches(const TPixmap& screen, const std::string& text, int x, int y) {
  const int width = TextWidth(text);
  std::vector<bool> expected(static_cast<size_t>(width + 32) * 16, false);
  int pen = 16;  // room for a combining mark's offset to the left
  for (size_t at = 0; at < text.size();) {
    const TGlyph* glyph = GlyphOf(NextCodePoint(text, at));
    if (!glyph) continue;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < glyph->width; ++column) {
        if (GlyphPixel(*glyph, column, row)) expected[row * (width + 32) + pen + glyph->offset + column] = true;
      }
    }
    pen += glyph->advance;
  }
  int mismatches = 0;
  for (int wy = y - 4; wy < y + 20; ++wy) {
    for (int wx = x - 4; wx < x + width + 4; ++wx) {
      const int column = wx - x + 16, row = wy - y;
      const bool set = row >= 0 && row < 16 && column >= 0 && column < width + 32 && expected[row * (width + 32) + column];
      mismatches += (screen.ReadPixel(wx, wy) == 0xFFFFFFFFu) != set;
    }
  }
  return mismatches;
}

// A path as a user's folders name it: accented and Greek letters, a wide check mark and a
// combining accent, each drawn from its glyph's bits where the metrics place it.
TEST_F(GlShapesTest, Utf8TextDrawsEachGlyphWhereTheMetricsPlaceIt) {
  const std::string text = "/uni dir/\xcf\x88 \xe2\x82\xac/t\xc3\xb4p \xe2\x9c\x93e\xcc\x81.jpg";
  EXPECT_EQ(TextWidth(text), 8 * 22 + 16);  // 22 narrow characters, the accent on the e takes none
  EXPECT_EQ(GlyphOf(0x2713)->width, 16);
  EXPECT_EQ(GlyphOf(0x301)->advance, 0);
  // Blended, as the toolkit draws text: the accent's cell lies over the e's.
  SetBlend(ALPHABLEND);
  SetColor(255, 255, 255);
  DrawText(text, 100, 200);
  auto screen = GrabWindow();
  EXPECT_EQ(TextMismatches(*screen, text, 100, 200), 0);
  // The check mark's own pixels, right half included, are part of what was compared.
  int lit = 0;
  for (int y = 200; y < 216; ++y) {
    for (int x = 100 + 8 * 17 + 8; x < 100 + 8 * 17 + 16; ++x) lit += screen->ReadPixel(x, y) == 0xFFFFFFFFu;
  }
  EXPECT_GT(lit, 0);
}

// More different characters than the glyph texture holds at once: it starts over, and
// what was drawn before still shows its own glyphs.
TEST_F(GlShapesTest, TextBeyondTheGlyphTextureKeepsEveryGlyph) {
  const auto utf8 = [](uint32_t code) {
    return std::string{static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (code & 0x3F))};
  };
  std::string first, last;
  for (uint32_t code = 0x4E00; code < 0x4E00 + 40; ++code) first += utf8(code);
  SetColor(255, 255, 255);
  DrawText(first, 10, 20);
  for (uint32_t code = 0x5000; code < 0x5000 + 5000; code += 50) {
    std::string line;
    for (uint32_t c = code; c < code + 50; ++c) line += utf8(c);
    DrawText(line, 0, -100);  // placed in the texture, drawn nowhere
  }
  for (uint32_t code = 0x6000; code < 0x6000 + 40; ++code) last += utf8(code);
  DrawText(last, 10, 60);
  auto screen = GrabWindow();
  EXPECT_EQ(TextMismatches(*screen, first, 10, 20), 0);
  EXPECT_EQ(TextMismatches(*screen, last, 10, 60), 0);
}

TEST_F(GlShapesTest, MarkSizedOvalIsASymmetricDiscOfDiameterTen) {
  DrawOval(5, 5, 10, 10);
  auto grab = GrabPixmap(0, 0, 20, 20);
  EXPECT_EQ(LitBounds(*grab), (TLitBounds{5, 5, 10, 10}));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool lit = grab->ReadPixel(x, y) != kOpaqueBlack;
      ASSERT_EQ(lit, grab->ReadPixel(19 - x, y) != kOpaqueBlack) << x << "," << y;
      ASSERT_EQ(lit, grab->ReadPixel(x, 19 - y) != kOpaqueBlack) << x << "," << y;
      ASSERT_EQ(lit, grab->ReadPixel(y, x) != kOpaqueBlack) << x << "," << y;
    }
  }
  for (int corner : {5, 14}) {
    EXPECT_EQ(grab->ReadPixel(corner, 5), kOpaqueBlack);
    EXPECT_EQ(grab->ReadPixel(corner, 14), kOpaqueBlack);
  }
  EXPECT_EQ(grab->ReadPixel(9, 9), 0xFFFFFFFFu);
  EXPECT_EQ(grab->ReadPixel(10, 10), 0xFFFFFFFFu);
}

TEST_F(GlShapesTest, OvalFillsItsBoxUnderTransforms) {
  struct TOvalCase {
    float rotation, scaleX, scaleY;
    TLitBounds bounds;
  };
  // A 40 x 20 oval at (100, 100): turned a quarter clockwise it hangs left of x 100;
  // mirrored it extends to the left.
  const TOvalCase cases[] = {{0, 1, 1, {100, 100, 40, 20}},
                             {90, 1, 1, {80, 100, 20, 40}},
                             {0, -1, 1, {60, 100, 40, 20}},
                             {0, 2, 1, {100, 100, 80, 20}}};
  for (const TOvalCase& c : cases) {
    Cls();
    SetRotation(c.rotation);
    SetScale(c.scaleX, c.scaleY);
    DrawOval(100, 100, 40, 20);
    EXPECT_EQ(LitBounds(*GrabWindow()), c.bounds) << c.rotation << " " << c.scaleX;
  }
}

struct TLineCase {
  int x1, y1, x2, y2;
};

TEST_F(GlShapesTest, LineIncludesItsLastPixelOnlyWhenAsked) {
  const TLineCase cases[] = {{10, 10, 20, 10}, {20, 10, 10, 10}, {10, 10, 10, 30},
                             {10, 10, 30, 20}, {30, 40, 10, 10}, {50, 50, 50, 50}};
  for (const TLineCase& c : cases) {
    for (bool lastPixel : {true, false}) {
      Cls();
      DrawLine(c.x1, c.y1, c.x2, c.y2, lastPixel);
      auto screen = GrabWindow();
      const int length = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
      const std::string label = std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) +
                                "," + std::to_string(c.y2) + (lastPixel ? " with" : " without") + " last pixel";
      EXPECT_EQ(CountLit(*screen), length + (lastPixel ? 1 : 0)) << label;
      if (length > 0) {
        EXPECT_EQ(screen->ReadPixel(c.x1, c.y1), 0xFFFFFFFFu) << label;
      }
      EXPECT_EQ(screen->ReadPixel(c.x2, c.y2) != kOpaqueBlack, lastPixel) << label;
      // Nothing strays outside the box between the two ends.
      const TLitBounds bounds = LitBounds(*screen);
      if (bounds.width > 0) {
        EXPECT_GE(bounds.x, std::min(c.x1, c.x2)) << label;
        EXPECT_LE(bounds.x + bounds.width, std::max(c.x1, c.x2) + 1) << label;
        EXPECT_GE(bounds.y, std::min(c.y1, c.y2)) << label;
        EXPECT_LE(bounds.y + bounds.height, std::max(c.y1, c.y2) + 1) << label;
      }
    }
  }
}

TEST_F(GlShapesTest, FarOffAndNonFiniteShapesAreCutToTheWindow) {
  DrawLine(-1e20f, 5, 1e20f, 5);
  DrawLine(7, 1e9f, 7, -1e9f, false);
  DrawLine(std::nanf(""), 0, 10, 10);
  auto screen = GrabWindow();
  EXPECT_EQ(CountLit(*screen), 1024 + 768 - 1);
  EXPECT_EQ(LitBounds(*screen), (TLitBounds{0, 0, 1024, 768}));

  Cls();
  DrawOval(-1e9f, -1e9f, 2e9f + 1024, 2e9f + 768);  // the window is deep inside
  DrawOval(std::nanf(""), 0, 10, 10);
  EXPECT_EQ(CountLit(*GrabWindow()), 1024 * 768);
}

TEST_F(GlShapesTest, PolygonInLineModeDrawsOnlyTheClosedOutline) {
  const std::vector<float> quad = {100, 100, 200, 110, 210, 200, 90, 190};
  SetPolygonMode(POLYGON_MODE_LINE);
  DrawPoly(quad);
  SetPolygonMode(POLYGON_MODE_FILL);
  auto outline = GrabWindow();
  EXPECT_EQ(LitBounds(*outline), (TLitBounds{90, 100, 121, 101}));
  for (size_t i = 0; i < quad.size(); i += 2) {
    const int x = static_cast<int>(quad[i]), y = static_cast<int>(quad[i + 1]);
    EXPECT_NE(outline->ReadPixel(x, y), kOpaqueBlack) << "corner " << i / 2;
  }
  // The middle of the fan's diagonal, and the middle of the shape, stay empty.
  EXPECT_EQ(outline->ReadPixel(155, 150), kOpaqueBlack);
  EXPECT_EQ(outline->ReadPixel(150, 150), kOpaqueBlack);
  // A 1-pixel outline of this size has a few hundred pixels, not a filled area.
  EXPECT_LT(CountLit(*outline), 500);

  Cls();
  DrawPoly(quad);
  EXPECT_NE(GrabPixmap(150, 150, 1, 1)->ReadPixel(0, 0), kOpaqueBlack);
}

TEST_F(GlShapesTest, ViewportClipsAndOriginShifts) {
  struct TViewportCase {
    TViewport viewport;
    TLitBounds lit;  // what a window-sized rectangle lights
  };
  const TViewportCase cases[] = {
      {{100, 120, 50, 40}, {100, 120, 50, 40}}, {{-10, -20, 30, 40}, {0, 0, 20, 20}},
      {{0, 0, 1024, 768}, {0, 0, 1024, 768}},   {{0, 0, 0, 0}, {}},
      {{10, 10, 0, 20}, {}},                    {{10, 10, -5, 20}, {}},
      {{10, 10, 20, 0}, {}},                    {{10, 10, 20, -3}, {}},
  };
  for (const TViewportCase& c : cases) {
    Cls();
    SetViewport(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height);
    DrawRect(0, 0, 1024, 768);
    EXPECT_EQ(LitBounds(*GrabWindow()), c.lit) << c.viewport.x << "," << c.viewport.y << " " << c.viewport.width
                                                << "x" << c.viewport.height;
  }

  Cls();
  SetViewport(0, 0, 1024, 768);
  SetOrigin(10, -20);
  DrawRect(5, 25, 3, 2);
  EXPECT_EQ(LitBounds(*GrabWindow()), (TLitBounds{15, 5, 3, 2}));
}

TEST_F(GlShapesTest, GrabIsTopDownOpaqueAndBlackOutsideTheWindow) {
  SetAlpha(0.5f);  // a solid draw leaves a half-transparent destination
  SetColor(255, 0, 0);
  DrawRect(0, 0, 1, 1);
  SetColor(0, 255, 0);
  DrawRect(0, 1, 1, 1);
  auto grab = GrabPixmap(-2, -3, 4, 6);
  ASSERT_EQ(grab->width, 4);
  ASSERT_EQ(grab->height, 6);
  EXPECT_EQ(grab->format, TPixelFormat::RGBA8);
  EXPECT_EQ(grab->ReadPixel(2, 3), 0xFFFF0000u);
  EXPECT_EQ(grab->ReadPixel(2, 4), 0xFF00FF00u);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x == 2 && (y == 3 || y == 4)) continue;
      EXPECT_EQ(grab->ReadPixel(x, y), kOpaqueBlack) << x << "," << y;
    }
  }
  // Entirely outside, and empty rectangles, are harmless.
  EXPECT_EQ(GrabPixmap(2000, 2000, 3, 3)->ReadPixel(2, 2), kOpaqueBlack);
  EXPECT_EQ(GrabPixmap(10, 10, 0, -5)->pixels.size(), 0u);
}

}  // namespace
