// POSIX: an exclusively created temporary, fsync, rename(2) (atomic within a folder),
// and an fsync of the folder so that the new name survives a power cut as well.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/system_atomic_file.h"

namespace {

std::string SystemReason() { return std::strerror(errno); }

std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::FILE* CreateTemporaryBeside(const std::string& path, std::string& temporaryPath, std::string& error) {
  const std::filesystem::path target(path);
  // The replaced file keeps its permissions; a new one gets the usual ones (umask).
  struct stat existing {};
  const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0666;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string candidate =
        (FolderOf(path) / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp")).string();
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = SystemReason();
      return nullptr;
    }
    if (std::FILE* stream = fdopen(fd, "wb")) {
      temporaryPath = candidate;
      return stream;
    }
    error = SystemReason();
    close(fd);
    unlink(candidate.c_str());
    return nullptr;
  }
  error = "no free name for a temporary file";
  return nullptr;
}

bool SyncToDisk(std::FILE* stream, std::string& error) {
  if (fsync(fileno(stream)) == 0) return true;
  error = SystemReason();
  return false;
}

bool ReplaceWith(const std::string& from, const std::string& to, std::string& error) {
  if (rename(from.c_str(), to.c_str()) != 0) {
    error = SystemReason();
    return false;
  }
  // The rename is done; a folder that cannot be synced (some file systems refuse) does
  // not undo it.
  const int folder = open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }
