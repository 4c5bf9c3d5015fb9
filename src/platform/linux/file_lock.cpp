// Linux: flock(2) on a file opened for the lock. flock belongs to the open file, not to
// the process, so a second open in the same program is refused too.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lock.h"

namespace {

class TFlockLock : public TFileLock {
 public:
  TFlockLock(int fd, std::string path) : fd(fd), path(std::move(path)) {}
  ~TFlockLock() override {
    // Removed while still held, so that nobody takes a lock on a file that is going.
    unlink(path.c_str());
    close(fd);
  }

 private:
  int fd;
  std::string path;
};

}  // namespace

std::unique_ptr<TFileLock> TryLockFile(const std::string& path) {
  // A holder that released meanwhile removed the file just opened: the lock on it would
  // guard nothing, so the file is opened again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return nullptr;
    }
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return std::make_unique<TFlockLock>(fd, path);
    }
    close(fd);
  }
  return nullptr;
}
