#pragma once
// Paths are UTF-8 everywhere inside the program and are converted only here, at the
// system boundary: Linux takes the bytes as they are, Windows takes UTF-16. So a picture
// in a folder named with letters outside ASCII opens on both.
#include <cstdio>
#include <filesystem>
#include <string>

// The system's path for a UTF-8 path; empty when the text is not valid UTF-8 where the
// system needs it to be.
std::filesystem::path PathFromUtf8(const std::string& utf8);
// The UTF-8 text of a system path.
std::string Utf8FromPath(const std::filesystem::path& path);
// std::fopen for a UTF-8 path; nullptr when the file cannot be opened.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode);
