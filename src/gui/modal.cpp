#include "gui/modal.h"

#include <cstdint>

#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/streams.h"

namespace {
constexpr int kTitleBarHeight = 28;
constexpr int kContentTop = 36;  // title bar plus a gap
constexpr int kToastHeight = 32;
constexpr float kDimAlpha = 0.7f;
}  // namespace

// A modal lives for one frame: the caller builds it every frame it wants it shown.
// Its widgets are recorded between Begin and End and replayed by GuiEnd on top of the
// window, so the dialog covers whatever the frame draws after it.
void GuiModalBegin(const std::string& title, int width, int height) {
  if (gui.inRow || gui.inGrid || gui.inScrollview) {
    // The layout has no way to resume a half-built row around the modal's own panel;
    // this is a programming error, and it must not look like a clean exit.
    WriteStdoutLine("GuiModalBegin(): cannot open a modal while inside a row/grid/scrollview");
    EndProgram(1);
  }
  gui.modalWidth = width;
  gui.modalHeight = height;
  gui.modalTitle = title;
  gui.popupBlocking = 1;
  gui.capturingModal = 1;
  gui.insideModal = 1;
  gui.modalActive = 1;
  gui.modalX = (gui.winWidth - width) / 2;
  gui.modalY = (gui.winHeight - height) / 2;
  // A second modal in the same frame replaces the first one's recording.
  gui.modalDrawQueue.emplace();
  gui.justOpenedPopupId.clear();
  GuiPanelSave();
  gui.Reset();
  gui.panelWidth = width;
  gui.cursorX = gui.panelX = gui.modalX;
  gui.cursorY = gui.panelY = gui.modalY + kContentTop;
}

// Widgets called after this in the same frame stay blocked (popupBlocking is still set)
// until GuiDrawModal has drawn the dialog.
void GuiModalEnd() {
  GuiRestoreColor();
  gui.capturingModal = 0;
  gui.insideModal = 0;
  GuiPanelRestore();
}

void GuiDrawModal() {
  if (!gui.modalActive) return;
  gui.guiMouseOver = 1;
  SetColor(0, 0, 0);
  SetAlpha(kDimAlpha);
  DrawRect(0, 0, static_cast<float>(gui.winWidth), static_cast<float>(gui.winHeight));
  SetAlpha(1.0f);
  const float x = static_cast<float>(gui.modalX);
  const float y = static_cast<float>(gui.modalY);
  SetColor(gui.backgroundColor->r, gui.backgroundColor->g, gui.backgroundColor->b);
  DrawRect(x, y, static_cast<float>(gui.modalWidth), static_cast<float>(gui.modalHeight));
  SetColor(gui.secondaryColor->r, gui.secondaryColor->g, gui.secondaryColor->b);
  DrawRect(x, y, static_cast<float>(gui.modalWidth), static_cast<float>(kTitleBarHeight));
  SetColor(gui.textColor->r, gui.textColor->g, gui.textColor->b);
  DrawText(gui.modalTitle, x + 8, y + 6);
  GuiReplayModalQueue();
  gui.modalActive = 0;
  gui.popupBlocking = 0;
}

void GuiShowToast(const std::string& text, int r, int g, int b, int durationMs, int alignTop) {
  if (gui.toastActive) return;  // one at a time; a newer message is dropped, not queued
  gui.toastText = text;
  gui.toastR = r;
  gui.toastG = g;
  gui.toastB = b;
  gui.toastDuration = durationMs;
  gui.toastAlignTop = alignTop;
  gui.toastTime = static_cast<int>(timeGetTime());
  gui.toastActive = 1;
}

void GuiDrawToast() {
  // The clock wraps every ~49 days; the signed difference of two readings stays right
  // across the wrap.
  const int32_t elapsed =
      static_cast<int32_t>(timeGetTime() - static_cast<uint32_t>(gui.toastTime));
  if (elapsed > gui.toastDuration) {
    gui.toastActive = 0;
    return;
  }
  const int y = gui.toastAlignTop ? 0 : gui.winHeight - kToastHeight;
  SetColor(gui.toastR, gui.toastG, gui.toastB);
  DrawRect(0, static_cast<float>(y), static_cast<float>(gui.winWidth),
           static_cast<float>(kToastHeight));
  SetColor(gui.textColor->r, gui.textColor->g, gui.textColor->b);
  const int textX = (gui.winWidth - TextWidth(gui.toastText)) / 2;
  const int textY = y + (kToastHeight - TextHeight(gui.toastText)) / 2;
  DrawText(gui.toastText, static_cast<float>(textX), static_cast<float>(textY));
}
