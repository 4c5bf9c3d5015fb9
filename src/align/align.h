#pragma once
// Lining up the two faces of a board from their photographs. Every drilled hole shows on
// both faces, so the holes found in each photo are matched and the mapping from B's
// photo onto A's is estimated over all the holes they share. No window, no global
// state: the Blend tab and the command line both call Align.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "align/lens_model.h"

// A photo as it is held in memory: rows top-down, `pitch` bytes apart, 3 (RGB) or 4
// (RGBA) bytes per pixel. Not owned.
struct TAlignPicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int channels = 3;
};

// Row-major 3 x 3 projective map acting on (x, y, 1), with [8] = 1.
using TAlignHomography = std::array<double, 9>;

struct TAlignPoint {
  double x = 0;
  double y = 0;
};

// Four points of A's photo and the four points of B's photo that show the same spots:
// where the user's handles already put the faces, for refining.
struct TAlignStart {
  std::array<TAlignPoint, 4> inA;
  std::array<TAlignPoint, 4> inB;
};

// One hole seen on both faces: its centre in each photo and how far the mapping puts
// B's centre from A's, in pixels of A's photo.
struct TMatchedHole {
  TAlignPoint inA;
  TAlignPoint inB;
  double residual = 0;
  // The hole's radius in A's photo (the long half-axis where it is seen at a slant).
  double radiusInA = 0;
};

struct TAlignResult {
  bool aligned = false;
  // Why not, in one line, when not aligned.
  std::string reason;
  // B's photo to A's photo: between the photos' pinhole frames, B's lens undone before
  // and A's applied after (the photos themselves where the lenses are none).
  TAlignHomography bToA{};
  TLens lensA;
  TLens lensB;
  // Every hole found on both faces that the mapping lays on the other's, none trimmed:
  // the median and worst residual describe them all.
  std::vector<TMatchedHole> holes;
  double medianResidual = 0;
  double worstResidual = 0;
  // How far the mapping itself puts B's view of the shared holes from where A shows them,
  // estimated over them all apart from both photos' noise in centring each hole, which
  // the residuals hold in full (mapping_error.h): the figures the result's line gives.
  double medianError = 0;
  double worstError = 0;
  // Where A's handles belong when the alignment was made from scratch: the board's
  // corners in A's photo where its outline shows (the four sides fitted to a rounded
  // or notched one), else a frame round the shared holes. None when refining, which
  // keeps the user's handles on A.
  std::optional<std::array<TAlignPoint, 4>> boardInA;
  // Refining from a start that the holes could not better: the start's own residuals
  // (the start is already as good as it gets).
  bool startKept = false;
  // A board that looks the same turned or mirrored (a grid of holes, mounting holes on a
  // rectangle) fits several ways equally well, and only the user's eye can tell them
  // apart: then every way that fits, best first, the first being this result itself
  // (their own `ways` empty). Empty when one way wins clearly.
  std::vector<TAlignResult> ways;
};

// Reports progress from 0 to 1; returns false to stop the work (the result then says
// so). May be empty. Called from any of the work's threads, never from two at once.
using TAlignProgress = std::function<bool(float)>;

// Finds the mapping from B's photo onto A's. With `start` it refines the mapping the
// handles give, and never returns one that fits the shared holes worse; without it (or
// when the start matches too few holes) it finds the board in both photos and tries
// every way of laying one on the other: mirrored or not, turned by any angle.
TAlignResult Align(const TAlignPicture& a, const TAlignPicture& b, const std::optional<TAlignStart>& start,
                   const TAlignProgress& progress = {});

// Where the alignment puts a point of B's photo in A's photo, lenses included.
TAlignPoint MapBToA(const TAlignResult& result, TAlignPoint inB);

// The one-line account of a successful alignment, for the Blend band and the terminal:
// "Aligned on 143 shared holes: 0.04 px median, 0.12 px worst" (the mapping's error over
// them), and where a lens was measured ", lens corrected: k1 -0.031 / +0.028" (A's / B's).
std::string AlignSummary(const TAlignResult& result);
