#include "app/error_dialog.h"

#include <algorithm>
#include <vector>

#include "gui/gui.h"
#include "platform/draw.h"

namespace {

constexpr int kBaseWidth = 390;
constexpr int kBaseHeight = 130;
constexpr int kBaseLines = 2;
// A label's text starts 8 pixels into the dialog; keep as much room on the right.
constexpr int kTextMargin = 16;

// Where each letter of UTF-8 text starts (a continuation byte never starts one), and the
// text's end.
std::vector<size_t> LetterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

// The line, shortened in its middle with "..." until it is at most `width` pixels wide.
// Whole letters are dropped, never bytes of one, and the width is measured, since a
// letter outside ASCII may be twice as wide as "W".
std::string FitLine(const std::string& line, int width) {
  if (TextWidth(line) <= width) return line;
  const std::vector<size_t> starts = LetterStarts(line);
  const size_t letters = starts.size() - 1;
  size_t head = letters / 2, tail = letters - head;
  std::string shortened;
  do {
    // Take from whichever side is longer, so the middle stays in the middle.
    if (head > tail) {
      --head;
    } else if (tail > 0) {
      --tail;
    } else if (head > 0) {
      --head;
    }
    shortened = line.substr(0, starts[head]) + "..." + line.substr(starts[letters - tail]);
  } while (TextWidth(shortened) > width && head + tail > 0);
  return shortened;
}

}  // namespace

bool ErrorDialog(const std::vector<std::string>& lines) {
  const int widest = gui.winWidth;
  int width = kBaseWidth;
  for (const std::string& line : lines) width = std::max(width, TextWidth(line) + 2 * kTextMargin);
  width = std::min(width, widest);
  const int extraLines = std::max(0, static_cast<int>(lines.size()) - kBaseLines);
  GuiModalBegin("Error", width, kBaseHeight + extraLines * (gui.widgetHeight + gui.spacing));
  for (const std::string& line : lines) GuiLabel(FitLine(line, width - 2 * kTextMargin), 0, 1, 1);
  GuiSpacer(8);
  GuiRowBegin(1);
  const bool ok = GuiButton("Ok", 0, 1) != 0;
  GuiRowEnd();
  GuiModalEnd();
  return ok;
}
