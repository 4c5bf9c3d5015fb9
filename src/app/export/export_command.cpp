#include "app/export/export_command.h"

#include <atomic>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/export/export.h"
#include "app/export/export_job.h"
#include "app/images/image_slots.h"
#include "app/sessions/session_actions.h"
#include "platform/streams.h"

namespace {

int Fail(const std::string& reason) {
  WriteStderrLine("tessarine: " + reason);
  return 1;
}

// The session's problems on one line: a line that goes on the one before it is indented.
std::string OneLine(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!text.empty()) text += start > 0 ? " " : "; ";
    text += line.substr(start);
  }
  return text;
}

}  // namespace

int RunExportCommand(const std::string& sessionPath, const std::string& pngPath) {
  // The program's own state, drawn nowhere, set as opening the session sets it: so the
  // request is exactly the one the button would make.
  InitApplicationState();
  const std::string session = AbsolutePath(sessionPath);
  std::string problem = OutputProblem(pngPath, {session});
  if (!problem.empty()) return Fail(problem);
  std::string error;
  const std::optional<TSession> record = ReadSessionFile(session, error);
  if (!record) return Fail("could not open the session " + session + ": " + error);
  const std::vector<std::string> problems =
      ApplySession(*record, session, LoadSessionPictures(*record, session, FittedWidth(), FittedHeight(), {}));
  if (!problems.empty()) return Fail(OneLine(problems));
  problem = OutputProblem(pngPath, {app.pictureSources[0].path, app.pictureSources[1].path});
  if (!problem.empty()) return Fail(problem);
  if (!app.fullPictures[0] || !app.fullPictures[1]) return Fail("the session needs both A and B images to export");
  std::atomic<int> rowsDone{0};
  const std::atomic<bool> cancel{false};
  if (!WriteExport(CurrentExportRequest(false), AbsolutePath(pngPath), rowsDone, cancel, error)) {
    return Fail("could not export the blend: " + error);
  }
  return 0;
}
