#pragma once
// The three files a traced board is written as (a KiCad board, an SVG drawing, a CSV of
// nets), made the same way from the command line and from the tracing band's buttons.
#include <optional>
#include <string>

#include "tracing/traces.h"

enum class TTraceExport { Board, Svg, Nets };

bool HasTraces(const TTraces& traces);
// The file's text for traces drawn on the canvas's rectangle, or nullopt with the reason
// in `error` (no board size, for instance).
std::optional<std::string> TraceExportText(const TTraces& traces, TTraceExport kind, std::string& error);
// Writes the text atomically: the file is whole or untouched.
bool WriteTraceExport(const std::string& path, const std::string& text, std::string& error);

// While tracing, in the mix row's free columns left of "Trace": "Board", "SVG" and
// "Nets", each asking for a path in the save dialog and writing that file of the traces
// now shown, with the command line's checks (never a file the work reads); a name typed
// without an extension gets the file's own (".kicad_pcb", ".svg", ".csv"). A reason
// shows in the "Error" dialog, a file written in a toast.
void TraceExportButtons();
