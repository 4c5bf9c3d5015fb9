#pragma once
// Parsing the file dialog's filter text: groups separated by ";", each a caption, ":" and
// comma-separated extensions, "*" meaning every file. Kept apart from the dialog itself
// so the parsing is testable without a display.
#include <string>
#include <vector>

struct TFileFilterGroup {
  std::string caption;
  // Extensions as written, without the dot; "*" stands for every file.
  std::vector<std::string> extensions;
};

// Groups without a caption or without any extension are skipped; surrounding blanks
// around captions and extensions are ignored.
std::vector<TFileFilterGroup> ParseFileFilter(const std::string& filter);

// The shell glob for an extension with each letter matching either case
// ("jpg" -> "*.[jJ][pP][gG]"), because cameras write ".JPG"; "*" stays "*". For dialogs
// whose patterns are case-sensitive (GTK's).
std::string CaseInsensitiveGlob(const std::string& extension);
