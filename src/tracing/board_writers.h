#pragma once
// The traced board written for other programs, all in millimetres at true places, top
// view, origin at the board's top-left corner (y down, as a layout editor has it). Each
// writer returns the file's text, or nullopt with a reason: the board's size must be known,
// since without it no length on the board is true.
//
// Both faces were traced on the rectangle where they coincide, seen from the top, so the
// bottom face's copper is already where it lies on the board: it is written as it is, not
// mirrored a second time.
#include <optional>
#include <string>

#include "tracing/nets.h"
#include "tracing/traces.h"

// The rectangle's frame the traces were drawn in (the blend's destination), in pixels.
struct TTraceFrame {
  double width = 0;
  double height = 0;
};

// A KiCad 6 board (.kicad_pcb): the outline on Edge.Cuts, tracks on F.Cu (A) and B.Cu (B)
// with their widths, vias with their drills, pads grouped into a footprint per reference,
// and the nets with their names.
std::optional<std::string> WriteKicadBoard(const TTraces& traces, TTraceFrame frame, std::string& error);
// An SVG drawing at true size, one group per layer (outline, B.Cu, F.Cu, pads, vias).
std::optional<std::string> WriteTracesSvg(const TTraces& traces, TTraceFrame frame, std::string& error);
// The nets as CSV: one line per net with its name, its pins and its number of vias.
std::string WriteNetsCsv(const TTraces& traces, TTraceFrame frame);

// A length in mm as these files write it: fixed point, at most four decimals (a tenth of a
// micrometre), no trailing zeros, never a locale's comma.
std::string MmText(double mm);
