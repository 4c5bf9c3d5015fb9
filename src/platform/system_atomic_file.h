#pragma once
// The steps of WriteFileAtomically that differ between systems (one implementation per
// system). Each returns false with the system's reason in `error`.
#include <cstdio>
#include <string>

// Creates a file of a new, unused name beside `path` (never an existing one) and opens
// it for binary writing; `temporaryPath` is its name.
std::FILE* CreateTemporaryBeside(const std::string& path, std::string& temporaryPath, std::string& error);
// Makes what was written to `stream` durable on the disk (the stream is flushed already).
bool SyncToDisk(std::FILE* stream, std::string& error);
// Renames `from` over `to` in one step, replacing `to` if it exists, and makes the
// rename itself durable.
bool ReplaceWith(const std::string& from, const std::string& to, std::string& error);
void RemoveFile(const std::string& path);
