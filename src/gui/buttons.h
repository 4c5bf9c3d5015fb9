/*
 * The colour and toggle buttons take their cell from the layout and return clicks; the bevel one
 * only paints.
 */
#pragma once
// Colour, toggle and bevel buttons, and two small helpers.
#include <string>

int GuiColorButton(int r, int g, int b, int height, const std::string& label, int cols);
int GuiToggleButton(const std::string& label, int& state, int cols);
void GuiDrawBevelButton(const std::string& label, int x, int y, int w, int h, int pressed);
int GuiPointInRect(int px, int py, int x, int y, int w, int h);
// Both values are built before the flag picks one.
template <typename T>
T GuiChoose(int flag, T trueValue, T falseValue) {
  return flag ? trueValue : falseValue;
}
