// The widget gallery, read top to bottom: how each widget of the toolkit is called.
// Two panels side by side: the left one holds the basic widgets, layouts and button
// variants; the right one a scrollview with a long list box. A modal and a toast are
// opened from buttons. Every value a widget changes lives in TGalleryState.
#include "gallery/gallery.h"

#include <cstdlib>

#include "gui/gui.h"
#include "imaging/pixmap.h"

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr int kPanelWidth = kWindowWidth / 2;
constexpr int kListBandHeight = 400;
constexpr int kListLength = 60;
constexpr int kIconSize = 16;

struct TSwatch {
  const char* name;
  int r, g, b;
};
constexpr TSwatch kSwatches[] = {{"Rust", 170, 70, 40},   {"Moss", 80, 130, 60},   {"Sea", 40, 110, 160},
                                 {"Plum", 120, 60, 130},  {"Sand", 190, 170, 110}, {"Slate", 90, 100, 110},
                                 {"Teal", 40, 140, 130},  {"Rose", 200, 90, 120}};

// Labels: left-aligned and vertically centred, as the application uses them.
void Caption(const std::string& text) { GuiLabel(text, 0, 1, 1); }

void TabsSection(TGalleryState& state) {
  static const std::vector<std::string> kTabs = {"Buttons", "Inputs", "Lists"};
  static const char* const kHints[] = {"Tabs write the selected index into the caller's int.",
                                       "Inputs change the caller's values in place.",
                                       "The list on the right scrolls: wheel or drag the thumb."};
  GuiTabs(kTabs, state.tab, 1);
  Caption(state.tab >= 0 && state.tab < 3 ? kHints[state.tab] : "");
}

// Push buttons return 1 in the frame they are released over; a row shares one line.
void ButtonsSection(TGalleryState& state) {
  GuiRowBegin(3);
  if (GuiButton("Button", 0, 1)) state.lastAction = "Button clicked";
  if (GuiButton("Secondary", 1, 1)) state.lastAction = "Secondary clicked";
  if (GuiButton("Show toast", 0, 1)) {
    GuiShowToast("Toasts retire themselves after three seconds", 80, 160, 220, 3000, 0);
  }
  GuiRowEnd();
  GuiRowBegin(2);
  GuiCheckbox("Checkbox", state.checkbox, 1);
  // The modal itself is built after the panels: never inside a row or scrollview.
  if (GuiButton("Open modal", 1, 1)) state.modalOpen = 1;
  GuiRowEnd();
}

void InputsSection(TGalleryState& state) {
  GuiDropdown("gallery.dropdown", state.dropdownOptions, state.dropdownSelected,
              [&state](int index) { state.lastAction = "Picked " + state.dropdownOptions[index]; }, 1);
  GuiTextInput("gallery.text", state.text, 32, nullptr, 1);
  GuiSlider(state.slider, 0.0f, 100.0f, nullptr, 1);
  GuiProgressBar(state.slider, 0.0f, 100.0f, 1);
}

// A grid wraps after its last column: eight colour buttons make two lines of four.
void ColourGridSection(TGalleryState& state) {
  Caption("Colour buttons in a grid of four");
  GuiGridBegin(4);
  for (const TSwatch& swatch : kSwatches) {
    if (GuiColorButton(swatch.r, swatch.g, swatch.b, 0, swatch.name, 1)) {
      state.lastAction = std::string("Colour ") + swatch.name;
    }
  }
  GuiGridEnd();
}

void ToggleAndImageSection(TGalleryState& state) {
  // A plain widget brings the cursor back to the panel's left edge: after a grid it
  // stays in the last column used, and a row would start there.
  Caption("Toggle and image buttons");
  GuiRowBegin(2);
  GuiToggleButton(GuiChoose<std::string>(state.toggle, "Toggle: on", "Toggle: off"), state.toggle, 1);
  GuiImageToggle(state.icon, state.imageToggle, 24, "Image toggle", 1, 1);
  GuiRowEnd();
  // Icon placements: 0 left, 1 middle (with the label), 2 right.
  GuiRowBegin(3);
  if (GuiImageButton(state.icon, 24, "Left", 0, 0, 1)) state.lastAction = "Image button left";
  if (GuiImageButton(state.icon, 24, "Middle", 1, 1, 1)) state.lastAction = "Image button middle";
  if (GuiImageButton(state.icon, 24, "Right", 2, 0, 1)) state.lastAction = "Image button right";
  GuiRowEnd();
}

