#pragma once
// Conversions between the program's UTF-8 and the UTF-16 of Windows' wide functions.
#include <string>
#include <string_view>

// Empty when the text is not valid UTF-8.
std::wstring WideFromUtf8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
