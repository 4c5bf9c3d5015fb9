#include "app/alignment/align_command.h"

#include <optional>

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/images/image_slots.h"
#include "app/sessions/session_actions.h"
#include "platform/streams.h"

namespace {

bool LoadPictures(const std::string& pictureA, const std::string& pictureB) {
  const std::string paths[kSlotCount] = {AbsolutePath(pictureA), AbsolutePath(pictureB)};
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!LoadSlotPicture(slot, paths[slot])) {
      const std::string cause = LoadFailureCause(paths[slot]);
      WriteStderrLine("tessarine: " + app.tabNames[slot] + ": " +
                      (cause.empty() ? "could not load " + paths[slot] + ": not a picture Tessarine reads" : cause));
      return false;
    }
  }
  return true;
}

// The session's pictures, orientations and handles, as opening it in the window gives
// them; a picture that cannot be loaded ends the command.
bool LoadSession(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  std::string error;
  const std::optional<TSession> session = ReadSessionFile(absolute, error);
  if (!session) {
    WriteStderrLine("tessarine: could not open the session " + absolute + ": " + error);
    return false;
  }
  const std::vector<std::string> problems =
      ApplySession(*session, absolute, LoadSessionPictures(*session, absolute, FittedWidth(), FittedHeight(), {}));
  for (const std::string& problem : problems) WriteStderrLine("tessarine: " + problem);
  for (int slot = 0; slot < kSlotCount && problems.empty(); ++slot) {
    if (!app.fullPictures[slot]) {
      WriteStderrLine("tessarine: " + app.tabNames[slot] + ": the session has no picture");
      return false;
    }
  }
  return problems.empty();
}

// Says why the session may not be written, before the work that would be lost.
bool RefuseOutput(const std::string& sessionPath, const std::vector<std::string>& read) {
  const std::string problem = OutputProblem(sessionPath, read);
  if (!problem.empty()) WriteStderrLine("tessarine: " + problem);
  return problem.empty();
}

}  // namespace

int RunAlignCommand(const std::vector<std::string>& inputs, const std::string& sessionPath) {
  // The program's own state, drawn nowhere: so the session written is exactly the one
  // the button and Ctrl+S would write.
  InitApplicationState();
  std::vector<std::string> read;
  for (const std::string& input : inputs) read.push_back(AbsolutePath(input));
  if (!RefuseOutput(sessionPath, read)) return 1;
  if (!(inputs.size() == 1 ? LoadSession(inputs[0]) : LoadPictures(inputs[0], inputs[1]))) return 1;
  for (const TPictureSource& source : app.pictureSources) read.push_back(source.path);
  if (!RefuseOutput(sessionPath, read)) return 1;
  const TAlignResult result = AlignLoadedPictures();
  // Only an eye on the blend can choose among the ways a symmetric board fits.
  if (!result.ways.empty()) {
    WriteStderrLine("tessarine: " + std::to_string(result.ways.size()) +
                    " ways of lining them up fit equally well: press Align in the window until the right one shows");
    return 1;
  }
  // A session already aligned as well as it can be is written as it is: the command
  // did what was asked.
  if (!ApplyAlignmentResult(result) && !result.startKept) {
    WriteStderrLine("tessarine: " + app.alignStatus);
    return 1;
  }
  if (!SaveSessionTo(AbsolutePath(sessionPath))) {
    std::string reason;
    for (const std::string& line : app.fileError) reason += (reason.empty() ? "" : ": ") + line;
    WriteStderrLine("tessarine: " + reason);
    return 1;
  }
  WriteStdoutLine(app.alignStatus);
  return 0;
}
