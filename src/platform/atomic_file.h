#pragma once
// Writing a file so that it is replaced whole or not at all: the content goes into a new
// temporary file in the same folder, is flushed to the disk, and only then renamed over
// the old file. A crash, a full disk or a failed write leaves the old file as it was
// (and no half-written one under its name). Paths are UTF-8.
#include <cstdio>
#include <functional>
#include <string>

// Writes the content through `write`, which returns false (with a reason in `error`) to
// give up. Returns false with a reason in `error` when anything failed; the temporary
// file is then removed.
using TFileWriter = std::function<bool(std::FILE* stream, std::string& error)>;
bool WriteFileAtomically(const std::string& path, const TFileWriter& write, std::string& error);
