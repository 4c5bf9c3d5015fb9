#pragma once
// The command line: `tessarine` alone is the classic run; `tessarine A.jpg [B.jpg]` loads
// the slots at start, `tessarine board.tessarine` opens a session, and --help and
// --version answer and end the run; `tessarine --align A.jpg B.jpg --save
// board.tessarine` lines up two photos without a window, and `tessarine board.tessarine
// --export blend.png` exports a session's blend without one; --export-board,
// --export-svg and --export-nets write its traced board, drawing and net list.
#include <string>
#include <vector>

struct TCommandLine {
  enum class TAction { Run, Help, Version, Align, Export, ExportTraces, Misuse };
  TAction action = TAction::Run;
  std::vector<std::string> pictures;  // slot A first, at most two
  std::string session;  // opened at start, written by --align, or exported
  std::string exportPath;  // the PNG that --export writes
  // What ExportTraces writes ("" for each one not asked for): the KiCad board, the SVG
  // drawing and the CSV of nets.
  std::string boardPath;
  std::string svgPath;
  std::string netsPath;
  std::string misuse;  // what is wrong, for Misuse
};

// `arguments` without the program's name. A session that --save names without an
// extension gets ".tessarine", as in the window.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// Why the command line may not write `output`, before any work is done ("" when it may):
// it is the same file as one of `inputs` (absolute paths; the pictures and sessions the
// run reads), it is a folder, or its folder is missing or takes no new file.
std::string OutputProblem(const std::string& output, const std::vector<std::string>& inputs);
std::string HelpText();
std::string VersionText();
// Loads at start-up what the command line names, on its own thread while the window
// draws (app/picture_load.h). A file that is missing or unreadable opens the window with
// the "Error" dialog naming it; the rest is loaded all the same.
void ApplyCommandLine(const TCommandLine& commandLine);
