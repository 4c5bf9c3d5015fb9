#pragma once
// The board's artwork as shapes in board millimetres (x right, y down, origin at the
// top face's top-left corner), made up from a seed: what each face shows, before any
// camera. Drilled holes go through the board, so both faces share them; everything else
// belongs to one face.
#include <array>
#include <cstdint>
#include <vector>

struct TPoint {
  double x = 0;
  double y = 0;
};

struct TRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// Copper under solder mask: a polyline drawn with round ends and joints.
struct TTrack {
  std::vector<TPoint> points;
  double width = 0;
};

// Exposed copper for soldering: a rectangle, or a circle of diameter `area` width.
struct TPad {
  TRect area;
  bool round = false;
};

// A plated hole: a copper ring around a hole through the board.
struct TDrill {
  TPoint centre;
  double holeDiameter = 0;
  double ringDiameter = 0;
};

// White ink: strokes with round ends, and filled rectangles (the font's dots, pin-1 marks).
struct TSilkLine {
  TPoint from;
  TPoint to;
};

struct TFaceLayout {
  // Copper fill under the mask, kept clear of this face's other copper.
  std::vector<TRect> pours;
  std::vector<TTrack> tracks;
  std::vector<TPad> pads;
  std::vector<TSilkLine> silkLines;
  std::vector<TRect> silkDots;
  // Component bodies standing on the face, which hide whatever lies beneath.
  std::vector<TRect> bodies;
};

enum TFaceIndex { kTopFace = 0, kBottomFace = 1 };

constexpr double kBoardWidthMm = 100;
constexpr double kBoardHeightMm = 60;
constexpr double kSilkLineWidthMm = 0.15;
constexpr double kMountingInsetMm = 4;
constexpr double kMountingHoleMm = 3.2;
constexpr double kMountingRingMm = 6;

// Any outline, as a picture over the board's rectangle: pixel (i, j) covers board
// millimetres [i, i + 1) / pixelsPerMm by [j, j + 1) / pixelsPerMm, non-zero on the board.
struct TBoardMask {
  int width = 0;
  int height = 0;
  double pixelsPerMm = 1;
  std::vector<uint8_t> inside;
  // Each pixel's distance from the board in millimetres (0 on it).
  std::vector<float> distanceMm;

  bool Covers(double x, double y) const;
};

// Where the board's edge is not a plain rectangle: its corners rounded to a radius,
// a notch cut into its top edge (none when the notch is empty), or a real board's outline
// (unused while empty).
struct TBoardEdge {
  double cornerRadiusMm = 0;
  TRect notch;
  TBoardMask mask;
};

struct TBoardLayout {
  double widthMm = kBoardWidthMm;
  double heightMm = kBoardHeightMm;
  TBoardEdge edge;
  std::array<TFaceLayout, 2> faces;
  // Vias, through-hole pins and the mounting holes.
  std::vector<TDrill> drills;
  // Centres of the four mounting holes: near the top-left, top-right, bottom-right and
  // bottom-left corners.
  std::array<TPoint, 4> mountingHoles;
};

TBoardLayout MakeBoardLayout(uint32_t seed);

// Whether board millimetre (x, y) lies on the board, inside its edge.
bool OnBoard(const TBoardLayout& layout, double x, double y);

// How far board millimetre (x, y) lies from the board: from its rectangle, or from a
// real board's outline (beyond the rectangle, through its nearest point).
double DistanceOffBoard(const TBoardLayout& layout, double x, double y);
