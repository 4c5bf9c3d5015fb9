#pragma once
// Single-line text field with click focus, typing, backspace and a blinking caret.
#include <functional>
#include <string>

std::string GuiTextInput(const std::string& id, std::string& text, int maxLength,
                         std::function<void(const std::string&)> callback, int span);
