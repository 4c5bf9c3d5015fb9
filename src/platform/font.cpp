/*
 * Decodes UTF-8 one code point at a time, finds the glyph for it and reads that glyph's bits. Bad
 * bytes and characters without a glyph both end up as U+FFFD, so callers need no error path.
 */
#include "platform/font.h"

#include <algorithm>

// Written by tools/font_embed: sorted by code, ASCII 32..127 at index code - 32.
extern const TGlyph kGlyphs[];
extern const size_t kGlyphCount;
extern const uint8_t kGlyphBits[];

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

uint32_t NextCodePoint(const std::string& text, size_t& at) {
  // `at` must be below text.size(); it moves past the lead byte before anything is checked.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int length = 0;
  uint32_t code = 0, smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, smallest = 0x10000;
  } else {
    return kReplacement;
  }
  // `at` takes this position only once the sequence proves valid, so after a bad one decoding
  // resumes right behind the lead byte.
  size_t next = at;
  for (int i = 1; i < length; ++i, ++next) {
    if (next >= text.size() || !IsContinuation(static_cast<unsigned char>(text[next]))) return kReplacement;
    code = (code << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
  }
  // The bytes C0 80 decode to 0, below the 0x80 that two bytes must reach, and are refused as
  // overlong.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  at = next;
  return code;
}

const TGlyph* GlyphOf(uint32_t code) {
  if (code >= 32 && code <= 127) return &kGlyphs[code - 32];
  if (code < 32 || (code >= 128 && code < 160)) return nullptr;
  const TGlyph* end = kGlyphs + kGlyphCount;
  // The binary search relies on the table being sorted by code.
  const TGlyph* found = std::lower_bound(kGlyphs, end, code, [](const TGlyph& g, uint32_t c) { return g.code < c; });
  if (found != end && found->code == code) return found;
  // The test for U+FFFD itself stops the recursion if the table lacks it.
  return code == kReplacement ? nullptr : GlyphOf(kReplacement);
}

bool GlyphPixel(const TGlyph& glyph, int column, int row) {
  const int bytesPerRow = glyph.width / 8;
  // For a 16-wide glyph, row 3 and column 10 give byte 3 * 2 + 1 = 7 and mask 0x20.
  const uint8_t byte = kGlyphBits[glyph.bitsAt + static_cast<size_t>(row * bytesPerRow + column / 8)];
  return (byte & (0x80 >> (column % 8))) != 0;
}
