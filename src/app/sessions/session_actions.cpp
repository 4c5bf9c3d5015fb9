#include "app/sessions/session_actions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/app_state.h"
#include "app/images/corners.h"
#include "app/blend_view/detail_view.h"
#include "app/error_dialog.h"
#include "app/history/history.h"
#include "app/export/export_job.h"
#include "app/images/image_slots.h"
#include "app/input_focus.h"
#include "app/picture_load.h"
#include "app/tracing/trace_tools.h"
#include "gui/gui.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/input.h"
#include "platform/streams.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSessionFilter = "Tessarine sessions:tessarine;All Files:*";
constexpr const char* kDefaultSessionName = "board.tessarine";
constexpr int kReturnKey = 13;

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
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), std::fclose);
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  size_t got = 0;
  while (text.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  if (std::ferror(file.get())) {
    error = "it could not be read";
    return false;
  }
  return true;
}

std::optional<std::string> CurrentSessionText(const std::string& sessionPath, std::string& error) {
  return WriteSessionText(CaptureSession(sessionPath), error);
}

// The palette's own colour object when the colour is one of it (so the swatch and its
// marks stay one object), else a colour of its own.
TGuiColorRef MarkColour(int r, int g, int b) {
  for (const TGuiColorRef& colour : app.markColors) {
    if (colour && colour->r == r && colour->g == g && colour->b == b) return colour;
  }
  return std::make_shared<TGuiColor>(r, g, b);
}

fs::path PlaceBesideSession(const TSessionSlot& slot, const std::string& sessionPath) {
  return (FolderOf(sessionPath) / PathFromUtf8(slot.relativePath)).lexically_normal();
}

// Where a saved picture is now: its absolute path, else its path relative to the
// session's folder; "" when neither names a file.
std::string FindPicture(const TSessionSlot& slot, const std::string& sessionPath) {
  std::error_code error;
  if (!slot.path.empty() && fs::is_regular_file(PathFromUtf8(slot.path), error)) return slot.path;
  if (!slot.relativePath.empty()) {
    const fs::path moved = PlaceBesideSession(slot, sessionPath);
    if (fs::is_regular_file(moved, error)) return Utf8FromPath(moved);
  }
  return "";
}

// The lines naming every place a missing picture was looked for.
std::vector<std::string> MissingPictureLines(const std::string& tabName, const TSessionSlot& slot,
                                             const std::string& sessionPath) {
  std::vector<std::string> places;
  if (!slot.path.empty()) places.push_back(slot.path);
  if (!slot.relativePath.empty()) {
    const std::string beside = Utf8FromPath(PlaceBesideSession(slot, sessionPath));
    if (places.empty() || beside != places.front()) places.push_back(beside);
  }
  std::vector<std::string> lines{tabName + ": missing " + places.front()};
  if (places.size() > 1) lines.push_back("  nor beside the session at " + places.back());
  return lines;
}

// The slot keeps naming the picture the session named, so the next save does too.
void KeepMissingPicture(int s, const TSessionSlot& slot) {
  app.imagePaths[s] = slot.path.empty() ? slot.relativePath : slot.path;
  app.images[s].reset();
  app.pixmaps[s].reset();
  app.fullPictures[s].reset();
  app.pictureSources[s] = {slot.path, true, slot.relativePath, std::nullopt};
}

void EmptySlot(int s) {
  app.imagePaths[s].clear();
  app.images[s].reset();
  app.pixmaps[s].reset();
  app.fullPictures[s].reset();
  app.pictureSources[s] = {};
}

// Zooming and panning only look around: a session that differs in nothing else holds
// the same work.
bool SameWork(TSession a, const TSession& b) {
  a.zoomStep = b.zoomStep;
  a.panX = b.panX;
  a.panY = b.panY;
  return a == b;
}

// ".NAME.ending" beside the session, hidden: the leading dot hides it on Linux, and on
// Windows the atomic write (and the lock) give such a name the hidden attribute.
std::string HiddenBesideSession(const std::string& sessionPath, const char* ending) {
  const fs::path session = PathFromUtf8(sessionPath);
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about `"." + name`.
  std::string name = ".";
  name += Utf8FromPath(session.filename());
  name += ending;
  return Utf8FromPath(session.parent_path() / PathFromUtf8(name));
}

std::string RecoveryPathFor(const std::string& sessionPath) { return HiddenBesideSession(sessionPath, ".recovery"); }

