/*
 * Carries the program's live state in `app` to a session file and back. Saving captures the state,
 * turns it into text and writes that; opening reads and parses the whole text before it touches
 * the state, then loads the pictures again. Both end by keeping the path and the session text in
 * `app`, and unsaved changes are found by capturing once more and comparing with that text. Errors
 * and the question on closing are left in `app.fileError` and `app.closePrompt`, which
 * SessionDialogs turns into dialogs when the frame reaches it.
 */
#include "app/session_actions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/app_state.h"
#include "app/corners.h"
#include "app/detail_view.h"
#include "app/error_dialog.h"
#include "app/export_job.h"
#include "app/image_slots.h"
#include "app/input_focus.h"
#include "gui/gui.h"
#include "platform/atomic_file.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/input.h"
#include "platform/streams.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSessionFilter = "Tessarine sessions:tessarine;All Files:*";
constexpr const char* kDefaultSessionName = "board.tessarine";

// Made absolute first, because a bare "board.tessarine" has an empty parent path, while its
// absolute form gives the current folder.
fs::path FolderOf(const std::string& sessionPath) { return fs::absolute(PathFromUtf8(sessionPath)).parent_path(); }

// "/"-separated on every system, so a session moves between them.
std::string PortableText(const fs::path& path) {
  std::string text = Utf8FromPath(path);
  if (fs::path::preferred_separator == '\\') std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string FileName(const std::string& path) { return Utf8FromPath(PathFromUtf8(path).filename()); }

// The whole file, at most `limit` + 1 bytes of it (enough to tell that it is too big).
bool ReadFileText(const std::string& path, size_t limit, std::string& text, std::string& error) {
  // The deleter runs only for a non-null pointer, so a failed open does not reach fclose.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), std::fclose);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  size_t got = 0;
  while (text.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  // fread gives 0 both at the end of the file and on an error; only ferror tells the two apart.
  if (std::ferror(file.get())) {
    error = "it could not be read";
    return false;
  }
  return true;
}

// The text depends on `sessionPath` too, since picture paths are also stored relative to its
// folder. Texts are therefore comparable only when made for the same path.
std::optional<std::string> CurrentSessionText(const std::string& sessionPath, std::string& error) {
  return WriteSessionText(CaptureSession(sessionPath), error);
}

// The palette's own colour object when the colour is one of it (so the swatch and its
// marks stay one object), else a colour of its own.
TGuiColorRef MarkColour(int r, int g, int b) {
  // Compared by value but returned as the shared pointer, so a loaded mark refers to the same
  // object as the palette entry. With two equal entries the first wins.
  for (const TGuiColorRef& colour : app.markColors) {
    if (colour && colour->r == r && colour->g == g && colour->b == b) return colour;
  }
  return std::make_shared<TGuiColor>(r, g, b);
}

// Where a saved picture is now: its absolute path, else its path relative to the
// session's folder; "" when neither names a file.
std::string FindPicture(const TSessionSlot& slot, const std::string& sessionPath) {
  // The overload taking an error code does not throw: a folder that cannot be reached counts as a
  // picture that is not there.
  std::error_code error;
  if (!slot.path.empty() && fs::is_regular_file(PathFromUtf8(slot.path), error)) return slot.path;
  if (!slot.relativePath.empty()) {
    // For a session now in /work/new, "../pics/a.png" joins to /work/new/../pics/a.png and is
    // normalised to /work/pics/a.png.
    const fs::path moved = FolderOf(sessionPath) / PathFromUtf8(slot.relativePath);
    if (fs::is_regular_file(moved, error)) return Utf8FromPath(moved.lexically_normal());
  }
  return "";
}

// Drops the slot's pictures but keeps `path` as its name, so a picture that is missing today is
// still named when the session is saved again.
void EmptySlot(int s, const std::string& path) {
  app.imagePaths[s] = path;
  app.images[s].reset();
  app.pixmaps[s].reset();
  app.fullPictures[s].reset();
}

void ClosePrompt() {
  GuiModalBegin("Save changes?", 390, 130);
  GuiLabel(FileName(app.sessionPath) + " has unsaved changes.", 0, 1, 1);
  GuiSpacer(8);
  GuiRowBegin(3);
  if (GuiButton("Save", 0, 1)) {
    app.closePrompt = 0;
    // Quits only if the save succeeded. After a failure the prompt is gone, the program runs on,
    // and SessionDialogs shows the reason from `app.fileError`.
    app.quitRequested = SaveSessionTo(app.sessionPath);
  }
  if (GuiButton("Discard", 0, 1)) app.quitRequested = true;
  if (GuiButton("Cancel", 0, 1)) app.closePrompt = 0;
  GuiRowEnd();
  GuiModalEnd();
}

}  // namespace

TSession CaptureSession(const std::string& sessionPath) {
  // Must come before the loop, which copies the corners as they stand.
  EnsureDefaultCorners();
  TSession session;
  const fs::path folder = FolderOf(sessionPath);
  for (int s = 0; s < kSlotCount; ++s) {
    TSessionSlot& slot = session.slots[s];
    if (!app.imagePaths[s].empty()) {
      const fs::path picture = fs::absolute(PathFromUtf8(app.imagePaths[s])).lexically_normal();
      slot.path = Utf8FromPath(picture);
      // lexically_relative gives an empty path when there is no way from one to the other, as
      // between two Windows drives; the absolute path is then the only one stored.
      slot.relativePath = PortableText(picture.lexically_relative(folder));
    }
    slot.flipX = app.flipX[s];
    slot.flipY = app.flipY[s];
    slot.rotationIndex = app.rotationIndex[s];
    slot.corners = app.corners[s];
  }
  // Colours are stored by value; MarkColour finds the palette object again on loading.
  for (const auto& mark : app.marks) session.marks.push_back({mark->x, mark->y, mark->col->r, mark->col->g, mark->col->b});
  session.markAlphaIndex = app.markAlphaIndex;
  session.blendAmount = app.blendAmount;
  session.zoomStep = app.blendView.zoomStep;
  session.panX = app.blendView.topLeft.x;
  session.panY = app.blendView.topLeft.y;
  session.perspective = app.perspective;
  session.difference = app.difference;
  return session;
}

std::vector<std::string> ApplySession(const TSession& session, const std::string& sessionPath) {
  std::vector<std::string> problems;
  for (int s = 0; s < kSlotCount; ++s) {
    const TSessionSlot& slot = session.slots[s];
    app.flipX[s] = slot.flipX;
    app.flipY[s] = slot.flipY;
    app.rotationIndex[s] = slot.rotationIndex;
    app.corners[s] = slot.corners;
    // Used for the message and the emptied slot only; the search itself tries both paths.
    const std::string named = slot.path.empty() ? slot.relativePath : slot.path;
    const std::string found = FindPicture(slot, sessionPath);
    if (named.empty()) {
      EmptySlot(s, "");
    } else if (found.empty()) {
      EmptySlot(s, named);
      problems.push_back(app.tabNames[s] + ": missing " + named);
    } else if (!LoadSlotPicture(s, found)) {
      problems.push_back(app.tabNames[s] + ": could not read " + found);
    }
    // A grab is asked for only where the slot holds an image.
    app.grabPending[s] = app.images[s] != nullptr;
  }
  app.cornersInitialised = true;
  app.marks.clear();
  for (const TSessionMark& mark : session.marks) {
    app.marks.push_back(std::make_shared<tDrawMark>(mark.x, mark.y, MarkColour(mark.r, mark.g, mark.b)));
  }
  // A pending mark is not part of a session, so one left from the old work is dropped.
  app.pendingMark.reset();
  app.markAlphaIndex = session.markAlphaIndex;
  app.blendAmount = session.blendAmount;
  // The reset comes first, and the saved zoom and pan are laid over it. PanBy with a zero step
  // follows last, since it needs both in place.
  app.blendView.Reset();
  app.blendView.zoomStep = session.zoomStep;
  app.blendView.topLeft = {session.panX, session.panY};
  app.blendView.PanBy(0, 0, CanvasWidth(), CanvasHeight());  // keeps the view inside the rectangle
  app.perspective = session.perspective;
  app.difference = session.difference;
  // The pictures and corners of the old work are gone: the Blend view rectifies again on
  // the next visit.
  app.activeTab = 0;
  InvalidateDetailView();
  return problems;
}

bool SaveSessionTo(const std::string& path) {
  std::string error;
  std::optional<std::string> text = CurrentSessionText(path, error);
  // When no text could be made, the file is not touched and `error` already holds the reason. A
  // short fwrite returns false from the callback and counts as a failed write.
  const bool written = text && WriteFileAtomically(
                                   path,
                                   [&text](std::FILE* stream, std::string&) {
                                     return std::fwrite(text->data(), 1, text->size(), stream) == text->size();
                                   },
                                   error);
  if (!written) {
    app.fileError = {"Could not save the session to " + path, Capitalised(error) + "."};
    return false;
  }
  // Path and text change together and only after a successful write, so a failed "Save as" leaves
  // the session tied to its earlier file. The text was made for this same path, as
  // HasUnsavedChanges needs.
  app.sessionPath = path;
  app.savedSessionText = std::move(*text);
  GuiShowToast("Saved " + path, 80, 160, 220, 3000, 0);
  return true;
}

void SaveSession() {
  if (app.sessionPath.empty()) {
    SaveSessionAs();
  } else {
    SaveSessionTo(app.sessionPath);
  }
}

void SaveSessionAs() {
  const std::string initial = app.sessionPath.empty() ? CurrentDir() + "/" + kDefaultSessionName : app.sessionPath;
  const TSaveChoice choice = RequestSaveFile("Save session", kSessionFilter, initial, "");
  WriteStdoutLine(choice.path);
  // An empty path means that no file was chosen, and nothing is saved.
  if (!choice.path.empty()) SaveSessionTo(choice.path);
}

void OpenSessionWithDialog() {
  const std::string initial =
      app.sessionPath.empty() ? CurrentDir() + "/" : Utf8FromPath(FolderOf(app.sessionPath)) + "/";
  const std::string path = RequestFile("Open session", kSessionFilter, false, initial);
  WriteStdoutLine(path);
  if (!path.empty()) OpenSessionFile(path);
}

bool OpenSessionFile(const std::string& path) {
  std::string text, error;
  std::optional<TSession> session;
  // The limit ends the reading soon after it is passed; ReadSessionText then refuses the text for
  // its size.
  if (ReadFileText(path, kMaxSessionBytes, text, error)) session = ReadSessionText(text, error);
  if (!session) {
    app.fileError = {"Could not open the session " + path, Capitalised(error) + "."};
    return false;
  }
  const std::vector<std::string> problems = ApplySession(*session, path);
  app.sessionPath = path;
  // Captured anew instead of keeping the file's own text: other spacing, a picture found at its
  // relative path or a pan moved by PanBy would otherwise show as unsaved changes at once.
  app.savedSessionText = CurrentSessionText(path, error).value_or("");
  if (problems.empty()) {
    GuiShowToast("Opened " + path, 80, 160, 220, 3000, 0);
  } else {
    // Missing pictures do not make the opening fail: the session is in place, and the dialog lists
    // one line for each problem.
    app.fileError = {"Opened " + FileName(path) + ", but without every picture:"};
    app.fileError.insert(app.fileError.end(), problems.begin(), problems.end());
  }
  return true;
}

bool IsSessionFile(const std::string& path) {
  const std::string extension = Utf8FromPath(PathFromUtf8(path).extension());
  // The form with both ends also compares lengths, so a longer or shorter extension does not
  // match. Only the file's side is lowered, so kSessionExtension has to be lower case.
  return std::equal(extension.begin(), extension.end(), kSessionExtension, kSessionExtension + std::strlen(kSessionExtension),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool HasUnsavedChanges() {
  // Work that has no session file yet does not count as unsaved, so closing does not ask about it.
  if (app.sessionPath.empty()) return false;
  std::string error;
  // Comparing whole texts means that a change taken back by hand or by undo counts as no change. A
  // state that cannot be written as text gives no value, which differs from the saved text and
  // counts as changed.
  return CurrentSessionText(app.sessionPath, error) != app.savedSessionText;
}

void RequestClose() {
  if (HasUnsavedChanges()) {
    app.closePrompt = 1;
  } else {
    app.quitRequested = true;
  }
}

void HandleFileKeys() {
  // Not behind a dialog, nor while one of these waits for an answer.
  if (app.closePrompt || !app.fileError.empty() || ExportRunning() || ModalShown()) return;
  if (KeyChordHit('S', kModCtrl)) SaveSession();
  if (KeyChordHit('S', kModCtrl | kModShift)) SaveSessionAs();
  if (KeyChordHit('O', kModCtrl)) OpenSessionWithDialog();
  if (KeyChordHit('E', kModCtrl)) ExportWithDialog();
}

void SessionDialogs() {
  // The message stays from frame to frame until ErrorDialog reports that it was answered.
  if (!app.fileError.empty() && ErrorDialog(app.fileError)) app.fileError.clear();
  if (app.closePrompt) ClosePrompt();
}
