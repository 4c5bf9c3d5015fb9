#pragma once
// Sample photo pair: a made-up two-layer circuit board, "photographed" face by face with
// a known pinhole camera, so that the corner handles and the Blend view can be checked
// against exact truth.
//
// Board coordinates are millimetres, x right, y down, origin at the board's top-left
// corner as seen from the top face. Photo coordinates are pixels with pixel (i, j)'s
// centre at (i, j), so a photo spans [-0.5, width - 0.5] x [-0.5, height - 0.5].
//
// The bottom face is photographed from below, so its photo is mirrored the way a camera
// sees it: board x runs roughly right to left there.
//
// Everything is a pure function of the options: the same options give the same bytes on
// any standard library (the random numbers are converted by hand from std::mt19937).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class TBoardShape { Rectangle, RoundedCorners, Notched };

struct TSampleOptions {
  uint32_t seed = 1;
  // Rotation of each camera about an axis lying in the board plane; 0 looks straight on.
  double tiltDegrees = 10;
  int photoWidth = 4000;
  int photoHeight = 3000;
  // Resolution of the face artwork that the cameras photograph.
  double boardPixelsPerMm = 40;

  // Harder pairs, for checking how the faces are lined up automatically (the defaults
  // give the classic pair):
  // the bottom camera turned further about its optical axis, and its photo's size
  // relative to the top one's;
  double bottomTurnDegrees = 0;
  double bottomScale = 1;
  // the share of the frame the board fills (0: a hand-held 62 to 72%), and how far off
  // centre the bottom camera aims, as a share of its photo (the board may leave it);
  double fill = 0;
  double bottomShift = 0;
  // the share of the top face's holes that components hide;
  double hiddenShare = 0;
  // vias under solder mask on both faces, which shows them only faintly;
  bool tentedVias = false;
  // a board with no holes but its four mounting holes, symmetric every way;
  bool mountingHolesOnly = false;
  int jpegQuality = 92;
  // the board's outline: corners rounded, or a notch cut into its top edge;
  TBoardShape shape = TBoardShape::Rectangle;
  // nuts, screws, a strip of perforated board and more strewn on the table;
  bool clutter = false;
  // each photo's lens (top, bottom): barrel (k1 < 0) or pincushion (k1 > 0) distortion,
  // and its second term, as a share of the half diagonal at the photo's corner;
  std::array<double, 2> lensK1{};
  std::array<double, 2> lensK2{};
  // both faces scanned flat instead of photographed, at this many dots per inch (0:
  // photographed): no perspective, the same scale, the bottom face mirrored, written as
  // TIFF; the photo size, tilt, turn, scale, fill, shift and lens do not apply.
  int scanDotsPerInch = 0;
  // A real board instead of a made-up one: the folder of its layer pictures (see
  // layer_board.h); the seed then picks only the cameras, light and noise, and the hidden
  // holes, tented vias, mounting holes only and outline options do not apply.
  std::string layersFolder{};
  // The lens's blur in photo pixels (a Gaussian's standard deviation, 0.3 to 4).
  double blurSigma = 0.7;
  // The light's fall across each photo from its centre to its edge, in a random direction
  // (0: a gentle slope of up to 8% each way, as always).
  double lightSlope = 0;
  // A soft shadow over part of the board in each photo.
  bool shadow = false;
  // The bottom photo mirrored back, as a user's picture editor leaves it: board x runs
  // left to right in it as in the top photo.
  bool bottomUnmirrored = false;
};

struct TSamplePhoto {
  int width = 0;
  int height = 0;
  // Rows top-down, 3 bytes (R, G, B) per pixel.
  std::vector<uint8_t> rgb;
  // Row-major homography: board mm (x, y, 1) -> photo pixel centres, with [8] = 1.
  std::array<double, 9> boardToPhoto{};
  // The board's corners (0, 0), (W, 0), (W, H), (0, H) in photo pixels: board top-left,
  // top-right, bottom-right, bottom-left, the same physical corners in both photos
  // (with rounded corners, where the straight edges would meet).
  std::array<std::array<double, 2>, 4> corners{};
  // The lens's distortion: a board point lands at lens.Distort(boardToPhoto (x, y)).
  double lensK1 = 0;
  double lensK2 = 0;
  std::array<double, 2> lensCentre{};
  double lensRadius = 1;
};

struct TSampleDrill {
  double x = 0;
  double y = 0;
  double diameter = 0;
};

struct TSamplePair {
  double boardWidthMm = 0;
  double boardHeightMm = 0;
  // Every hole through the board, in board millimetres.
  std::vector<TSampleDrill> drills;
  TSamplePhoto top;
  TSamplePhoto bottom;
};

// Throws std::invalid_argument for options out of their ranges: a photo smaller than
// 16 x 16, a tilt of 60 degrees or more either way, an artwork resolution outside
// (0, 200] pixels per mm, and so on.
TSamplePair MakeSamplePair(const TSampleOptions& options);

// Writes board-top.jpg, board-bottom.jpg (JPEG at the options' quality; for a scan
// board-top.tif and board-bottom.tif) and board.json (the truth: seed, tilt, board size,
// mounting holes, every drill and, per photo, file, size, corners, homography and the
// lens's distortion) into folder, creating it if missing. On failure returns false and sets
// error to a message naming the file.
bool WriteSamplePair(const TSamplePair& pair, const TSampleOptions& options, const std::string& folder,
                     std::string& error);