// Held by the one window that owns the session's recovery file, and there only while a
// window holds it.
std::string LockPathFor(const std::string& sessionPath) { return HiddenBesideSession(sessionPath, ".lock"); }

// The lock on the session at `path` for this window: the one it holds already, or a new
// one; none while another running window holds it.
std::shared_ptr<TFileLock> LockSession(const std::string& path) {
  if (app.sessionLock && app.sessionPath == path) return app.sessionLock;
  if (app.restoreLock && app.restorePromptPath == path) return app.restoreLock;
  return TryLockFile(LockPathFor(path));
}

// Only the window that holds the session's lock writes, removes or offers its recovery
// file: another window with the same session open must not take it from its owner.
bool OwnsRecoveryOf(const std::string& sessionPath) {
  return (app.sessionLock && app.sessionPath == sessionPath) ||
         (app.restoreLock && app.restorePromptPath == sessionPath);
}

// The session this window has open is now `path`, as it reads or wrote it.
void HoldSession(const std::string& path, std::shared_ptr<TFileLock> lock) {
  app.sessionPath = path;
  app.sessionLock = std::move(lock);
  app.sessionStamp = FileStampOf(path);
}

// "HH:MM:SS" of the file's last change, on this machine's clock.
std::string ClockTimeOf(const TFileStamp& stamp) {
  const std::time_t time = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(stamp.written));
  char text[16] = "";
  if (const std::tm* local = std::localtime(&time)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

bool WriteTextAtomically(const std::string& path, const std::string& text, std::string& error) {
  return WriteFileAtomically(
      path,
      [&text](std::FILE* stream, std::string&) { return std::fwrite(text.data(), 1, text.size(), stream) == text.size(); },
      error);
}

void RemoveRecoveryFile(const std::string& sessionPath) {
  if (!OwnsRecoveryOf(sessionPath)) return;
  std::error_code error;
  fs::remove(PathFromUtf8(RecoveryPathFor(sessionPath)), error);
  app.recoveryText.clear();
}

// Brings the recovery file up to the unsaved work, or removes it when there is none.
void UpdateRecoveryFile() {
  if (app.sessionPath.empty() || !OwnsRecoveryOf(app.sessionPath)) return;
  if (!HasUnsavedChanges()) {
    RemoveRecoveryFile(app.sessionPath);
    return;
  }
  std::string error;
  std::optional<std::string> text = CurrentSessionText(app.sessionPath, error);
  if (!text || *text == app.recoveryText) return;
  // A recovery file that cannot be written (a read-only folder, say) is no reason to
  // interrupt the user; the next attempt comes with the next refresh.
  if (WriteTextAtomically(RecoveryPathFor(app.sessionPath), *text, error)) app.recoveryText = std::move(*text);
}

// The session's recovery file as a session, if there is a readable one.
std::optional<TSession> ReadRecoveryFile(const std::string& sessionPath) {
  std::string error;
  return ReadSessionFile(RecoveryPathFor(sessionPath), error);
}

void ContinueAfterPrompt() {
  const TUnsavedPrompt answered = app.unsavedPrompt;
  app.unsavedPrompt = TUnsavedPrompt::None;
  if (answered == TUnsavedPrompt::BeforeClose) {
    app.quitRequested = true;
  } else if (app.pendingOpenPath.empty()) {
    OpenSessionWithDialog();
  } else {
    OpenSessionFile(std::exchange(app.pendingOpenPath, ""));
  }
}

// A question of one or two lines: wide enough for them (they name the file), in the usual
// height, which two lines fit; its buttons follow.
void BeginQuestion(const std::string& title, const std::vector<std::string>& lines) {
  int width = 390;
  for (const std::string& line : lines) width = std::max(width, TextWidth(line) + 32);
  GuiModalBegin(title, std::min(gui.winWidth, width), 130);
  for (const std::string& line : lines) GuiLabel(line, 0, 1, 1);
  GuiSpacer(8);
}

void UnsavedChangesPrompt() {
  BeginQuestion("Save changes?", {FileName(app.sessionPath) + " has unsaved changes."});
  GuiRowBegin(3);
  if (GuiButton("Save", 0, 1)) {
    if (SaveSessionTo(app.sessionPath)) {
      ContinueAfterPrompt();
    } else {
      app.unsavedPrompt = TUnsavedPrompt::None;
    }
  }
  if (GuiButton("Discard", 0, 1)) {
    // Discarded on purpose: nothing is to be offered back later.
    RemoveRecoveryFile(app.sessionPath);
    ContinueAfterPrompt();
  }
  if (GuiButton("Cancel", 0, 1)) {
    app.unsavedPrompt = TUnsavedPrompt::None;
    app.pendingOpenPath.clear();
  }
  GuiRowEnd();
  GuiModalEnd();
}

// Sets the program to `session`, read from `path`, with its loaded pictures. The work
// counts as saved as it now stands (pictures as this run found them), or as `saved`
// when the work on screen was restored from the recovery file rather than read from
// `path`.
void PlaceRecord(const TSession& session, const std::string& path, const std::optional<TSession>& saved,
                 TSessionPictures pictures, const std::optional<TFileStamp>& stamp, std::shared_ptr<TFileLock> lock) {
  const std::vector<std::string> problems = ApplySession(session, path, std::move(pictures));
  HoldSession(path, std::move(lock));
  app.sessionStamp = stamp;
  app.savedSession = saved ? *saved : CaptureSession(path);
  app.recoveryText.clear();
  if (problems.empty()) {
    GuiShowToast("Opened " + path, 80, 160, 220, 3000, 0);
  } else {
    app.fileError = {"Opened " + FileName(path) + ", but without every picture:"};
    app.fileError.insert(app.fileError.end(), problems.begin(), problems.end());
  }
}

// Opens `session`, read from `path` when the file was at `stamp`, once its pictures have
// loaded on their own thread; the window holds `lock` from then on (a stopped load lets
// it go).
void OpenRecord(const TSession& session, const std::string& path, const std::optional<TSession>& saved,
                const std::optional<TFileStamp>& stamp, const std::shared_ptr<TFileLock>& lock) {
  const int fitWidth = FittedWidth(), fitHeight = FittedHeight();
  StartPictureLoad(FileName(path), [=, reusable = ReusablePictures()](const TLoadProgress& progress) -> TPlaceLoaded {
    auto pictures = std::make_shared<TSessionPictures>(
        LoadSessionPictures(session, path, fitWidth, fitHeight, reusable, progress));
    return [=](bool) { PlaceRecord(session, path, saved, std::move(*pictures), stamp, lock); };
  });
}

void ReplacePrompt() {
  BeginQuestion("Replace the file?", {FileName(app.replacePromptPath) + " already exists."});
  GuiRowBegin(2);
  if (GuiButton("Replace", 0, 1)) {
    const std::function<void(const std::string&)> write = std::exchange(app.replaceWrite, nullptr);
    write(std::exchange(app.replacePromptPath, ""));
  }
  if (GuiButton("Cancel", 0, 1)) {
    app.replacePromptPath.clear();
    app.replaceWrite = nullptr;
  }
  GuiRowEnd();
  GuiModalEnd();
}

void AnswerRestorePrompt(bool restore) {
  const std::string path = std::exchange(app.restorePromptPath, "");
  const std::shared_ptr<TFileLock> lock = std::move(app.restoreLock);
  app.recoveryOlderThan.clear();
  if (restore) {
    OpenRecord(app.restoreRecovered, path, app.restoreSaved, app.restoreStamp, lock);
    return;
  }
  // Discarded on purpose: nothing is to be offered back later.
  std::error_code error;
  fs::remove(PathFromUtf8(RecoveryPathFor(path)), error);
  OpenRecord(app.restoreSaved, path, std::nullopt, app.restoreStamp, lock);
}

void RestorePrompt() {
  std::vector<std::string> lines{FileName(app.restorePromptPath) + " has changes that were never saved."};
  if (!app.recoveryOlderThan.empty()) lines.push_back(app.recoveryOlderThan);
  BeginQuestion("Restore unsaved changes?", lines);
  GuiRowBegin(2);
  const bool restore = GuiButton("Restore", 0, 1) != 0;
  const bool discard = GuiButton("Discard", 0, 1) != 0;
  GuiRowEnd();
  GuiModalEnd();
  // Return takes the newer work: the file, when the recovered changes are older than it.
  const bool returnPressed = KeyHit(kReturnKey) > 0;
  if (restore || discard || returnPressed) AnswerRestorePrompt(restore || (returnPressed && app.recoveryOlderThan.empty()));
}

// Another window or program wrote the session's file since this window read or wrote it.
void ChangedOnDiskPrompt() {
  BeginQuestion("File changed on disk", {FileName(app.changedOnDiskPath) + " was changed on disk since this window",
                                         "opened or saved it: by another window, say."});
  GuiRowBegin(3);
  if (GuiButton("Overwrite", 0, 1)) {
    const std::string path = std::exchange(app.changedOnDiskPath, "");
    // Whatever is on disk now is what the user chose to replace.
    app.sessionStamp = FileStampOf(path);
    SaveSessionTo(path);
  }
  if (GuiButton("Open newer", 0, 1)) OpenSessionFile(std::exchange(app.changedOnDiskPath, ""));
  if (GuiButton("Cancel", 0, 1)) app.changedOnDiskPath.clear();
  GuiRowEnd();
  GuiModalEnd();
}

}  // namespace

