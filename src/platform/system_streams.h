#pragma once
// Writing a line to a standard stream (one implementation per system): the stream is
// flushed at once, so a reader on a pipe sees each line as it happens.
#include <cstdio>
#include <string>

void WriteLineTo(std::FILE* stream, const std::string& text);
