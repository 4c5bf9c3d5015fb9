#pragma once
// Parsing the file dialog's filter text: groups separated by ";", each a caption, ":" and
// comma-separated extensions, "*" meaning every file. Kept apart from the dialog itself
// so the parsing is testable without a display.
#include <string>
#include <vector>

struct TFileFilterGroup {
  std::string caption;
  // Shell globs, one per extension: "*" for every file, else "*.ext" with each letter
  // matching either case ("*.[jJ][pP][gG]"), because cameras write ".JPG".
  std::vector<std::string> patterns;
};

// Groups without a caption or without any extension are skipped; surrounding blanks
// around captions and extensions are ignored.
std::vector<TFileFilterGroup> ParseFileFilter(const std::string& filter);
