#pragma once
// The dialog of the system the program runs on, behind RequestFile (one implementation
// per system). Same arguments and result as RequestFile.
#include <string>

#include "platform/file_dialog.h"

std::string RunSystemFileDialog(const std::string& title, const std::string& filter, bool save,
                                const std::string& initialPath);
// Same arguments and result as RequestSaveFile.
TSaveChoice RunSystemSaveDialog(const std::string& title, const std::string& filter, const std::string& initialPath,
                                const std::string& option);
