#pragma once
// What a user traced on the lined-up faces: tracks, vias and pads.
//
// Positions are in the rectangle's frame (the destination of the blend, where both faces
// coincide): a point there is the same physical place on the top face (A) and on the
// bottom face (B), seen from the top, since B's photo is flipped and stretched onto A's.
// So traces stay on the board at any zoom and after a re-alignment, and B's copper needs
// no mirroring to be drawn or exported. Sizes (widths, drills, pads) are in millimetres,
// as a user reads them off a board; the board's size in mm, once known, ties the two.
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct TTracePoint {
  double x = 0;
  double y = 0;
  bool operator==(const TTracePoint&) const = default;
};

enum class TFace { A, B };  // A is the top face, B the bottom

struct TTraceTrack {
  TFace face = TFace::A;
  double widthMm = 0.25;
  std::vector<TTracePoint> points;  // a polyline, at least two points once finished
  std::string netName;  // a name the user gave the net through this item, or empty
  bool operator==(const TTraceTrack&) const = default;
};

struct TTraceVia {
  TTracePoint at;
  double drillMm = 0.3;
  double diameterMm = 0.6;
  std::string netName;
  bool operator==(const TTraceVia&) const = default;
};

// A pad on one face (surface mount), or through both with a drill.
struct TTracePad {
  enum class TSide { A, B, Through };
  TTracePoint at;
  TSide side = TSide::A;
  double widthMm = 1.0;
  double heightMm = 1.0;
  double drillMm = 0;  // through-hole pads only
  std::string pin;  // "U3.7": the reference, a dot and the pin; may be empty
  std::string netName;
  bool operator==(const TTracePad&) const = default;
};

struct TBoardSizeMm {
  double width = 0;
  double height = 0;
  bool operator==(const TBoardSizeMm&) const = default;
};

struct TTraces {
  std::vector<TTraceTrack> tracks;
  std::vector<TTraceVia> vias;
  std::vector<TTracePad> pads;
  std::optional<TBoardSizeMm> boardSize;
  bool operator==(const TTraces&) const = default;
  bool Empty() const { return tracks.empty() && vias.empty() && pads.empty() && !boardSize; }
};

// Any one item; its alternatives are in the order of TItemRef's kinds.
using TTraceItem = std::variant<TTraceTrack, TTraceVia, TTracePad>;

// Any item, by kind and index into its list.
struct TItemRef {
  enum class TKind { Track, Via, Pad };
  TKind kind = TKind::Track;
  int index = 0;
  bool operator==(const TItemRef&) const = default;
};

// A pin name split at its last dot ("U3.7" is reference "U3", pin "7"); a name without a
// dot is a reference with an empty pin.
struct TPinName {
  std::string reference;
  std::string pin;
};
TPinName SplitPinName(const std::string& pin);

// The conversion between the rectangle's frame (frameWidth x frameHeight pixels, the
// board's outline) and millimetres on the board, top view, origin at the top-left corner.
struct TBoardScale {
  double mmPerPixelX = 0;
  double mmPerPixelY = 0;
  TTracePoint ToMm(TTracePoint p) const { return {p.x * mmPerPixelX, p.y * mmPerPixelY}; }
  // A length in mm as pixels of the frame: the mean of the two axes, which differ only
  // as much as the rectangle's aspect differs from the board's.
  double PixelsFromMm(double mm) const { return 2 * mm / (mmPerPixelX + mmPerPixelY); }
};
// Until the user gives the board's size, a nominal 10 pixels per mm, so items are drawn
// and joined at a sensible size.
TBoardScale BoardScale(const TTraces& traces, double frameWidth, double frameHeight);
