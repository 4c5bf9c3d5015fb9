#pragma once
#include <string>

// Writes one line to standard output and flushes it at once, so a reader on a pipe
// sees each line as it happens.
void WriteStdoutLine(const std::string& text);
// Writes one line to standard error.
void WriteStderrLine(const std::string& text);
// Ends the process at once with the given status; streams are flushed first.
[[noreturn]] void EndProgram(int status);
