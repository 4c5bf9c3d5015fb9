// Linux paths are byte strings: the program's UTF-8 passes through unchanged, and so
// does any name that is not valid UTF-8.
#include "platform/file_io.h"

std::filesystem::path PathFromUtf8(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.native(); }

std::FILE* OpenFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }
