#include "app/keys_help.h"

#include "app/app_state.h"
#include "app/input_focus.h"
#include "gui/gui.h"
#include "platform/input.h"

namespace {

constexpr int kEscapeKey = 27;

struct TKeyLine {
  const char* keys;
  const char* action;
};

constexpr TKeyLine kKeyLines[] = {
    {"Left drag a handle", "move that corner onto its feature"},
    {"0  1  2  3", "choose that handle for the arrow keys"},
    {"Arrow keys", "move the handle last used by one pixel"},
    {"Shift + arrow keys", "move it by a quarter pixel"},
    {"A  S  D", "Blend: mix at 25%, 50%, 75%"},
    {"Z  X  C", "Blend: mix at 0%, 50%, 100%"},
    {"Space, held", "Blend: only the picture the mix shows least"},
    {"Mouse wheel", "Blend: zoom in or out about the mouse"},
    {"+ (or =)   -", "Blend: zoom in, zoom out"},
    {"0", "Blend: back to the whole picture"},
    {"Right or middle drag", "Blend: move the zoomed view"},
    {"Colour, then click", "Blend: drop a mark of that colour"},
    {"L", "Blend: line the faces up by their holes"},
    {"T", "Blend: trace tracks, vias and pads, or marks"},
    {"F", "Tracing: trace the other face"},
    {"Esc or right click", "Tracing: end the track"},
    {"Backspace, Delete", "Tracing: take a point back, delete"},
    {"Ctrl+Z", "undo the last alignment"},
    {"Ctrl+S, Ctrl+Shift+S", "save the session, save it as"},
    {"Ctrl+O", "open a session"},
    {"Ctrl+E", "export the blend as PNG"},
    {"Drop a file", "picture: into the shown slot; session: open"},
    {"F1 or ?", "this list; Esc or F1 closes it"},
};

constexpr int kWidth = 600;
constexpr int kLineHeight = 28;  // a label and the spacing after it

}  // namespace

void HandleHelpKeys() {
  // Not into a field being typed in, nor over another dialog.
  const TFrontDialog front = FrontDialog();
  if (TextFieldTakesKeys() || (front != TFrontDialog::None && front != TFrontDialog::KeysHelp)) return;
  if (KeyHit(kKeyF1) > 0 || KeyChordHit('/', kModShift) > 0) app.helpOpen = !app.helpOpen;
  if (app.helpOpen && KeyHit(kEscapeKey) > 0) app.helpOpen = false;
}

void KeysHelpModal() {
  const int lines = static_cast<int>(std::size(kKeyLines));
  GuiModalBegin("Keys", kWidth, 36 + lines * kLineHeight + 8 + kLineHeight + 8);
  for (const TKeyLine& line : kKeyLines) {
    GuiRowBegin(3);
    GuiLabel(line.keys, 0, 1, 1);
    GuiLabel(line.action, 0, 1, 2);
    GuiRowEnd();
  }
  GuiSpacer(8);
  GuiRowBegin(3);
  GuiLabel("", 0, 1, 1);
  if (GuiButton("Ok", 0, 1)) app.helpOpen = false;
  GuiRowEnd();
  GuiModalEnd();
}
