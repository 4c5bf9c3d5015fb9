/*
 * Brackets a frame of widgets: GuiBegin takes in the input and saves the draw state, and GuiEnd
 * paints the modal, the open dropdown list and the toast, in that order, then puts the saved state
 * back. In between, the drawing wrappers go straight to the platform unless gui.capturingModal is
 * set, when they append text-encoded commands to gui.modalDrawQueue. GuiReplayModalQueue later
 * paints those in recorded order and empties the queue.
 */
#include "gui/frame.h"

#include <cstdio>
#include <cstdlib>

#include "gui/dropdown.h"
#include "gui/modal.h"
#include "platform/draw.h"

void GuiBegin(int mouseX, int mouseY, int mouseDown, int mouseWheelDelta, int winWidth,
              int winHeight) {
  // Taken before MouseDown is overwritten; afterwards both would hold this frame's button and a
  // release could not be told.
  gui.lastMouseDown = gui.MouseDown;
  gui.guiMouseOver = 0;
  gui.MouseDown = mouseDown;
  gui.mouseWheelDelta = mouseWheelDelta;
  gui.winWidth = winWidth;
  gui.winHeight = winHeight;
  gui.MouseX = mouseX;
  gui.MouseY = mouseY;
  // Saved before the blend changes, so GuiEnd restores the caller's mode and not ALPHABLEND.
  GuiSaveDrawState();
  SetBlend(ALPHABLEND);
}

void GuiEnd() {
  GuiDrawModal();
  GuiDrawDropdownPopup();
  if (gui.toastActive) GuiDrawToast();
  SetColor(gui.backupColorR, gui.backupColorG, gui.backupColorB);
  SetAlpha(gui.backupColorA);
  SetBlend(gui.backupBlend);
}

void GuiSaveDrawState() {
  GetColor(gui.backupColorR, gui.backupColorG, gui.backupColorB);
  gui.backupColorA = GetAlpha();
  gui.backupBlend = GetBlend();
}

// Leaves the blend mode alone: the one GuiBegin set stays in force until GuiEnd.
void GuiRestoreColor() {
  SetColor(gui.backupColorR, gui.backupColorG, gui.backupColorB);
  SetAlpha(gui.backupColorA);
}

namespace {
void Record(int32_t fn, std::shared_ptr<TImage> image, std::vector<std::string> args) {
  if (!gui.modalDrawQueue) gui.modalDrawQueue.emplace();
  gui.modalDrawQueue->push_back(TDrawCmd{fn, std::move(image), std::move(args)});
}
}  // namespace

std::string GuiEncodeInt(int value) { return std::to_string(value); }

// Nine significant digits bring a float back unchanged through strtof in ArgFloat; 40 becomes
// "40.0000000".
std::string GuiEncodeFloat(float value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%#.9g", static_cast<double>(value));
  return buffer;
}

void GuiSetColor(int r, int g, int b) {
  if (!gui.capturingModal) {
    SetColor(r, g, b);
    return;
  }
  Record(TDrawCmd::kSetColor, nullptr, {GuiEncodeInt(r), GuiEncodeInt(g), GuiEncodeInt(b)});
}

void GuiSetColor(const TGuiColor& color) { GuiSetColor(color.r, color.g, color.b); }

// Records whether or not a modal is being captured; GuiDrawRect is the one that chooses.
void GuiQueueRect(float x, float y, float width, float height) {
  Record(TDrawCmd::kDrawRect, nullptr,
         {GuiEncodeFloat(x), GuiEncodeFloat(y), GuiEncodeFloat(width), GuiEncodeFloat(height)});
}

void GuiDrawRect(float x, float y, float width, float height) {
  if (gui.capturingModal) {
    GuiQueueRect(x, y, width, height);
    return;
  }
  DrawRect(x, y, width, height);
}

void GuiDrawText(const std::string& text, float x, float y) {
  if (!gui.capturingModal) {
    DrawText(text, x, y);
    return;
  }
  Record(TDrawCmd::kDrawText, nullptr, {text, GuiEncodeFloat(x), GuiEncodeFloat(y)});
}

void GuiDrawImageRect(const std::shared_ptr<TImage>& image, float x, float y, float width,
                      float height, int frame) {
  if (!gui.capturingModal) {
    DrawImageRect(image, x, y, width, height, frame);
    return;
  }
  // The command holds a share of the image, which keeps it alive until the replay clears the
  // queue.
  Record(TDrawCmd::kDrawImageRect, image,
         {GuiEncodeFloat(x), GuiEncodeFloat(y), GuiEncodeFloat(width), GuiEncodeFloat(height),
          GuiEncodeInt(frame)});
}

namespace {
// Recorded arguments are always complete; a missing one reads as 0 rather than crash.
int ArgInt(const TDrawCmd& cmd, size_t i) {
  return i < cmd.args.size() ? static_cast<int>(std::strtol(cmd.args[i].c_str(), nullptr, 10)) : 0;
}
float ArgFloat(const TDrawCmd& cmd, size_t i) {
  return i < cmd.args.size() ? std::strtof(cmd.args[i].c_str(), nullptr) : 0.0f;
}
}  // namespace

void GuiReplayModalQueue() {
  if (!gui.modalDrawQueue) return;
  for (const TDrawCmd& cmd : *gui.modalDrawQueue) {
    switch (cmd.fn) {
      case TDrawCmd::kSetColor:
        SetColor(ArgInt(cmd, 0), ArgInt(cmd, 1), ArgInt(cmd, 2));
        break;
      case TDrawCmd::kDrawText:
        DrawText(cmd.args.empty() ? std::string() : cmd.args[0], ArgFloat(cmd, 1), ArgFloat(cmd, 2));
        break;
      case TDrawCmd::kDrawRect:
        DrawRect(ArgFloat(cmd, 0), ArgFloat(cmd, 1), ArgFloat(cmd, 2), ArgFloat(cmd, 3));
        break;
      case TDrawCmd::kDrawImageRect:
        DrawImageRect(cmd.image, ArgFloat(cmd, 0), ArgFloat(cmd, 1), ArgFloat(cmd, 2),
                      ArgFloat(cmd, 3), ArgInt(cmd, 4));
        break;
      default:
        break;
    }
  }
  // Emptied but still engaged, so a second replay paints nothing and the next Record appends
  // without creating a queue.
  gui.modalDrawQueue->clear();
}
