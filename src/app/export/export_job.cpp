/*
 * Snapshots the blend view into a request and writes it to disk on a worker thread, with
 * app.exportJob holding the one job from start to outcome. StartExport fills the job before its
 * thread starts. From then on the two sides meet through the atomics: the worker sets rowsDone and
 * done, the dialog sets cancel. ExportDialogs polls them each frame and, once done is set, joins
 * the thread, reports and drops the job.
 */
#include "app/export/export_job.h"

#include <cctype>
#include <filesystem>

#include "app/app_state.h"
#include "app/blend_view/detail_view.h"
#include "gui/gui.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/streams.h"

namespace {

constexpr const char* kExportFilter = "PNG image:png";
constexpr const char* kFacesOption = "Also write each rectified face alone (-A, -B)";

}  // namespace

TExportRequest CurrentExportRequest(bool writeFaces) {
  TExportRequest request;
  for (int s = 0; s < kSlotCount; ++s) {
    bool perspectiveUsed = false;
    // LoadSlotPicture reuses a picture's storage only when nothing else holds it, so this share
    // keeps the pixels intact while they are written.
    request.pictures[s] = app.fullPictures[s];
    request.rectangleToPicture[s] = SlotRectangleToPicture(s, perspectiveUsed);
  }
  request.rectangleWidth = CanvasWidth();
  request.rectangleHeight = CanvasHeight();
  request.blendAmount = app.blendAmount;
  request.difference = app.difference != 0;
  request.backgroundR = gui.backgroundColor->r;
  request.backgroundG = gui.backgroundColor->g;
  request.backgroundB = gui.backgroundColor->b;
  // A placed mark is kept where it shows at 1x; its dot is centred on that window point.
  for (const auto& mark : app.marks) {
    request.marks.push_back({mark->x - double{kCanvasX}, mark->y - double{kCanvasY}, mark->col->r, mark->col->g,
                             mark->col->b});
  }
  // Each step of the index takes off a quarter: 0 gives 1.0, 1 gives 0.75, 2 gives 0.5.
  request.markAlpha = 1.0f - 0.25f * static_cast<float>(app.markAlphaIndex);
  request.writeFaces = writeFaces;
  return request;
}

namespace {

std::string InitialExportPath() {
  if (app.sessionPath.empty()) return CurrentDir() + "/board.png";
  std::filesystem::path path = PathFromUtf8(app.sessionPath);
  path.replace_extension(".png");
  return Utf8FromPath(path);
}

void ProgressDialog(TExportJob& job) {
  GuiModalBegin("Exporting", 390, 130);
  GuiLabel(Utf8FromPath(PathFromUtf8(job.path).filename()), 0, 1, 1);
  GuiProgressBar(static_cast<float>(job.rowsDone.load()), 0.0f, static_cast<float>(job.totalRows), 1);
  GuiRowBegin(3);
  GuiLabel("", 0, 1, 2);
  if (GuiButton("Cancel", 0, 1)) job.cancel = true;
  GuiRowEnd();
  GuiModalEnd();
}

}  // namespace

// Destroying a std::thread that is still joinable ends the program. After ExportDialogs has joined
// it, there is nothing left to wait for.
TExportJob::~TExportJob() {
  if (thread.joinable()) thread.join();
}

void ExportWithDialog() {
  if (ExportRunning()) return;
  if (!app.fullPictures[0] || !app.fullPictures[1]) {
    app.fileError = {"Need to load both A and B images first"};
    return;
  }
  const TSaveChoice choice = RequestSaveFile("Export the blend", kExportFilter, InitialExportPath(), kFacesOption);
  WriteStdoutLine(choice.path);
  // An empty path starts nothing, though it has still been printed as a line.
  if (!choice.path.empty()) StartExport(choice.path, choice.optionTicked);
}

void StartExport(const std::string& path, bool writeFaces) {
  auto job = std::make_shared<TExportJob>();
  job->request = CurrentExportRequest(writeFaces);
  job->path = path;
  job->totalRows = ExportRowCount(job->request);
  TExportJob& running = *job;
  // The thread borrows the job instead of sharing ownership: if it held the last pointer, the
  // destructor would run on the thread itself and try to join it. The job lives on the heap, so
  // the reference survives the move below.
  job->thread = std::thread([&running] {
    running.written = WriteExport(running.request, running.path, running.rowsDone, running.cancel, running.error);
    running.done = true;
  });
  app.exportJob = std::move(job);
}

bool ExportRunning() { return app.exportJob != nullptr; }

void ExportDialogs() {
  if (!app.exportJob) return;
  TExportJob& job = *app.exportJob;
  if (!job.done) {
    ProgressDialog(job);
    return;
  }
  // The worker sets done after its last write to written and error, so this wait is short and both
  // can then be read without a lock.
  job.thread.join();
  // Success is tested before cancel: a Cancel pressed too late still gets the toast, while an
  // export stopped by it ends silently.
  if (job.written) {
    GuiShowToast("Exported " + job.path, 80, 160, 220, 3000, 0);
  } else if (!job.cancel) {
    std::string reason = job.error;
    if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    app.fileError = {"Could not export the blend", reason + "."};
  }
  app.exportJob.reset();
}

void CancelExport() {
  if (!app.exportJob) return;
  app.exportJob->cancel = true;
  app.exportJob.reset();  // waits for the thread
}
