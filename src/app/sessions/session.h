#pragma once
// The session file: everything the user set up, written as JSON so that an afternoon's
// alignment and tracing survives closing the window. This unit is the format alone, a
// plain record and its text both ways; app/session_actions applies it to the program.
//
// Reading is strict: a file that is not JSON, is cut short, names another format or a
// newer version, has a value of the wrong type or out of range, or is too big to be a
// session gives a reason and no record, so the caller keeps its current work.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align/lens_model.h"
#include "tracing/traces.h"

constexpr const char* kSessionFormatName = "tessarine-session";
constexpr int kSessionVersion = 1;
constexpr const char* kSessionExtension = ".tessarine";

// Limits that keep a hostile file from costing unbounded memory or time; a real session
// is a few kilobytes and holds dozens of marks.
constexpr size_t kMaxSessionBytes = 64u << 20;
constexpr size_t kMaxSessionMarks = 100000;

struct TSessionSlot {
  // The picture's absolute path and its path relative to the session file's folder
  // ("/"-separated); either may be empty (no picture, or no relative way there).
  std::string path;
  std::string relativePath;
  int flipX = 0;
  int flipY = 0;
  int rotationIndex = 0;
  std::array<float, 8> corners{};  // window pixels, x0, y0 .. x3, y3
  // The picture's lens; written only when it has one, so a session without lenses reads
  // and writes exactly as before.
  TLensTerms lens{};

  bool operator==(const TSessionSlot&) const = default;
};

struct TSessionMark {
  float x = 0;  // window pixels at 1x, as the marks are kept
  float y = 0;
  int r = 0;
  int g = 0;
  int b = 0;

  bool operator==(const TSessionMark&) const = default;
};

struct TSession {
  std::array<TSessionSlot, 2> slots;
  std::vector<TSessionMark> marks;
  int markAlphaIndex = 0;  // 0..3: opacity 1, 0.75, 0.5, 0.25
  float blendAmount = 0;
  int zoomStep = 0;
  double panX = 0;  // the rectangle-frame point at the canvas's top-left corner
  double panY = 0;
  int perspective = 0;
  int difference = 0;
  // The traced board, in the rectangle's frame; written only when there is something
  // traced, so a session without traces reads and writes exactly as before.
  TTraces traces;
  // Members of the file this build does not know (written by a newer one), as a JSON
  // object's text ("" when none): written back as they came, so saving loses nothing.
  std::string unknownMembers;

  bool operator==(const TSession&) const = default;
};

// The file's text. Fails (nullopt, reason in `error`) only for a path that is not
// UTF-8, which JSON cannot carry.
std::optional<std::string> WriteSessionText(const TSession& session, std::string& error);
// The record in `text`, or nullopt with a reason a user can act on in `error`.
std::optional<TSession> ReadSessionText(std::string_view text, std::string& error);
