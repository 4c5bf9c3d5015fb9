#pragma once
// The dialog of the system the program runs on, behind RequestFile (one implementation
// per system). Same arguments and result as RequestFile.
#include <string>

std::string RunSystemFileDialog(const std::string& title, const std::string& filter, bool save,
                                const std::string& initialPath);
