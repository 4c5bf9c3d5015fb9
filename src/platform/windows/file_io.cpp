// Windows' narrow file functions read paths in the ANSI code page, which cannot name
// most files outside ASCII; the wide ones take any name, so UTF-8 becomes UTF-16 here.
#include "platform/file_io.h"

#include <cwchar>

#include "platform/windows/utf16.h"

std::filesystem::path PathFromUtf8(const std::string& utf8) { return std::filesystem::path(WideFromUtf8(utf8)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8FromWide(path.native()); }

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  const std::wstring widePath = WideFromUtf8(utf8Path);
  if (widePath.empty()) return nullptr;
  return _wfopen(widePath.c_str(), WideFromUtf8(mode).c_str());
}
