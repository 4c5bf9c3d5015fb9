/*
 * Opens and closes the key list and builds its dialog. HandleHelpKeys only changes app.helpOpen,
 * which FrontDialog reads to rank the help among the dialogs, and KeysHelpModal lays out the fixed
 * table followed by the last alignment's message. That message is wrapped first, because the
 * dialog's height has to be known before its first row is built.
 */
#include "app/keys_help.h"

#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/input_focus.h"
#include "gui/gui.h"
#include "platform/draw.h"
#include "platform/input.h"

namespace {

constexpr int kEscapeKey = 27;

struct TKeyLine {
  const char* keys;
  const char* action;
};

// The dialog's height follows this table's size, so a new row needs no other change. An action
// must fit its column on one line, since only the alignment text is wrapped.
constexpr TKeyLine kKeyLines[] = {
    {"Left drag a handle", "move that corner onto its feature"},
    {"0  1  2  3", "choose that handle for the arrow keys"},
    {"Arrow keys", "move the handle last used by one pixel"},
    {"Shift + arrow keys", "move it by a quarter pixel"},
    {"Shift + drop a handle", "onto the centre of the hole under it"},
    {"A  S  D", "Blend: mix at 25%, 50%, 75%"},
    {"Z  X  C", "Blend: mix at 0%, 50%, 100%"},
    {"Space, held", "Blend: only the picture the mix shows least"},
    {"Mouse wheel", "Blend: zoom in or out about the mouse"},
    {"+ (or =)   -", "Blend: zoom in, zoom out"},
    {"0", "Blend: back to the whole picture"},
    {"Right or middle drag", "Blend: move the zoomed view"},
    {"Colour, then click", "Blend: drop a mark of that colour"},
    {"L", "Blend: align by holes; again: the next way"},
    {"T", "Blend: trace tracks, vias and pads, or marks"},
    {"F, N, M", "Tracing: other face; list of nets; ruler"},
    {"Esc or right click", "Tracing: end the track"},
    {"Backspace, Delete", "Tracing: take a point back, delete"},
    {"Ctrl+Z, Ctrl+Y", "undo, redo: traces, marks, alignments"},
    {"Ctrl+S, Ctrl+Shift+S", "save the session, save it as"},
    {"Ctrl+O", "open a session"},
    {"Ctrl+E", "export the blend as PNG"},
    {"Drop a file", "picture: into the shown slot; session: open"},
    {"F1 or ?", "this list; Esc or F1 closes it"},
};

constexpr int kWidth = 600;
constexpr int kLineHeight = 28;  // a label and the spacing after it
// The action column: two of the three columns, less the panel's insets.
constexpr int kActionWidth = 360;

// The text in lines of at most `width` pixels, broken between words.
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The joined line is measured, space included. A word wider than `width` still gets a line of
    // its own, uncut, and blank text gives no lines at all, which leaves the alignment rows out.
    if (!lines.empty() && TextWidth(lines.back() + " " + word) <= width) {
      lines.back() += " " + word;
    } else {
      lines.push_back(word);
    }
  }
  return lines;
}

}  // namespace

void HandleHelpKeys() {
  // Not into a field being typed in, nor over another dialog.
  const TFrontDialog front = FrontDialog();
  // The help itself must pass this test, or the keys that close it would do nothing while it is
  // open.
  if (TextFieldTakesKeys() || (front != TFrontDialog::None && front != TFrontDialog::KeysHelp)) return;
  if (KeyHit(kKeyF1) > 0 || KeyChordHit('/', kModShift) > 0) app.helpOpen = !app.helpOpen;
  // Tested after the toggle, so F1 and Escape hit in the same frame leave the help closed.
  if (app.helpOpen && KeyHit(kEscapeKey) > 0) app.helpOpen = false;
}

void KeysHelpModal() {
  // The band may have had to shorten the last alignment's line: here it is whole.
  const std::vector<std::string> alignment = WrapWords(app.alignStatus, kActionWidth);
  const int lines = static_cast<int>(std::size(kKeyLines) + alignment.size());
  // The terms after the lines are the spacer (8), the button's row (28) and a last 8. With the
  // table's 24 rows and an alignment text of two lines that is 36 + 26 * 28 + 8 + 28 + 8 = 808
  // pixels.
  GuiModalBegin("Keys", kWidth, 36 + lines * kLineHeight + 8 + kLineHeight + 8);
  for (const TKeyLine& line : kKeyLines) {
    GuiRowBegin(3);
    GuiLabel(line.keys, 0, 1, 1);
    GuiLabel(line.action, 0, 1, 2);
    GuiRowEnd();
  }
  for (size_t i = 0; i < alignment.size(); ++i) {
    GuiRowBegin(3);
    // Only the first wrapped line carries the heading; the empty label keeps the others in the
    // action column.
    GuiLabel(i == 0 ? "Last alignment" : "", 0, 1, 1);
    GuiLabel(alignment[i], 0, 1, 2);
    GuiRowEnd();
  }
  GuiSpacer(8);
  GuiRowBegin(3);
  GuiLabel("", 0, 1, 1);
  if (GuiButton("Ok", 0, 1)) app.helpOpen = false;
  GuiRowEnd();
  GuiModalEnd();
}
