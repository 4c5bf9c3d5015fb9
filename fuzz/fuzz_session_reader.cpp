// libFuzzer entry for the session reader: any bytes must give a session or a reason,
// without crashing, hanging or allocating far beyond the file's own size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/sessions/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto session = ReadSessionText(std::string_view(reinterpret_cast<const char*>(data), size), error);
  // Whatever is read back is a session the writer can write again.
  if (session && !WriteSessionText(*session, error)) __builtin_trap();
  return 0;
}
