/*
 * Passes lines on to WriteLineTo; EndProgram uses std::exit, so atexit handlers and static
 * destructors still run.
 */
#include "platform/streams.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system_streams.h"

void WriteStdoutLine(const std::string& text) { WriteLineTo(stdout, text); }

void WriteStderrLine(const std::string& text) { WriteLineTo(stderr, text); }

void EndProgram(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}
