#pragma once
// Sessions as the user meets them: "Save" and "Open" (buttons and keys), the first save
// asking where, the "Error" dialog when a file cannot be written or read, "Save changes?"
// before unsaved work is closed or replaced, and the recovery file that keeps unsaved
// work when the run ends without asking. The file format itself is app/session.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/images/image_slots.h"
#include "app/sessions/session.h"
#include "imaging/pixmap_loader.h"

// The program's state as a session to be written at `sessionPath` (picture paths are
// also given relative to its folder).
TSession CaptureSession(const std::string& sessionPath);
// The session in the file at `path`; none, with the reason in `error`, when the file
// cannot be read or holds no session.
std::optional<TSession> ReadSessionFile(const std::string& path, std::string& error);
// A session's pictures as loaded: where each was found ("" when nowhere) and what the
// load gave.
struct TSessionPictures {
  std::array<std::string, kSlotCount> found;
  std::array<TLoadedPicture, kSlotCount> loaded;
};
// Looks for the session's pictures, each at its absolute path or, when nothing is there,
// relative to the session's folder, and loads those found, fitted to fitWidth x fitHeight
// (taking one of `reusable` again where its file has not changed). Touches none of the
// program's state, so it may run on any thread; `progress` is as LoadPicture's, over all
// of them.
TSessionPictures LoadSessionPictures(const TSession& session, const std::string& sessionPath, int fitWidth,
                                     int fitHeight, const std::vector<TReusablePicture>& reusable,
                                     const TLoadProgress& progress = {});
// Sets the program to `session`, read from `sessionPath`, with its pictures: one found
// nowhere, or not readable, leaves its slot empty and gives a line saying so. Everything
// else is restored in any case, and the next visit to the Blend view rectifies anew.
std::vector<std::string> ApplySession(const TSession& session, const std::string& sessionPath,
                                      TSessionPictures pictures);

// Writes the session to `path`, replacing the file whole or not at all. On failure
// the "Error" dialog gives the reason and the file is as it was.
bool SaveSessionTo(const std::string& path);
// To the session's file, asking where the first time.
void SaveSession();
// Always asks where, proposing the session's file or "board.tessarine"; a name chosen
// without an extension gets ".tessarine".
void SaveSessionAs();
// `path`, with ".tessarine" added when its name has no extension.
std::string WithSessionExtension(const std::string& path);
// `path`, with `extension` (".svg") added when its name has none, as a user expects of a
// save dialog.
std::string WithExtension(const std::string& path, const char* extension);
// Writes the file a save dialog chose, through `write`, with `extension` added when the
// name has none; when that names a file the dialog did not ask about, "Replace the
// file?" asks first.
void WriteChosenFile(const std::string& chosen, const char* extension, std::function<void(const std::string&)> write);
// Asks for a session file and opens it.
void OpenSessionWithDialog();
// Opens the session at `path`. A file that cannot be read as a session leaves the
// current work untouched and the "Error" dialog says why. When a recovery file beside
// it holds other work, nothing changes until the user answers "Restore" or "Discard".
// The pictures load on their own thread (app/picture_load.h): a load stopped with
// "Cancel" leaves the current work as it was.
bool OpenSessionFile(const std::string& path);
// "Open" (the buttons, Ctrl+O) and a session arriving from outside (dropped, or given
// on the command line): as OpenSessionWithDialog and OpenSessionFile, but unsaved work
// on screen is first asked about, as closing does.
void RequestOpenSession();
void RequestOpenSessionFile(const std::string& path);
// A name ending in ".tessarine", in any letter case, or a file that holds a session
// whatever its name.
bool IsSessionFile(const std::string& path);
// The file's first bytes are those of a session.
bool HoldsSession(const std::string& path);

// True once a session was saved or opened in this run and its work has changed since;
// zooming and panning the Blend view change no work.
bool HasUnsavedChanges();
// The window's close: ends the run at once, unless there are unsaved changes, which
// are first asked about.
void RequestClose();

// How often unsaved work in a session is written to its recovery file, so a crash or a
// power cut loses at most this much of it.
constexpr uint32_t kRecoveryIntervalMs = 30000;
// Once a frame: every kRecoveryIntervalMs, writes the unsaved work to the hidden file
// beside the session (atomically), or removes that file when there is none. A run that
// never saved or opened a session writes nothing.
void KeepRecoveryFresh();
// The system ends the run (logout, shutdown, a termination signal): nobody would see
// "Save changes?", so unsaved work goes to the recovery file, offered back the next
// time the session is opened, and the run ends.
void EndForSystem();

// Ctrl+S, Ctrl+Shift+S, Ctrl+O and Ctrl+E (export).
void HandleFileKeys();
// One of this unit's dialogs is waiting for an answer.
bool SessionDialogOpen();
// This unit's dialogs, when due: a file's "Error", "Save changes?", the offer to restore
// unsaved work, and the question a save asks when another window changed the file.
void SessionDialogs();
// The window's title names the open session (the plain title while none is open).
void ShowSessionInTitle();
