/*
 * Turns filter text into groups by splitting on ";", then at the first colon, then on ",",
 * trimming each piece and dropping what ends up empty. The glob helper works on one extension at a
 * time.
 */
#include "platform/file_filter.h"

#include <cctype>
#include <sstream>

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  // Empty parts in the middle are kept but one at the end is not: "a;;b" gives "a", "", "b", and
  // "a;" gives only "a".
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

}  // namespace

std::string CaseInsensitiveGlob(const std::string& extension) {
  if (extension == "*") return "*";
  std::string glob = "*.";
  for (const char c : extension) {
    // The <cctype> functions are undefined for negative values, which a plain char can hold for
    // bytes outside ASCII.
    const auto letter = static_cast<unsigned char>(c);
    if (std::isalpha(letter)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(letter));
      glob += static_cast<char>(std::toupper(letter));
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

std::vector<TFileFilterGroup> ParseFileFilter(const std::string& filter) {
  std::vector<TFileFilterGroup> groups;
  for (const std::string& entry : Split(filter, ';')) {
    const size_t colon = entry.find(':');
    // An entry without a colon is skipped whole; the others still count.
    if (colon == std::string::npos) continue;
    TFileFilterGroup group{Trimmed(entry.substr(0, colon)), {}};
    for (const std::string& extension : Split(entry.substr(colon + 1), ',')) {
      const std::string trimmed = Trimmed(extension);
      if (!trimmed.empty()) group.extensions.push_back(trimmed);
    }
    if (!group.caption.empty() && !group.extensions.empty()) groups.push_back(std::move(group));
  }
  return groups;
}
