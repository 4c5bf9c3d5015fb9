#include "app/tracing/trace_export_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/sessions/session_actions.h"
#include "platform/atomic_file.h"
#include "platform/streams.h"
#include "tracing/board_writers.h"

namespace {

int Fail(const std::string& reason) {
  WriteStderrLine("tessarine: " + reason);
  return 1;
}

struct TTraceFile {
  std::string path;
  std::string text;
};

}  // namespace

int RunTraceExportCommand(const TCommandLine& commandLine) {
  const std::string sessionPath = AbsolutePath(commandLine.session);
  // Every output is checked before any work: none may be the session or another output.
  std::vector<std::string> outputs;
  for (const std::string& output : {commandLine.boardPath, commandLine.svgPath, commandLine.netsPath}) {
    if (output.empty()) continue;
    const std::string problem = OutputProblem(output, {sessionPath});
    if (!problem.empty()) return Fail(problem);
    if (std::find(outputs.begin(), outputs.end(), AbsolutePath(output)) != outputs.end()) {
      return Fail("two exports name the same file " + output);
    }
    outputs.push_back(AbsolutePath(output));
  }
  std::string error;
  const std::optional<TSession> session = ReadSessionFile(sessionPath, error);
  if (!session) return Fail("could not open the session " + sessionPath + ": " + error);
  const TTraces& traces = session->traces;
  if (traces.tracks.empty() && traces.vias.empty() && traces.pads.empty()) {
    return Fail("the session " + sessionPath + " holds no traces");
  }
  // The frame the traces were drawn in: the blend's rectangle, the canvas's size.
  const TTraceFrame frame{static_cast<double>(CanvasWidth()), static_cast<double>(CanvasHeight())};
  std::vector<TTraceFile> files;
  auto add = [&](const std::string& path, const std::optional<std::string>& text, const char* what) {
    if (path.empty()) return true;
    if (!text) {
      error = std::string("could not write the ") + what + ": " + error;
      return false;
    }
    files.push_back({AbsolutePath(path), *text});
    return true;
  };
  if (!add(commandLine.boardPath, WriteKicadBoard(traces, frame, error), "board") ||
      !add(commandLine.svgPath, WriteTracesSvg(traces, frame, error), "drawing") ||
      !add(commandLine.netsPath, WriteNetsCsv(traces, frame), "nets")) {
    return Fail(error);
  }
  for (const TTraceFile& file : files) {
    const bool written = WriteFileAtomically(
        file.path,
        [&file](std::FILE* stream, std::string& why) {
          if (std::fwrite(file.text.data(), 1, file.text.size(), stream) == file.text.size()) return true;
          why = "the disk took only part of it";
          return false;
        },
        error);
    if (!written) return Fail("could not write " + file.path + ": " + error);
  }
  return 0;
}
