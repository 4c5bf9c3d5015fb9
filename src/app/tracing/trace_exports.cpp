/*
 * Builds the text of a traced board in one of three formats and writes it, both for callers that
 * bring their own traces and path and for buttons that work on the global app state. A pressed
 * button goes through ExportWithDialog, which asks for a path, to WriteExport, which checks it,
 * builds the text and writes it. Failures there end in app.fileError, success in a toast.
 * TraceExportText and WriteTraceExport hand their reason back in error instead.
 */
#include "app/tracing/trace_exports.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/sessions/session_actions.h"
#include "platform/atomic_file.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/streams.h"
#include "gui/gui.h"
#include "tracing/board_writers.h"

namespace {

struct TExportKind {
  TTraceExport kind;
  const char* button;
  const char* title;
  const char* filter;
  const char* extension;
  const char* what;  // as the error's first line names it
};

constexpr TExportKind kKinds[] = {
    {TTraceExport::Board, "Board", "Export the traced board", "KiCad board:kicad_pcb", ".kicad_pcb", "board"},
    {TTraceExport::Svg, "SVG", "Export the traces as SVG", "SVG drawing:svg", ".svg", "drawing"},
    {TTraceExport::Nets, "Nets", "Export the nets", "CSV table:csv", ".csv", "nets"},
};

// Beside the session, named after it; or "board" in the working folder.
std::string InitialPath(const TExportKind& kind) {
  // Only the last extension is swapped: /w/a.b.tessarine becomes /w/a.b.svg for the SVG kind,
  // while the bare "board" fallback simply gains .svg.
  std::filesystem::path path = PathFromUtf8(app.sessionPath.empty() ? CurrentDir() + "/board" : app.sessionPath);
  path.replace_extension(kind.extension);
  return Utf8FromPath(path);
}

std::string Sentence(std::string text) {
  // The cast is needed because toupper is undefined for negative char values other than EOF. An
  // empty text comes back as a lone full stop.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

std::string Heading(const TExportKind& kind) { return std::string("Could not export the ") + kind.what; }

void WriteExport(const TExportKind& kind, const std::string& path) {
  // Never one of the files the work is read from: the session and the two pictures.
  const std::string problem =
      OutputProblem(path, {app.sessionPath, app.pictureSources[0].path, app.pictureSources[1].path});
  std::string error;
  const std::optional<std::string> text = problem.empty() ? TraceExportText(app.traces, kind.kind, error) : std::nullopt;
  if (!problem.empty()) error = problem;
  // A refused path leaves text without a value, so the short circuit both skips the write and
  // keeps *text from being read.
  if (!text || !WriteTraceExport(path, *text, error)) {
    app.fileError = {Heading(kind), Sentence(error)};
    return;
  }
  GuiShowToast("Exported " + path, 80, 160, 220, 3000, 0);
}

void ExportWithDialog(const TExportKind& kind) {
  if (!HasTraces(app.traces)) {
    app.fileError = {Heading(kind), "There are no traces yet."};
    return;
  }
  const std::string chosen = RequestSaveFile(kind.title, kind.filter, InitialPath(kind), "").path;
  // Printed even when the choice is empty, in which case nothing is written.
  WriteStdoutLine(chosen);
  // A name typed without an extension gets the file's own, as in any save dialog.
  if (!chosen.empty()) WriteChosenFile(chosen, kind.extension, [&kind](const std::string& path) { WriteExport(kind, path); });
}

}  // namespace

bool HasTraces(const TTraces& traces) {
  return !traces.tracks.empty() || !traces.vias.empty() || !traces.pads.empty();
}

std::optional<std::string> TraceExportText(const TTraces& traces, TTraceExport kind, std::string& error) {
  // The frame the traces were drawn in: the blend's rectangle, the canvas's size.
  const TTraceFrame frame{static_cast<double>(CanvasWidth()), static_cast<double>(CanvasHeight())};
  switch (kind) {
    case TTraceExport::Board: return WriteKicadBoard(traces, frame, error);
    case TTraceExport::Svg: return WriteTracesSvg(traces, frame, error);
    case TTraceExport::Nets: return WriteNetsCsv(traces, frame);
  }
  // Reached only for a value outside the enum; error is then left as it came.
  return std::nullopt;
}

bool WriteTraceExport(const std::string& path, const std::string& text, std::string& error) {
  return WriteFileAtomically(
      path,
      [&text](std::FILE* stream, std::string& why) {
        // Items of size 1 make the result a byte count, so a short write shows as a smaller
        // number; an empty text passes as 0 == 0.
        if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return true;
        why = "the disk took only part of it";
        return false;
      },
      error);
}

void TraceExportButtons() {
  for (const TExportKind& kind : kKinds) {
    if (GuiButton(kind.button, 0, 1)) ExportWithDialog(kind);
  }
}