// Bevel buttons take no input and no layout: the gallery asks the layout for the
// cells, paints them, and shows the pressed face while the mouse holds one down.
void BevelSection() {
  Caption("Bevel buttons (painted; pressed while held)");
  GuiRowBegin(2);
  for (const char* label : {"Ok", "Cancel"}) {
    int x = 0, y = 0, w = 0;
    const int h = gui.widgetHeight;
    GuiAllocRect(1, x, y, w, h);
    const int held = GuiPointInRect(gui.MouseX, gui.MouseY, x, y, w, h) && gui.MouseDown;
    GuiDrawBevelButton(label, x, y, w, h, held);
    GuiAdvance(h);
  }
  GuiRowEnd();
}

void LeftPanel(TGalleryState& state) {
  GuiSetPanel(0, 0, kPanelWidth);
  GuiPanelBegin(0);
  Caption("Tessarine widget gallery");
  TabsSection(state);
  ButtonsSection(state);
  InputsSection(state);
  ColourGridSection(state);
  ToggleAndImageSection(state);
  BevelSection();
  Caption("Last action: " + state.lastAction);
}

// The scrollview measures its content as the widgets are laid out; the list box tells
// it the height of all its rows, so the thumb and the wheel reach the last one.
void RightPanel(TGalleryState& state) {
  GuiSetPanel(kPanelWidth, 0, kPanelWidth);
  GuiPanelBegin(0);
  Caption("A scrollview holding a long list box");
  state.listBand = {gui.panelX, gui.cursorY, gui.panelWidth, kListBandHeight};
  GuiScrollviewBegin(kGalleryListId, kListBandHeight);
  GuiListBox(state.listItems, state.listSelected,
             [&state](int index) { state.lastAction = "Selected " + state.listItems[index]; }, 1);
  GuiScrollviewEnd();
  const bool valid = state.listSelected >= 0 && state.listSelected < static_cast<int>(state.listItems.size());
  Caption("Selected: " + (valid ? state.listItems[state.listSelected] : std::string("nothing")));
}

// Modals are immediate-mode too: shown in every frame that builds one.
void AboutModal(TGalleryState& state) {
  if (!state.modalOpen) return;
  GuiModalBegin("About the gallery", 390, 130);
  Caption("Every widget here is drawn by the toolkit.");
  GuiSpacer(8);
  GuiRowBegin(1);
  if (GuiButton("Ok", 0, 1)) state.modalOpen = 0;
  GuiRowEnd();
  GuiModalEnd();
}

}  // namespace

std::shared_ptr<TImage> MakeGalleryIcon() {
  auto pixmap = TPixmap::Create(kIconSize, kIconSize, TPixelFormat::RGBA8);
  const int centre = kIconSize / 2;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const int distance = std::abs(x - centre) + std::abs(y - centre);
      if (distance < centre - 2) {
        pixmap->WritePixel(x, y, 0xFFF09020u);
      } else if (distance <= centre) {
        pixmap->WritePixel(x, y, 0xFFF8F0E0u);
      }
    }
  }
  return LoadImage(pixmap);
}

TGalleryState::TGalleryState() : icon(MakeGalleryIcon()) {
  for (int i = 1; i <= kListLength; ++i) listItems.push_back("List item " + std::to_string(i));
}

void GalleryFrame(TGalleryState& state, const TGalleryInput& input) {
  GuiBegin(input.mouseX, input.mouseY, input.mouseDown, input.wheel, kWindowWidth, kWindowHeight);
  LeftPanel(state);
  RightPanel(state);
  AboutModal(state);
  GuiEnd();
}