TSession CaptureSession(const std::string& sessionPath) {
  EnsureDefaultCorners();
  TSession session;
  const fs::path folder = FolderOf(sessionPath);
  for (int s = 0; s < kSlotCount; ++s) {
    TSessionSlot& slot = session.slots[s];
    const TPictureSource& source = app.pictureSources[s];
    if (source.missing) {
      slot.path = source.path;
      slot.relativePath = source.missingRelativePath;
    } else if (!source.path.empty()) {
      const fs::path picture = fs::absolute(PathFromUtf8(source.path)).lexically_normal();
      slot.path = Utf8FromPath(picture);
      slot.relativePath = PortableText(picture.lexically_relative(folder));
    }
    slot.flipX = app.flipX[s];
    slot.flipY = app.flipY[s];
    slot.rotationIndex = app.rotationIndex[s];
    slot.corners = app.corners[s];
    slot.lens = app.lensTerms[s];
  }
  for (const auto& mark : app.marks) session.marks.push_back({mark->x, mark->y, mark->col->r, mark->col->g, mark->col->b});
  session.markAlphaIndex = app.markAlphaIndex;
  session.blendAmount = app.blendAmount;
  session.zoomStep = app.blendView.zoomStep;
  session.panX = app.blendView.topLeft.x;
  session.panY = app.blendView.topLeft.y;
  session.perspective = app.perspective;
  session.difference = app.difference;
  session.traces = app.traces;
  session.unknownMembers = app.sessionUnknownMembers;
  return session;
}

