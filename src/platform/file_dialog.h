#pragma once
// The system's file dialogs: GTK 3's file chooser on Linux, the common item dialog on
// Windows. Paths are UTF-8.
#include <functional>
#include <string>

// filter: groups separated by ";", each "Caption:ext1,ext2" with "*" for every file;
// extensions match case-insensitively. Starts in the directory of initialPath. Returns
// the chosen full path, or "" when the user cancels.
std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                        const std::string& initialPath);

// Replaces the dialog (tests script the chosen path); an empty function restores it.
using TFileDialogHook = std::function<std::string(const std::string& title, const std::string& filter,
                                                  bool save, const std::string& initialPath)>;
void SetFileDialogHook(TFileDialogHook hook);

// The save dialog as the program's own commands use it: proposes the file name of
// initialPath in its folder and confirms before replacing an existing file. When
// `option` is not empty, the dialog also shows a checkbox with that caption, unticked.
struct TSaveChoice {
  std::string path;  // "" when the user cancels
  bool optionTicked = false;
};
TSaveChoice RequestSaveFile(const std::string& title, const std::string& filter, const std::string& initialPath,
                            const std::string& option);
using TSaveDialogHook = std::function<TSaveChoice(const std::string& title, const std::string& filter,
                                                  const std::string& initialPath, const std::string& option)>;
void SetSaveDialogHook(TSaveDialogHook hook);

// The process's working directory.
std::string CurrentDir();
