/*
 * Runs one frame of the blend tab: shortcuts and slider set app.blendAmount, the mark buttons act
 * on the marks, and DrawBlend then shows the result. Without both images only an error dialog
 * appears, and acknowledging it switches to tab 0.
 */
#include "app/blend_tab.h"

#include "app/app_state.h"
#include "app/blend.h"
#include "app/error_dialog.h"
#include "app/marks.h"
#include "gui/gui.h"
#include "platform/input.h"

namespace {

struct TShortcut {
  int keyCode;
  float blendAmount;
};
// Tested in this order every frame, so when several were pressed the last one wins.
constexpr TShortcut kShortcuts[] = {{'A', 0.25f}, {'S', 0.5f}, {'D', 0.75f},
                                    {'Z', 0.0f},  {'X', 0.5f}, {'C', 1.0f}};

void MixRow() {
  GuiRowBegin(2);
  GuiLabel("Blend", 0, 1, 1);
  GuiSlider(app.blendAmount, 0.0f, 1.0f, nullptr, 1);
  GuiRowEnd();
}

void MarkToolsRow() {
  GuiRowBegin(16);
  GuiLabel("Draw", 0, 1, 1);
  // Each swatch is a plain button whose resting face is its mark colour.
  const TGuiColorRef themePrimary = gui.primaryColor;
  for (int index = 0; index < 7; ++index) {
    gui.primaryColor = app.markColors[index];
    if (GuiButton("", 0, 1)) StartMark(index);
  }
  // Without this, "clear" and "Undo" below would be drawn in the seventh mark's colour.
  gui.primaryColor = themePrimary;
  GuiLabel("", 0, 1, 1);
  GuiLabel("Blend:", 0, 1, 1);
  GuiDropdown("alpha", app.alphaOptions, app.markAlphaIndex, nullptr, 1);
  GuiLabel("", 0, 1, 1);
  if (GuiButton("clear", 0, 1)) ClearPendingMark();
  GuiLabel("", 0, 1, 1);
  if (GuiButton("Undo", 0, 1)) UndoMark();
  GuiRowEnd();
}

}  // namespace

// Polls the same keys as BlendTabView but drops the answers, leaving the mix unchanged.
void DiscardBlendShortcuts() {
  for (const TShortcut& shortcut : kShortcuts) KeyHit(shortcut.keyCode);
}

void BlendTabView(int tabAtFrameStart) {
  if (!app.images[0] || !app.images[1]) {
    if (ErrorDialog({"Need to load both A and B images first"})) app.activeTab = 0;
    return;
  }
  // True only when the frame began on another tab, so the pictures are rectified once per visit,
  // before DrawBlend needs them.
  if (tabAtFrameStart != kBlendTab) MakeBlend();
  // Runs before MixRow, so the slider already has the new amount this frame.
  for (const TShortcut& shortcut : kShortcuts) {
    if (KeyHit(shortcut.keyCode)) app.blendAmount = shortcut.blendAmount;
  }
  MixRow();
  GuiSpacer(20);
  MarkToolsRow();
  DrawBlend();
}