TSessionPictures LoadSessionPictures(const TSession& session, const std::string& sessionPath, int fitWidth,
                                     int fitHeight, const std::vector<TReusablePicture>& reusable,
                                     const TLoadProgress& progress) {
  TSessionPictures pictures;
  std::vector<std::string> paths;
  std::vector<int> slots;
  for (int s = 0; s < kSlotCount; ++s) {
    pictures.found[s] = FindPicture(session.slots[s], sessionPath);
    if (pictures.found[s].empty()) continue;
    paths.push_back(pictures.found[s]);
    slots.push_back(s);
  }
  std::vector<TLoadedPicture> loaded = LoadOrReusePictures(paths, fitWidth, fitHeight, reusable, progress);
  for (size_t i = 0; i < slots.size(); ++i) pictures.loaded[slots[i]] = std::move(loaded[i]);
  return pictures;
}

std::vector<std::string> ApplySession(const TSession& session, const std::string& sessionPath,
                                      TSessionPictures pictures) {
  std::vector<std::string> problems;
  for (int s = 0; s < kSlotCount; ++s) {
    const TSessionSlot& slot = session.slots[s];
    app.flipX[s] = slot.flipX;
    app.flipY[s] = slot.flipY;
    app.rotationIndex[s] = slot.rotationIndex;
    app.corners[s] = slot.corners;
    const std::string& found = pictures.found[s];
    if (slot.path.empty() && slot.relativePath.empty()) {
      EmptySlot(s);
    } else if (found.empty()) {
      KeepMissingPicture(s, slot);
      const std::vector<std::string> lines = MissingPictureLines(app.tabNames[s], slot, sessionPath);
      problems.insert(problems.end(), lines.begin(), lines.end());
    } else if (!PlaceLoadedPicture(s, found, std::move(pictures.loaded[s]))) {
      KeepMissingPicture(s, slot);
      problems.push_back(app.tabNames[s] + ": could not read " + found);
    }
    app.lensTerms[s] = slot.lens;
    app.grabPending[s] = app.images[s] != nullptr;
  }
  app.cornersInitialised = true;
  app.marks.clear();
  for (const TSessionMark& mark : session.marks) {
    app.marks.push_back(std::make_shared<tDrawMark>(mark.x, mark.y, MarkColour(mark.r, mark.g, mark.b)));
  }
  app.pendingMark.reset();
  app.markAlphaIndex = session.markAlphaIndex;
  app.blendAmount = session.blendAmount;
  app.blendView.Reset();
  app.blendView.zoomStep = session.zoomStep;
  app.blendView.topLeft = {session.panX, session.panY};
  app.blendView.PanBy(0, 0, CanvasWidth(), CanvasHeight());  // keeps the view inside the rectangle
  app.perspective = session.perspective;
  app.difference = session.difference;
  app.traces = session.traces;
  app.sessionUnknownMembers = session.unknownMembers;
  // The old work's traces and history are gone with it.
  TracesReplaced();
  ForgetHistory();
  // The pictures and corners of the old work are gone: the Blend view rectifies again on
  // the next visit.
  app.activeTab = 0;
  InvalidateDetailView();
  return problems;
}

