/*
 * Writes by length, so zero bytes inside the text go out too.
 */
#include "platform/system_streams.h"

void WriteLineTo(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}
