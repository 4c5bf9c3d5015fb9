/*
 * One flag carries success from step to step, so the first failure skips the later ones and its
 * reason stays in `error`.
 */
#include "platform/atomic_file.h"

#include "platform/system_atomic_file.h"

bool WriteFileAtomically(const std::string& path, const TFileWriter& write, std::string& error) {
  std::string temporaryPath;
  std::FILE* stream = CreateTemporaryBeside(path, temporaryPath, error);
  if (!stream) return false;
  bool written = write(stream, error);
  if (written && (std::fflush(stream) != 0 || std::ferror(stream))) {
    error = "the data could not be written (is the disk full?)";
    written = false;
  }
  written = written && SyncToDisk(stream, error);
  // The stream is closed even after a failure; a close error is reported only when nothing failed
  // earlier.
  if (std::fclose(stream) != 0 && written) {
    error = "the data could not be written (is the disk full?)";
    written = false;
  }
  if (written && ReplaceWith(temporaryPath, path, error)) return true;
  RemoveFile(temporaryPath);
  return false;
}
