#pragma once
// A 5 x 7 dot font for the silkscreen: digits, capitals and a few signs, which is all a
// board's legend uses.
#include <array>
#include <string_view>

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;

// Rows top-down, '#' for an inked dot; a character without a glyph reads as a space.
const std::array<std::string_view, kGlyphRows>& Glyph(char character);
