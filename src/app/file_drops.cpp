#include "app/file_drops.h"

#include <algorithm>
#include <cctype>

#include "app/app_state.h"
#include "app/images/image_slots.h"
#include "app/input_focus.h"
#include "app/sessions/session_actions.h"
#include "platform/file_filter.h"
#include "platform/file_io.h"
#include "platform/input.h"
#include "platform/streams.h"

bool IsPictureName(const std::string& path) {
  std::string extension = Utf8FromPath(PathFromUtf8(path).extension());
  if (extension.size() < 2) return false;
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The extensions of the load dialog's picture group, and TIFF's, which that group
  // leaves to "All Files" but which scanners write.
  std::vector<std::string> pictures = ParseFileFilter(kImageFilter).front().extensions;
  pictures.insert(pictures.end(), {"tif", "tiff"});
  return std::find(pictures.begin(), pictures.end(), extension) != pictures.end();
}

void HandleDroppedFiles() {
  // Files dropped while a dialog waits for an answer, or while pictures load, wait for it
  // to go: only one load runs at a time, and nothing changes behind a question.
  while (InputRule(TInputKind::SecondLoad) == TInputRule::Acts) {
    const std::string path = NextDroppedFile();
    if (path.empty()) return;
    if (IsSessionFile(path)) {
      RequestOpenSessionFile(path);
    } else if (app.activeTab != kBlendTab && IsFolder(path)) {
      app.fileError = {FolderMessage(path)};
    } else if (app.activeTab != kBlendTab && IsPictureName(path)) {
      const int slot = app.activeTab;
      WriteStdoutLine(path);
      LoadSlotFromPath(slot, path);
      // Not a release frame of its tab: the canvas is grabbed before this frame draws.
      app.grabPending[slot] = app.images[slot] != nullptr;
    }
  }
}
