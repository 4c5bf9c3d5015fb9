#pragma once
// Matching the holes of two photos under a mapping and refining that mapping over them:
// each hole of B, carried onto A by the mapping, pairs with the nearest hole of A of a
// like size; the pairs give a better mapping, and the search narrows until only holes
// that truly coincide are paired.
#include <vector>

#include <opencv2/core.hpp>

#include "align/hole_finder.h"

struct THolePair {
  int a = 0;
  int b = 0;
  double residual = 0;  // pixels of A
};

struct THoleFit {
  bool found = false;
  cv::Matx33d bToA;
  std::vector<THolePair> pairs;
  double median = 0;
  double worst = 0;
};

// Where the projective mapping `h` takes p.
cv::Point2d MapPoint(const cv::Matx33d& h, cv::Point2d p);
// How much `h` enlarges lengths around p: what a hole's size is multiplied by.
double LocalScale(const cv::Matx33d& h, cv::Point2d p);

// Pairs within `tolerance` pixels of A under `bToA`, each hole in at most one pair.
std::vector<THolePair> PairHoles(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b,
                                 const cv::Matx33d& bToA, double tolerance);

// Refines `start`, which may put holes up to `tolerance` pixels of A from their partners.
// Not found when too few holes pair up on the way.
THoleFit RefineOnHoles(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b, const cv::Matx33d& start,
                       double tolerance);

// The residuals of `bToA` over given pairs, with their median and worst.
THoleFit MeasureFit(const std::vector<TFoundHole>& a, const std::vector<TFoundHole>& b, const cv::Matx33d& bToA,
                    std::vector<THolePair> pairs);
