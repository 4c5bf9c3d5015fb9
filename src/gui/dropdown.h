#pragma once
// Dropdown selectors. The open list is published in gui.activePopup and drawn (and
// clicked) by GuiEnd, above everything but the toast.
#include <functional>
#include <string>
#include <vector>

// `options` and `selected` must outlive the open list.
int GuiDropdown(const std::string& id, const std::vector<std::string>& options, int& selected,
                std::function<void(int)> onSelectionChangedCallback, int span);
void GuiDrawDropdownPopup();
