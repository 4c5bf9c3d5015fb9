#pragma once
// A lock that one running program holds on a file, so that two windows working on the same
// session know about each other. The system drops the lock when its holder ends, however
// it ends (a crash, a kill, a logout), so a lock that nobody holds means nobody lives to
// hold it. The lock file exists only while it is held: releasing removes it.
#include <memory>
#include <string>

class TFileLock {
 public:
  virtual ~TFileLock() = default;
};

// Takes the lock on the file at `path` (UTF-8), creating the file; none when another
// holder has it, or when the file cannot be made (a read-only folder). A lock taken in
// this program and taken again here is refused like any other holder's.
std::unique_ptr<TFileLock> TryLockFile(const std::string& path);
