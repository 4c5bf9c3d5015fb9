#pragma once
// Exporting as the user meets it: Ctrl+E or the Blend tab's "Export" asks where (with a
// checkbox for each face alone), then the files are written on a thread of their own
// while the window goes on; from the next frame, if it is still writing, a dialog shows
// its progress bar and a "Cancel" button. The end is a toast, or the "Error" dialog.
#include <atomic>
#include <string>
#include <thread>

#include "app/export/export.h"

struct TExportJob {
  TExportRequest request;
  std::string path;
  int totalRows = 0;
  std::atomic<int> rowsDone{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  bool written = false;  // read once done
  std::string error;
  std::thread thread;
  ~TExportJob();
};

// Everything the export of the current Blend view reads, copied now: the view may
// change while it is written. The slots must hold their pictures.
TExportRequest CurrentExportRequest(bool writeFaces);
// Asks where and starts the export; with a slot empty, says that both are needed.
void ExportWithDialog();
// Starts writing the current Blend view to `path` (the dialog's answer).
void StartExport(const std::string& path, bool writeFaces);
bool ExportRunning();
// Every frame: the progress dialog while an export runs, its outcome once it is done.
void ExportDialogs();
// Stops a running export and waits for its thread (the run is ending).
void CancelExport();
