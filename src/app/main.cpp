// Entry point: starts the platform and the application, then runs the frame loop until
// the window is closed. A RuntimeError that nothing else caught ends the run here.
#include "app/app_state.h"
#include "app/run_frame.h"
#include "platform/runtime_error.h"
#include "platform/streams.h"

int main() {
  try {
    StartApplication();
    RunMainLoop();
    return 0;
  } catch (const RuntimeError& error) {
    WriteStderrLine(error.what());
    return -1;
  }
}
