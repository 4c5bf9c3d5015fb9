// Windows: an exclusively created temporary (CREATE_NEW), FlushFileBuffers, and
// MoveFileExW replacing the old file with write-through, so the rename is on the disk
// when it returns. A file named with a leading dot is created hidden.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <random>
#include <system_error>

#include "platform/file_io.h"
#include "platform/system_atomic_file.h"
#include "platform/windows/utf16.h"

namespace {

std::string SystemReason() { return std::system_category().message(static_cast<int>(GetLastError())); }

}  // namespace

std::FILE* CreateTemporaryBeside(const std::string& path, std::string& temporaryPath, std::string& error) {
  const std::filesystem::path target = PathFromUtf8(path);
  if (target.empty()) {
    error = "the path is not valid UTF-8";
    return nullptr;
  }
  // A name starting with a dot is hidden on Linux; here the file gets the attribute that
  // hides it, and the rename keeps it.
  const DWORD attributes =
      target.filename().wstring().starts_with(L".") ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate =
        target.parent_path() / (L"." + target.filename().wstring() + L"." + std::to_wstring(random()) + L".tmp");
    const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      error = SystemReason();
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
      CloseHandle(handle);
      DeleteFileW(candidate.c_str());
      error = "the temporary file could not be opened";
      return nullptr;
    }
    if (std::FILE* stream = _fdopen(fd, "wb")) {
      temporaryPath = Utf8FromPath(candidate);
      return stream;
    }
    _close(fd);
    DeleteFileW(candidate.c_str());
    error = "the temporary file could not be opened";
    return nullptr;
  }
  error = "no free name for a temporary file";
  return nullptr;
}

bool SyncToDisk(std::FILE* stream, std::string& error) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (FlushFileBuffers(handle)) return true;
  error = SystemReason();
  return false;
}

bool ReplaceWith(const std::string& from, const std::string& to, std::string& error) {
  if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  error = SystemReason();
  return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(WideFromUtf8(path).c_str()); }
