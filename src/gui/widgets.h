#pragma once
// Labels, push buttons, checkboxes and the tab bar.
#include <string>
#include <vector>

// `text`, or as much of it as fits `width` pixels ending in "...".
std::string GuiFitText(const std::string& text, int width);
void GuiLabel(const std::string& text, int centerX, int centerY, int span);
// 1 when clicked (released over it) and not blocked.
int GuiButton(const std::string& text, int secondaryStyle, int span);
// Toggles `value` on a click unless blocked; 1 on a click, blocked or not.
int GuiCheckbox(const std::string& text, int& value, int span);
// The selected index after this frame's click, or -1 for no labels.
int GuiTabs(const std::vector<std::string>& labels, int& selected, int span);
