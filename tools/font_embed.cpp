// Builds the program's font as C++ source: every character of Unicode's basic plane,
// 16 pixels high. Printable ASCII and whatever else a PSF1 console font's Unicode table
// names come from that console font (8 pixels wide), so ASCII and the accented letters
// beside it share one style; every other character comes from GNU Unifont's .hex file
// (8 or 16 pixels wide), with its list of combining marks, which are drawn over the
// character before them.
//
// Output: kGlyphs, one TGlyph per code point in ascending order (ASCII 32..127 first,
// at index code - 32), and kGlyphBits, the rows of each glyph (one byte per 8 pixels,
// the leftmost pixel in bit 7).
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 16;

struct TSourceGlyph {
  int width = 8;
  int offset = 0;
  std::vector<uint8_t> rows;  // kRows * width / 8 bytes
};

std::vector<uint8_t> ReadGzip(const std::string& path) {
  std::vector<uint8_t> data;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return data;
  std::array<uint8_t, 65536> chunk;
  int n;
  while ((n = gzread(file, chunk.data(), chunk.size())) > 0) data.insert(data.end(), chunk.begin(), chunk.begin() + n);
  gzclose(file);
  return data;
}

// The console font's glyphs by code point; false (with a message) when it is not a
// PSF1 8 x 16 font.
bool ReadConsoleFont(const std::string& path, std::map<uint32_t, TSourceGlyph>& glyphs) {
  const std::vector<uint8_t> font = ReadGzip(path);
  if (font.size() < 4 || font[0] != 0x36 || font[1] != 0x04) {
    std::fprintf(stderr, "font_embed: %s is not a PSF1 font\n", path.c_str());
    return false;
  }
  const int mode = font[2];
  const int rows = font[3];
  const size_t glyphCount = (mode & 0x01) ? 512 : 256;
  const size_t tableStart = 4 + glyphCount * rows;
  if (rows != kRows || font.size() < tableStart) {
    std::fprintf(stderr, "font_embed: need an 8x16 font\n");
    return false;
  }
  const auto add = [&](uint32_t code, size_t glyph) {
    const uint8_t* bits = font.data() + 4 + glyph * rows;
    glyphs.emplace(code, TSourceGlyph{8, 0, std::vector<uint8_t>(bits, bits + rows)});
  };
  // Without a Unicode table glyph i is code i.
  if (!(mode & 0x06)) {
    for (size_t i = 0; i < glyphCount; ++i) add(static_cast<uint32_t>(i), i);
    return true;
  }
  size_t glyph = 0;
  bool inSequence = false;
  for (size_t i = tableStart; i + 1 < font.size() && glyph < glyphCount; i += 2) {
    const uint32_t value = font[i] | (font[i + 1] << 8);
    if (value == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (value == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      add(value, glyph);
    }
  }
  return true;
}

// Unifont's files are "CODE:REST" lines, CODE in hex: hands each line's code and the
// text after its colon to `take`.
bool ReadCodeLines(const std::string& path, const std::function<void(uint32_t, const std::string&)>& take) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "font_embed: cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    take(static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16)), line.substr(colon + 1));
  }
  return true;
}

// The glyphs: 32 hex digits for an 8-pixel glyph, 64 for 16.
bool ReadUnifont(const std::string& path, std::map<uint32_t, TSourceGlyph>& glyphs) {
  return ReadCodeLines(path, [&glyphs](uint32_t code, const std::string& hex) {
    if (hex.size() != 32 && hex.size() != 64) return;
    TSourceGlyph glyph;
    glyph.width = static_cast<int>(hex.size()) / 4;
    for (size_t i = 0; i < hex.size(); i += 2) glyph.rows.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    glyphs[code] = std::move(glyph);
  });
}

// The list of combining marks: the offset places the mark over the character before it.
bool ReadCombiningOffsets(const std::string& path, std::map<uint32_t, int>& offsets) {
  return ReadCodeLines(path, [&offsets](uint32_t code, const std::string& offset) { offsets[code] = std::stoi(offset); });
}

// Control codes (C0, C1) take no room and have no glyph; code 127 is a blank cell, as
// the metrics have always counted it.
bool IsControl(uint32_t code) { return code < 32 || (code >= 128 && code < 160); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: font_embed CONSOLE.psf.gz UNIFONT.hex COMBINING.txt OUTPUT.cpp\n");
    return 2;
  }
  std::map<uint32_t, TSourceGlyph> console, unifont;
  std::map<uint32_t, int> combining;
  if (!ReadConsoleFont(argv[1], console) || !ReadUnifont(argv[2], unifont) || !ReadCombiningOffsets(argv[3], combining)) {
    return 1;
  }
  for (uint32_t code = 32; code <= 126; ++code) {
    if (!console.count(code)) {
      std::fprintf(stderr, "font_embed: no glyph for code %u\n", code);
      return 1;
    }
  }
  if (!unifont.count(0xFFFD)) {
    std::fprintf(stderr, "font_embed: no replacement character in %s\n", argv[2]);
    return 1;
  }

  std::map<uint32_t, TSourceGlyph> glyphs;
  for (auto& [code, glyph] : unifont) {
    if (code > 0xFFFF || IsControl(code)) continue;
    glyph.offset = combining.count(code) ? combining[code] : 0;
    glyphs[code] = glyph;
  }
  for (const auto& [code, glyph] : console) {
    if (code > 0xFFFF || IsControl(code) || code == 127 || combining.count(code)) continue;
    glyphs[code] = glyph;
  }
  glyphs[127] = TSourceGlyph{8, 0, std::vector<uint8_t>(kRows, 0)};

  std::ostringstream table, bits;
  size_t bitsAt = 0;
  for (const auto& [code, glyph] : glyphs) {
    const int advance = std::max(0, glyph.width + glyph.offset);
    table << "    {" << code << ", " << glyph.width << ", " << glyph.offset << ", " << advance << ", " << bitsAt << "},\n";
    static const char* const kHex = "0123456789abcdef";
    bits << "    \"";
    for (uint8_t byte : glyph.rows) bits << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    bits << "\"\n";
    bitsAt += glyph.rows.size();
  }

  std::ofstream out(argv[4]);
  out << "// Generated by font_embed from " << argv[1] << ", " << argv[2] << " and " << argv[3] << "; do not edit.\n"
      << "#include \"platform/font.h\"\n\n"
      << "extern const TGlyph kGlyphs[] = {\n"
      << table.str() << "};\n"
      << "extern const size_t kGlyphCount = " << glyphs.size() << ";\n\n"
      << "// One string: a compiler reads that much faster than a list of numbers.\n"
      << "extern const uint8_t kGlyphBits[] =\n"
      << bits.str() << ";\n";
  return out ? 0 : 1;
}
