/*
 * Turns a saved session into up to three export files and an exit status. Output paths are vetted
 * first, then the session is read and checked for traces, then the texts are built in memory, and
 * last they are written; the first failure ends the run through Fail. With no output path given,
 * the session is still read and checked, and nothing is written.
 */
#include "app/tracing/trace_export_command.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/sessions/session_actions.h"
#include "app/tracing/trace_exports.h"
#include "platform/streams.h"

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
    // Compares absolute paths, so one file named both relatively and in full counts as a
    // duplicate.
    if (std::find(outputs.begin(), outputs.end(), AbsolutePath(output)) != outputs.end()) {
      return Fail("two exports name the same file " + output);
    }
    outputs.push_back(AbsolutePath(output));
  }
  std::string error;
  const std::optional<TSession> session = ReadSessionFile(sessionPath, error);
  if (!session) return Fail("could not open the session " + sessionPath + ": " + error);
  const TTraces& traces = session->traces;
  if (!HasTraces(traces)) return Fail("the session " + sessionPath + " holds no traces");
  std::vector<TTraceFile> files;
  // The references point into commandLine, which outlives the table; the last column only names
  // the output in an error.
  const std::tuple<const std::string&, TTraceExport, const char*> wanted[] = {
      {commandLine.boardPath, TTraceExport::Board, "board"},
      {commandLine.svgPath, TTraceExport::Svg, "drawing"},
      {commandLine.netsPath, TTraceExport::Nets, "nets"}};
  for (const auto& [path, kind, what] : wanted) {
    if (path.empty()) continue;
    const std::optional<std::string> text = TraceExportText(traces, kind, error);
    if (!text) return Fail(std::string("could not write the ") + what + ": " + error);
    files.push_back({AbsolutePath(path), *text});
  }
  // Each file is atomic on its own, not the set: if the second write fails, the first file stays.
  for (const TTraceFile& file : files) {
    if (!WriteTraceExport(file.path, file.text, error)) return Fail("could not write " + file.path + ": " + error);
  }
  return 0;
}
