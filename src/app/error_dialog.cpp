#include "app/error_dialog.h"

#include "gui/gui.h"

bool ErrorDialog(std::initializer_list<std::string> lines) {
  GuiModalBegin("Error", 390, 130);
  for (const std::string& line : lines) GuiLabel(line, 0, 1, 1);
  GuiSpacer(8);
  GuiRowBegin(1);
  const bool ok = GuiButton("Ok", 0, 1) != 0;
  GuiRowEnd();
  GuiModalEnd();
  return ok;
}
