// Entry point: answers --help and --version, or starts the platform and the application,
// loads what the command line names, and runs the frame loop until the window is
// closed. A start that fails (no OpenGL 3.3, say) says why and ends with status 1; a
// RuntimeError that nothing else caught ends the run here.
#include "app/alignment/align_command.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/export/export_command.h"
#include "app/run_frame.h"
#include "app/tracing/trace_export_command.h"
#include "platform/program_arguments.h"
#include "platform/runtime_error.h"
#include "platform/streams.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  try {
    const TCommandLine commandLine = ParseCommandLine(ProgramArguments(argc, argv));
    switch (commandLine.action) {
      case TCommandLine::TAction::Help:
        WriteStdoutLine(HelpText());
        return 0;
      case TCommandLine::TAction::Version:
        WriteStdoutLine(VersionText());
        return 0;
      case TCommandLine::TAction::Misuse:
        WriteStderrLine("tessarine: " + commandLine.misuse + "\n" + HelpText());
        return 2;
      case TCommandLine::TAction::Align:
        return RunAlignCommand(commandLine.pictures, commandLine.session);
      case TCommandLine::TAction::Export:
        return RunExportCommand(commandLine.session, commandLine.exportPath);
      case TCommandLine::TAction::ExportTraces:
        return RunTraceExportCommand(commandLine);
      case TCommandLine::TAction::Run:
        break;
    }
    try {
      StartApplication();
    } catch (const RuntimeError& error) {
      // A program started from the desktop (from Explorer, on Windows) has no standard
      // error anyone reads: the reason also shows in a message box.
      WriteStderrLine(error.what());
      ShowErrorMessageBox(kWindowTitle, error.what());
      return 1;
    }
    ApplyCommandLine(commandLine);
    RunMainLoop();
    return 0;
  } catch (const RuntimeError& error) {
    WriteStderrLine(error.what());
    return -1;
  }
}
