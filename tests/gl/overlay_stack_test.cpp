// One toolkit frame on real OpenGL with every overlay at once: the tab bar and an open
// dropdown list under a modal, and a toast. Pixels where they overlap show the stacking
// order GuiEnd promises: widgets < modal (dim, window, content) < dropdown list < toast.
#include <string>
#include <vector>

#include "gui/gui.h"
#include "platform/draw.h"
#include "support/gl_window.h"

namespace {

class OverlayStackTest : public GlWindowTest {
 protected:
  void SetUp() override {
    GlWindowTest::SetUp();
    gui = TGuiState();
    // Saturated, distinct roles so each pixel names the layer it came from.
    GuiSetPrimaryColors(std::make_shared<TGuiColor>(200, 0, 200), std::make_shared<TGuiColor>(200, 0, 200));
    GuiSetBackgroundColors(std::make_shared<TGuiColor>(0, 0, 200), std::make_shared<TGuiColor>(0, 200, 0));
    for (int i = 0; i < 30; ++i) options.push_back(std::to_string(i));
  }
  void TearDown() override { gui = TGuiState(); }

  void Frame(int mouseX, int mouseY, int mouseDown, bool withModal) {
    Cls();
    GuiBegin(mouseX, mouseY, mouseDown, 0, 1024, 768);
    GuiSetPanel(0, 20, 1024);
    GuiPanelBegin(0);
    GuiTabs(tabs, tab, 1);
    // Half-width dropdown at (8, 52, 502, 24): its 30 items run from y 76 past the
    // window's bottom, across the modal's left part and under the bottom toast.
    GuiRowBegin(2);
    GuiDropdown("stack", options, selected, nullptr, 1);
    GuiRowEnd();
    if (withModal) {
      GuiModalBegin("Stack", 390, 130);
      GuiButton("Ok", 0, 1);
      GuiModalEnd();
    }
    GuiEnd();
  }

  const std::vector<std::string> tabs = {"Image A", "Image B", "Blend"};
  std::vector<std::string> options;
  int tab = 0;
  int selected = 0;
};

struct TProbe {
  const char* what;
  int x, y;
  int r, g, b;
};

TEST_F(OverlayStackTest, LaterOverlaysLieOnTop) {
  Frame(100, 60, 1, false);
  Frame(100, 60, 0, false);  // opens the list
  ASSERT_TRUE(gui.activePopup);
  GuiShowToast("stacked", 200, 0, 0, 60000, 0);
  Frame(1000, 100, 0, true);  // mouse away from the list: no hover colours
  auto screen = GrabWindow();

  const TProbe probes[] = {
      // Widgets under the dim layer: 0.3 of their colour.
      {"panel fill, dimmed", 900, 100, 0, 0, 60},
      {"unselected tab, dimmed", 500, 30, 0, 60, 0},
      // The modal's window and its replayed content, not dimmed.
      {"modal body", 600, 420, 0, 0, 200},
      {"modal title bar", 600, 330, 55, 55, 61},
      {"modal button", 600, 365, 200, 0, 200},
      // The list over the dim layer and over the modal's window.
      {"list item over the panel", 100, 600, 0, 200, 0},
      {"list item over the modal", 400, 420, 0, 200, 0},
      {"selected item", 400, 80, 80, 80, 90},
      // The toast over the list and over the dimmed panel.
      {"toast over the list", 100, 750, 200, 0, 0},
      {"toast over the panel", 900, 750, 200, 0, 0},
  };
  for (const TProbe& p : probes) {
    const uint32_t pixel = screen->ReadPixel(p.x, p.y);
    EXPECT_NEAR(Red(pixel), p.r, 2) << p.what;
    EXPECT_NEAR(Green(pixel), p.g, 2) << p.what;
    EXPECT_NEAR(Blue(pixel), p.b, 2) << p.what;
  }
}

}  // namespace
