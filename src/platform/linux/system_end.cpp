// Linux: a logout or shutdown sends SIGTERM (and SIGHUP to what a terminal started),
// Ctrl+C in the terminal SIGINT. The handler only raises a flag; the frame loop reads it
// the next time it reads events, where it is safe to write files.
#include <signal.h>

#include <initializer_list>

#include "platform/system_end.h"

namespace {

volatile sig_atomic_t endSignalled = 0;

void OnEndSignal(int) { endSignalled = 1; }

}  // namespace

void WatchSystemEnd(SDL_Window*) {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

bool SystemEndPending() { return endSignalled != 0; }
