#pragma once
// The command line's arguments after the program's name, as UTF-8 (one implementation
// per system: Windows hands main() its arguments in the ANSI code page, which cannot
// name most files outside ASCII, so there they are taken from the wide command line).
#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
