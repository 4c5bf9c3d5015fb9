/*
 * Takes the arguments from Windows' own UTF-16 command line, not from main's narrow ones, and
 * returns them as UTF-8 without the program's name.
 */
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/utf16.h"

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (!arguments) return result;
  for (int i = 1; i < count; ++i) result.push_back(Utf8FromWide(arguments[i]));
  LocalFree(arguments);
  return result;
}
