// The gallery on real OpenGL: frames run in-process with scripted input, then the back
// buffer is read. Checks that a scrolled scrollview shows its content shifted by the
// offset, clipped to its band, and draws its thumb where the offset puts it.
#include "gallery/gallery.h"
#include "gui/gui.h"
#include "platform/draw.h"
#include "support/gl_window.h"

namespace {

struct TRgb {
  int r, g, b;
  bool operator==(const TRgb&) const = default;
};

void PrintTo(const TRgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

TRgb PixelAt(const TPixmap& pixmap, int x, int y) {
  const uint32_t argb = pixmap.ReadPixel(x, y);
  return {Red(argb), Green(argb), Blue(argb)};
}

constexpr TRgb kPanel{31, 31, 31};      // backgroundColor
constexpr TRgb kRow{22, 22, 22};        // backgroundColorDark: list rows and the track
constexpr TRgb kSelected{80, 80, 90};   // secondaryAccentColor
constexpr TRgb kThumb{55, 55, 61};      // secondaryColor

class GalleryScreenshotTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    gui = TGuiState();
  }
  void TearDown() override { gui = TGuiState(); }

  std::shared_ptr<TPixmap> RunFrame(const TGalleryInput& input) {
    Cls();
    GalleryFrame(gallery, input);
    return GrabWindow();
  }

  TGalleryState gallery;
};

// Rows 24 high, 60 of them: content 1440 in a band of 400 at y 32, so maxScroll 1040.
// Five wheel steps scroll by 100. Scrolled by 100, the row at content y 32 + 24 i is
// shown at window y 24 i - 68.
TEST_F(GalleryScreenshotTest, ScrolledListIsShiftedAndClippedToItsBand) {
  gallery.listSelected = 6;  // content y 176, shown at 76..99
  const TGalleryInput away{10, 760, 0, 0};
  RunFrame(away);
  const TGalleryBand band = gallery.listBand;
  ASSERT_EQ(band.y, 32);
  ASSERT_EQ(band.height, 400);
  RunFrame({band.x + band.width / 2, band.y + band.height / 2, 0, -5});
  ASSERT_EQ(gui.scrollOffsets[kGalleryListId].offset, 100);
  const auto shot = RunFrame(away);

  const int x = 900;  // right of every row's text, left of the scrollbar
  EXPECT_EQ(PixelAt(*shot, x, 75), kRow);
  EXPECT_EQ(PixelAt(*shot, x, 76), kSelected);
  EXPECT_EQ(PixelAt(*shot, x, 99), kSelected);
  EXPECT_EQ(PixelAt(*shot, x, 100), kRow);
  // Row 4 (window 28..51) and the rows past the band's bottom are cut at its edges.
  EXPECT_EQ(PixelAt(*shot, x, band.y), kRow);
  EXPECT_EQ(PixelAt(*shot, x, band.y - 1), kPanel);
  EXPECT_EQ(PixelAt(*shot, x, band.y + band.height - 1), kRow);
  EXPECT_EQ(PixelAt(*shot, x, band.y + band.height), kPanel);
}

// thumbH = trunc(400 / 1440 * 400) = 111, travel 289, and at offset 100
// thumbY = 32 + trunc(100 / 1040 * 289) = 59; the bar is 8 wide at the band's right edge.
TEST_F(GalleryScreenshotTest, ThumbShowsTheOffset) {
  const TGalleryInput away{10, 760, 0, 0};
  RunFrame(away);
  const TGalleryBand band = gallery.listBand;
  RunFrame({band.x + band.width / 2, band.y + band.height / 2, 0, -5});
  const auto shot = RunFrame(away);

  const int barX = band.x + band.width - 8;
  for (int x : {barX, barX + 7}) {
    EXPECT_EQ(PixelAt(*shot, x, 58), kRow) << x;
    EXPECT_EQ(PixelAt(*shot, x, 59), kThumb) << x;
    EXPECT_EQ(PixelAt(*shot, x, 59 + 110), kThumb) << x;
    EXPECT_EQ(PixelAt(*shot, x, 59 + 111), kRow) << x;
  }
  EXPECT_EQ(PixelAt(*shot, barX - 1, 59), kPanel);  // the 4-pixel gap left of the bar
}

}  // namespace
