#pragma once
// Sessions as the user meets them: "Save" and "Open" (buttons and keys), the first save
// asking where, the "Error" dialog when a file cannot be written or read, and
// "Save changes?" when the window is closed with unsaved work. The file format itself
// is app/session.
#include <string>
#include <vector>

#include "app/session.h"

// The program's state as a session to be written at `sessionPath` (picture paths are
// also given relative to its folder).
TSession CaptureSession(const std::string& sessionPath);
// Sets the program to `session`, read from `sessionPath`: each picture is loaded again
// from its absolute path or, when nothing is there, relative to the session's folder;
// a picture found in neither place, or not readable, leaves its slot empty and gives a
// line saying so. Everything else is restored in any case, and the next visit to the
// Blend view rectifies anew.
std::vector<std::string> ApplySession(const TSession& session, const std::string& sessionPath);

// Writes the session to `path`, replacing the file whole or not at all. On failure
// the "Error" dialog gives the reason and the file is as it was.
bool SaveSessionTo(const std::string& path);
// To the session's file, asking where the first time.
void SaveSession();
// Always asks where, proposing the session's file or "board.tessarine".
void SaveSessionAs();
// Asks for a session file and opens it.
void OpenSessionWithDialog();
// Opens the session at `path`. A file that cannot be read as a session leaves the
// current work untouched and the "Error" dialog says why.
bool OpenSessionFile(const std::string& path);
// A name ending in ".tessarine", in any letter case.
bool IsSessionFile(const std::string& path);

// True once a session was saved or opened in this run and has changed since.
bool HasUnsavedChanges();
// The window's close: ends the run at once, unless there are unsaved changes, which
// are first asked about.
void RequestClose();
// Ctrl+S, Ctrl+Shift+S, Ctrl+O and Ctrl+E (export).
void HandleFileKeys();
// This unit's dialogs, when due: a file's "Error" and "Save changes?".
void SessionDialogs();
