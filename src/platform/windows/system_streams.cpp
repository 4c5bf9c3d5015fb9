// The program is a windowed one, so Windows gives it standard streams only when they
// are redirected. Started from a console without redirection, it attaches to that
// console on its first line, so the lines show there too. Lines going to a console are
// written as UTF-16, which shows every letter whatever the console's code page; lines
// going to a file or a pipe are the program's UTF-8 bytes.
#include "platform/system_streams.h"

#include <windows.h>
#include <io.h>

#include <mutex>

#include "platform/windows/utf16.h"

namespace {

bool HasHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void AttachParentConsoleOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const bool hasOut = HasHandle(STD_OUTPUT_HANDLE);
    const bool hasErr = HasHandle(STD_ERROR_HANDLE);
    if ((!hasOut || !hasErr) && AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!hasOut) std::freopen("CONOUT$", "w", stdout);
      if (!hasErr) std::freopen("CONOUT$", "w", stderr);
    }
  });
}

// The console behind the stream, or nullptr when it goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

}  // namespace

void WriteLineTo(std::FILE* stream, const std::string& text) {
  AttachParentConsoleOnce();
  if (const HANDLE console = ConsoleOf(stream)) {
    std::fflush(stream);  // anything written through the C stream goes out first
    const std::wstring line = WideFromUtf8(text + "\n");
    DWORD written = 0;
    WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}
