// RequestFile: the scripted dialog of the tests when one is set, else the system's.
#include "platform/file_dialog.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_io.h"
#include "platform/system_file_dialog.h"

namespace {

// The static is built on first use, so a hook can be set even while other files' globals are still
// being initialised.
TFileDialogHook& DialogHook() {
  static TFileDialogHook hook;
  return hook;
}

// Separate from DialogHook: scripting one kind of dialog leaves the other with the system's.
TSaveDialogHook& SaveHook() {
  static TSaveDialogHook hook;
  return hook;
}

}  // namespace

std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                        const std::string& initialPath) {
  // The hook is looked up at each request, so setting or emptying it takes effect from the next
  // one.
  if (const TFileDialogHook& hook = DialogHook()) return hook(title, filter, save, initialPath);
  return RunSystemFileDialog(title, filter, save, initialPath);
}

void SetFileDialogHook(TFileDialogHook hook) { DialogHook() = std::move(hook); }

TSaveChoice RequestSaveFile(const std::string& title, const std::string& filter, const std::string& initialPath,
                            const std::string& option) {
  if (const TSaveDialogHook& hook = SaveHook()) return hook(title, filter, initialPath, option);
  return RunSystemSaveDialog(title, filter, initialPath, option);
}

void SetSaveDialogHook(TSaveDialogHook hook) { SaveHook() = std::move(hook); }

std::string CurrentDir() {
  std::error_code error;
  // The error_code overload reports a failure, such as a deleted working directory, in `error`
  // instead of throwing; callers then get an empty string.
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : Utf8FromPath(current);
}
