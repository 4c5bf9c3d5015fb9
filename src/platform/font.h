#pragma once
// The built-in font: one glyph for every character of Unicode's basic plane, 16 pixels
// high and 8 or 16 wide. Printable ASCII is the 8 x 16 console font the program has
// always drawn; the rest comes from GNU Unifont. Both are converted at build time
// (tools/font_embed) from the packages scripts/install-deps installs.
#include <cstddef>
#include <cstdint>
#include <string>

struct TGlyph {
  uint32_t code;
  uint8_t width;    // 8 or 16 pixels
  int8_t offset;    // where it is drawn from the pen: a combining mark lies over the character before it
  uint8_t advance;  // how far the pen then moves
  uint32_t bitsAt;  // its rows in kGlyphBits: 16 rows of width / 8 bytes, leftmost pixel in bit 7
};

constexpr int kGlyphHeight = 16;

// The next code point of UTF-8 text from byte `at`, which moves past it. A byte that
// does not start a well-formed sequence (overlong, a surrogate, beyond U+10FFFF, cut
// short) is U+FFFD on its own.
uint32_t NextCodePoint(const std::string& text, size_t& at);
// The glyph that shows a code point: none for a control code, which takes no room;
// U+FFFD's for a character the font lacks (beyond the basic plane, unassigned).
const TGlyph* GlyphOf(uint32_t code);
// Row `row` of the glyph, bit `column` (0 = leftmost).
bool GlyphPixel(const TGlyph& glyph, int column, int row);
