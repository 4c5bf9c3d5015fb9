#include "app/error_dialog.h"

#include <algorithm>

#include "gui/gui.h"
#include "platform/draw.h"

namespace {

constexpr int kBaseWidth = 390;
constexpr int kBaseHeight = 130;
constexpr int kBaseLines = 2;
// A label's text starts 8 pixels into the dialog; keep as much room on the right.
constexpr int kTextMargin = 16;

// The line, shortened in its middle with "..." until it is at most `width` pixels wide.
std::string FitLine(const std::string& line, int width) {
  if (TextWidth(line) <= width) return line;
  const size_t characters = static_cast<size_t>(std::max(0, width / std::max(1, TextWidth("W")) - 3));
  const size_t head = characters / 2;
  return line.substr(0, head) + "..." + line.substr(line.size() - (characters - head));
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
