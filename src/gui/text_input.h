#pragma once
// Single-line text field with click focus, typing, backspace and a blinking caret.
#include <functional>
#include <string>

// `hint` says what the field is for: shown in the border's colour while the field is
// empty and not being typed in.
std::string GuiTextInput(const std::string& id, std::string& text, int maxLength,
                         std::function<void(const std::string&)> callback, int span, const std::string& hint = "");
