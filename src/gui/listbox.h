#pragma once
// An always-open list of selectable rows.
#include <functional>
#include <string>
#include <vector>

int GuiListBox(const std::vector<std::string>& items, int& selected, std::function<void(int)> onSelect,
               int cols);
