// Windows: the file opened with no sharing at all, so that every other open of it fails
// while this handle lives, and deleted when the handle closes (Windows closes it when the
// program ends, however it ends).
#include <windows.h>

#include "platform/file_lock.h"
#include "platform/windows/utf16.h"

namespace {

class THandleLock : public TFileLock {
 public:
  explicit THandleLock(HANDLE handle) : handle(handle) {}
  ~THandleLock() override { CloseHandle(handle); }

 private:
  HANDLE handle;
};

}  // namespace

std::unique_ptr<TFileLock> TryLockFile(const std::string& path) {
  const std::wstring widePath = WideFromUtf8(path);
  if (widePath.empty()) return nullptr;
  const HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<THandleLock>(handle);
}
