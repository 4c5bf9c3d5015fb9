#pragma once
// Proving a mapping before it is shown. The residuals over the holes a mapping was fitted
// to prove nothing: seven holes of a regular row fit a shifted mapping as well as the
// right one. So a mapping is checked against evidence it was not fitted to: every hole
// found on either face (most must land on a hole of the other) and the board's
// silhouette (B's, carried into A, must lie on A's all round).
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "align/board_outline.h"
#include "align/hole_finder.h"
#include "align/hole_matcher.h"

// What one photo offers as evidence.
struct TFaceEvidence {
  const std::vector<TFoundHole>& holes;
  cv::Size size;
  const std::optional<TBoardOutline>& outline;
};

struct TMappingEvidence {
  // Every hole found on both faces: each hole of B, carried into A, paired with the hole
  // of A nearest to it when B's is also the nearest to A's and they overlap. Nothing is
  // trimmed, so the median and worst describe all the holes the mapping was checked on.
  std::vector<THolePair> pairs;
  double median = 0;
  double worst = 0;
  // The holes of the fewer-holed face that the mapping puts inside the other photo,
  // and the share of them paired.
  size_t comparable = 0;
  double share = 0;
  // The share of B's silhouette, carried into A, that lies on A's (within a few traced
  // pixels); none when either photo does not show the whole board.
  std::optional<double> outlineAgreement;
};

TMappingEvidence GatherEvidence(const TFaceEvidence& a, const TFaceEvidence& b, const cv::Matx33d& bToA);

// Why the evidence does not support the mapping, in one line for the user; empty when it
// does.
std::string Doubt(const TMappingEvidence& evidence);
// Whether the only doubts are those a lens gives a right mapping: the paired holes too
// far apart, B's outline off A's (both most at the photos' edges).
bool OnlyLensDoubts(const TMappingEvidence& evidence);
// The most a mapping may leave the holes apart (median, pixels of A).
constexpr double kMaxMedianResidual = 1.0;

// The fewest shared holes an alignment is trusted on, and the fewest that prove one
// without the outline's agreement (a projective mapping has eight unknowns: a few holes
// more than four always fit some mapping).
constexpr size_t kMinSharedHoles = 6;
constexpr size_t kHolesThatProve = 12;
