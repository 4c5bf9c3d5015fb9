// libFuzzer entry for the session reader: any bytes must give a session or a reason,
// without crashing, hanging or allocating far beyond the file's own size. The traces a
// session holds go on through the nets and the board writers, as an export would take
// them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/sessions/session.h"
#include "tracing/board_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto session = ReadSessionText(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!session) return 0;
  // Whatever is read back is a session the writer can write again, and that reads back
  // the same.
  const auto text = WriteSessionText(*session, error);
  if (!text) __builtin_trap();
  const auto again = ReadSessionText(*text, error);
  if (!again || !(*again == *session)) __builtin_trap();
  const TTraceFrame frame{1004, 578};
  WriteKicadBoard(session->traces, frame, error);
  WriteTracesSvg(session->traces, frame, error);
  WriteNetsCsv(session->traces, frame);
  return 0;
}
