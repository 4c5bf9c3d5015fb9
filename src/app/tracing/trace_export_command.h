#pragma once
// `tessarine board.tessarine --export-board board.kicad_pcb --export-svg traces.svg
// --export-nets nets.csv` (any of the three): writes, without a window and without
// loading the pictures, the traced board of that session. Every file is made before any
// is written, so a reason that stops one (no traces, no board size) leaves none behind.
// Status 0 when the files are in place, 1 with a one-line reason on standard error.
#include "app/command_line.h"

int RunTraceExportCommand(const TCommandLine& commandLine);
