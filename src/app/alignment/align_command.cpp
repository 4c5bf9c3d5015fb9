#include "app/alignment/align_command.h"

#include "app/alignment/align_action.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/images/image_slots.h"
#include "app/sessions/session_actions.h"
#include "platform/streams.h"

int RunAlignCommand(const std::string& pictureA, const std::string& pictureB, const std::string& sessionPath) {
  // The program's own state, drawn nowhere: so the session written is exactly the one
  // the button and Ctrl+S would write.
  InitApplicationState();
  const std::string paths[kSlotCount] = {AbsolutePath(pictureA), AbsolutePath(pictureB)};
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!LoadSlotPicture(slot, paths[slot])) {
      WriteStderrLine("tessarine: " + app.tabNames[slot] + ": could not load " + paths[slot]);
      return 1;
    }
  }
  if (!ApplyAlignmentResult(AlignLoadedPictures())) {
    WriteStderrLine("tessarine: " + app.alignStatus);
    return 1;
  }
  if (!SaveSessionTo(AbsolutePath(sessionPath))) {
    std::string reason;
    for (const std::string& line : app.fileError) reason += (reason.empty() ? "" : " ") + line;
    WriteStderrLine("tessarine: " + reason);
    return 1;
  }
  WriteStdoutLine(app.alignStatus);
  return 0;
}