bool SaveSessionTo(const std::string& path) {
  if (path == app.sessionPath && app.sessionStamp) {
    const std::optional<TFileStamp> now = FileStampOf(path);
    if (now && *now != *app.sessionStamp) {
      // Writing would throw away what another window saved there: the user decides.
      app.changedOnDiskPath = path;
      return false;
    }
  }
  std::string error;
  std::optional<std::string> text = CurrentSessionText(path, error);
  if (!text || !WriteTextAtomically(path, *text, error)) {
    app.fileError = {"Could not save the session to " + path, Capitalised(error) + "."};
    return false;
  }
  // The work is saved: no recovery file is to offer it back, beside the old name or the new.
  if (!app.sessionPath.empty() && app.sessionPath != path) RemoveRecoveryFile(app.sessionPath);
  HoldSession(path, LockSession(path));
  RemoveRecoveryFile(path);
  app.savedSession = CaptureSession(path);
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
  if (!choice.path.empty()) WriteChosenFile(choice.path, kSessionExtension, [](const std::string& path) { SaveSessionTo(path); });
}

std::string WithSessionExtension(const std::string& path) { return WithExtension(path, kSessionExtension); }

std::string WithExtension(const std::string& path, const char* extension) {
  return PathFromUtf8(path).has_extension() ? path : path + extension;
}

void WriteChosenFile(const std::string& chosen, const char* extension, std::function<void(const std::string&)> write) {
  const std::string path = WithExtension(chosen, extension);
  // The file dialog asked about replacing the name as typed, not the one with the
  // extension added: a file of that name is asked about here.
  std::error_code error;
  if (path != chosen && fs::exists(PathFromUtf8(path), error)) {
    app.replacePromptPath = path;
    app.replaceWrite = std::move(write);
  } else {
    write(path);
  }
}

void OpenSessionWithDialog() {
  const std::string initial =
      app.sessionPath.empty() ? CurrentDir() + "/" : Utf8FromPath(FolderOf(app.sessionPath)) + "/";
  const std::string path = RequestFile("Open session", kSessionFilter, false, initial);
  WriteStdoutLine(path);
  if (!path.empty()) OpenSessionFile(path);
}

std::optional<TSession> ReadSessionFile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadFileText(path, kMaxSessionBytes, text, error)) return std::nullopt;
  return ReadSessionText(text, error);
}

bool OpenSessionFile(const std::string& path) {
  const std::optional<TFileStamp> stamp = FileStampOf(path);
  std::string error;
  const std::optional<TSession> session = ReadSessionFile(path, error);
  if (!session) {
    app.fileError = {"Could not open the session " + path, Capitalised(error) + "."};
    return false;
  }
  // A recovery file whose owner still runs (another window with this session open) is
  // that window's to keep up to date, and neither offered nor removed here.
  const std::shared_ptr<TFileLock> lock = LockSession(path);
  const std::optional<TSession> recovered = lock ? ReadRecoveryFile(path) : std::nullopt;
  if (recovered && !SameWork(*recovered, *session)) {
    // Work a run left unsaved when it was ended: the user chooses before anything changes.
    app.restorePromptPath = path;
    app.restoreSaved = *session;
    app.restoreRecovered = *recovered;
    app.restoreStamp = stamp;
    app.restoreLock = lock;
    const std::optional<TFileStamp> recoveryStamp = FileStampOf(RecoveryPathFor(path));
    app.recoveryOlderThan.clear();
    if (stamp && recoveryStamp && recoveryStamp->written < stamp->written) {
      app.recoveryOlderThan = "They date from " + ClockTimeOf(*recoveryStamp) + ", before the file was saved at " +
                              ClockTimeOf(*stamp) + ".";
    }
    return true;
  }
  if (recovered) {
    std::error_code removeError;
    fs::remove(PathFromUtf8(RecoveryPathFor(path)), removeError);
  }
  OpenRecord(*session, path, std::nullopt, stamp, lock);
  return true;
}

void RequestOpenSession() {
  if (HasUnsavedChanges()) {
    app.unsavedPrompt = TUnsavedPrompt::BeforeOpen;
    app.pendingOpenPath.clear();
  } else {
    OpenSessionWithDialog();
  }
}

void RequestOpenSessionFile(const std::string& path) {
  if (HasUnsavedChanges()) {
    app.unsavedPrompt = TUnsavedPrompt::BeforeOpen;
    app.pendingOpenPath = path;
  } else {
    OpenSessionFile(path);
  }
}

bool IsSessionFile(const std::string& path) {
  const std::string extension = Utf8FromPath(PathFromUtf8(path).extension());
  const bool named = std::equal(extension.begin(), extension.end(), kSessionExtension,
                                kSessionExtension + std::strlen(kSessionExtension),
                                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return named || HoldsSession(path);
}

bool HoldsSession(const std::string& path) {
  // A session names its format before anything else; no picture starts with "{".
  std::string head, error;
  std::error_code status;
  if (!fs::is_regular_file(PathFromUtf8(path), status) || !ReadFileText(path, 255, head, error)) return false;
  const size_t start = head.find_first_not_of(" \t\r\n");
  return start != std::string::npos && head[start] == '{' &&
         head.find("\"" + std::string(kSessionFormatName) + "\"") != std::string::npos;
}

bool HasUnsavedChanges() {
  if (app.sessionPath.empty()) return false;
  return !SameWork(CaptureSession(app.sessionPath), app.savedSession);
}

void RequestClose() {
  if (HasUnsavedChanges()) {
    app.unsavedPrompt = TUnsavedPrompt::BeforeClose;
    return;
  }
  if (!app.sessionPath.empty()) RemoveRecoveryFile(app.sessionPath);
  app.quitRequested = true;
}

void KeepRecoveryFresh() {
  const uint32_t now = timeGetTime();
  if (!app.recoveryClockStarted) {
    app.recoveryClockStarted = true;
    app.nextRecoveryMs = now + kRecoveryIntervalMs;
  }
  if (static_cast<int32_t>(now - app.nextRecoveryMs) < 0) return;
  app.nextRecoveryMs = now + kRecoveryIntervalMs;
  UpdateRecoveryFile();
}

void EndForSystem() {
  if (HasUnsavedChanges()) UpdateRecoveryFile();
  app.quitRequested = true;
}

void HandleFileKeys() {
  // Not behind a dialog, nor while one of these waits for an answer.
  if (InputRule(TInputKind::CtrlKeys) != TInputRule::Acts) return;
  if (KeyChordHit('S', kModCtrl)) SaveSession();
  if (KeyChordHit('S', kModCtrl | kModShift)) SaveSessionAs();
  if (KeyChordHit('O', kModCtrl)) RequestOpenSession();
  if (KeyChordHit('E', kModCtrl)) ExportWithDialog();
}

bool SessionDialogOpen() {
  return app.unsavedPrompt != TUnsavedPrompt::None || !app.restorePromptPath.empty() ||
         !app.replacePromptPath.empty() || !app.fileError.empty() || !app.changedOnDiskPath.empty();
}

void SessionDialogs() {
  if (!app.fileError.empty() && ErrorDialog(app.fileError)) app.fileError.clear();
  if (app.unsavedPrompt != TUnsavedPrompt::None) UnsavedChangesPrompt();
  if (!app.restorePromptPath.empty()) RestorePrompt();
  if (!app.replacePromptPath.empty()) ReplacePrompt();
  if (!app.changedOnDiskPath.empty()) ChangedOnDiskPrompt();
}

void ShowSessionInTitle() {
  const std::string title =
      app.sessionPath.empty() ? std::string(kWindowTitle) : std::string(kWindowTitle) + " - " + FileName(app.sessionPath);
  if (title == app.shownTitle) return;
  app.shownTitle = title;
  SetAppTitle(title);
}
