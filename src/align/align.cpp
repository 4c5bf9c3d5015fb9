#include "align/align.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include <opencv2/imgproc.hpp>

#include "align/board_outline.h"
#include "align/hole_finder.h"
#include "align/hole_matcher.h"

namespace {

// A first guess from the outlines puts holes within this share of the board's size of
// their partners; a start from the user's handles within twice that.
constexpr double kGuessShare = 0.04;
constexpr double kStartShare = 0.08;
// Two ways of lining up are told apart when the runner-up pairs fewer than this share
// of the winner's holes (with few holes, any fewer: four pairs fit any mapping)...
constexpr double kClearWinShare = 0.75;
// ...unless it is the same way (its corners land within this many pixels).
constexpr double kSameWayPixels = 8.0;
// A refinement must beat the start by at least this much to be worth a change.
constexpr double kImprovementPixels = 0.01;
// The frame of the shared holes grown by this factor stands in for a hidden outline.
constexpr double kFrameGrowth = 1.1;
// Holes count as the board's when they lie inside its outline or this share of its size
// beyond (the outline is found on a reduced copy).
constexpr double kOutlineMarginShare = 0.01;

struct TFace {
  cv::Mat rgb;  // a header on the caller's pixels, 3 channels (RGB) or 4 (RGBA)
  std::vector<TFoundHole> holes;
  std::optional<std::array<cv::Point2d, 4>> outline;
};

cv::Mat Header(const TAlignPicture& picture) {
  return cv::Mat(picture.height, picture.width, picture.channels == 4 ? CV_8UC4 : CV_8UC3,
                 const_cast<uint8_t*>(picture.pixels), size_t(picture.pitch));
}

double Size(const std::array<cv::Point2d, 4>& quad) {
  return std::max(cv::norm(quad[0] - quad[2]), cv::norm(quad[1] - quad[3]));
}

// Drops what looks like a hole but lies off the board: a nut or perforated board on the
// table would otherwise be matched with the other face's holes.
void KeepHolesOnBoard(std::vector<TFoundHole>& holes, const std::array<cv::Point2d, 4>& outline) {
  const std::vector<cv::Point2f> quad(outline.begin(), outline.end());
  const double margin = kOutlineMarginShare * Size(outline);
  std::erase_if(holes, [&](const TFoundHole& hole) {
    return cv::pointPolygonTest(quad, cv::Point2f(hole.centre), true) < -margin;
  });
}

TFace Survey(const TAlignPicture& picture) {
  TFace face;
  face.rgb = Header(picture);
  cv::Mat grey;
  cv::cvtColor(face.rgb, grey, picture.channels == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
  face.holes = FindHoles(grey);
  face.outline = FindBoardOutline(face.rgb, face.holes);
  if (face.outline) KeepHolesOnBoard(face.holes, *face.outline);
  return face;
}

cv::Point2d Apply(const cv::Matx33d& h, cv::Point2d p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

// The four corners of the smallest rectangle around a face's holes: a stand-in for the
// outline when the board's edge does not show.
std::array<cv::Point2d, 4> HoleFrame(const std::vector<TFoundHole>& holes) {
  std::vector<cv::Point2f> points;
  for (const TFoundHole& hole : holes) points.emplace_back(hole.centre);
  cv::Point2f corners[4];
  cv::minAreaRect(points).points(corners);
  return {cv::Point2d(corners[0]), cv::Point2d(corners[1]), cv::Point2d(corners[2]), cv::Point2d(corners[3])};
}

// Every way of laying B's four corners on A's: each of B's corners first, either way
// round (the mirrored ones).
std::vector<cv::Matx33d> WaysToLayOn(const std::array<cv::Point2d, 4>& a, const std::array<cv::Point2d, 4>& b) {
  std::vector<cv::Matx33d> ways;
  std::vector<cv::Point2f> to(a.begin(), a.end());
  for (int mirrored = 0; mirrored < 2; ++mirrored) {
    for (int first = 0; first < 4; ++first) {
      std::vector<cv::Point2f> from;
      for (int k = 0; k < 4; ++k) from.emplace_back(b[(first + (mirrored ? 4 - k : k)) % 4]);
      const cv::Mat h = cv::getPerspectiveTransform(from, to);
      if (!h.empty()) ways.emplace_back(h.ptr<double>());
    }
  }
  return ways;
}

bool SameWay(const cv::Matx33d& one, const cv::Matx33d& other, const std::array<cv::Point2d, 4>& cornersInB) {
  for (const cv::Point2d& corner : cornersInB) {
    if (cv::norm(Apply(one, corner) - Apply(other, corner)) > kSameWayPixels) return false;
  }
  return true;
}

TAlignResult Failure(std::string reason) {
  TAlignResult result;
  result.reason = std::move(reason);
  return result;
}

// Where handles go when the outline does not show: the frame of the holes both faces
// share, grown by a margin so that it takes in the board round them.
std::array<cv::Point2d, 4> FrameAroundShared(const THoleFit& fit, const TFace& a) {
  std::vector<TFoundHole> shared;
  for (const THolePair& pair : fit.pairs) shared.push_back(a.holes[pair.a]);
  std::array<cv::Point2d, 4> frame = HoleFrame(shared);
  cv::Point2d middle;
  for (const cv::Point2d& corner : frame) middle += corner * 0.25;
  for (cv::Point2d& corner : frame) corner = middle + (corner - middle) * kFrameGrowth;
  return frame;
}

TAlignResult Success(const THoleFit& fit, const TFace& a, const TFace& b,
                     const std::optional<std::array<cv::Point2d, 4>>& board) {
  TAlignResult result;
  result.aligned = true;
  const cv::Matx33d h = fit.bToA * (1.0 / fit.bToA(2, 2));
  for (int i = 0; i < 9; ++i) result.bToA[i] = h.val[i];
  for (const THolePair& pair : fit.pairs) {
    result.holes.push_back({{a.holes[pair.a].centre.x, a.holes[pair.a].centre.y},
                            {b.holes[pair.b].centre.x, b.holes[pair.b].centre.y},
                            pair.residual});
  }
  result.medianResidual = fit.median;
  result.worstResidual = fit.worst;
  if (board) {
    std::array<TAlignPoint, 4> corners;
    for (int i = 0; i < 4; ++i) corners[i] = {(*board)[i].x, (*board)[i].y};
    result.boardInA = corners;
  }
  return result;
}

std::string TooFewShared(size_t shared) {
  return "the faces share too few holes (" + std::to_string(shared) + "; at least " +
         std::to_string(kMinSharedHoles) + " are needed)";
}

std::string NoOutline(const TFace& a, const TFace& b) {
  const std::string which = !a.outline && !b.outline ? "Images A and B" : !a.outline ? "Image A" : "Image B";
  return which + ": the board is not wholly in the photo; put the handles roughly on four features and align again";
}

}  // namespace

TAlignResult Align(const TAlignPicture& a, const TAlignPicture& b, const std::optional<TAlignStart>& start,
                   const TAlignProgress& progress) {
  auto keepGoing = [&progress](float done) { return !progress || progress(done); };
  for (const TAlignPicture* picture : {&a, &b}) {
    if (!picture->pixels || picture->width < 16 || picture->height < 16 ||
        (picture->channels != 3 && picture->channels != 4)) {
      return Failure(std::string(picture == &a ? "Image A" : "Image B") + ": no picture to align");
    }
  }
  if (!keepGoing(0)) return Failure("stopped");
  // The two photos are surveyed side by side.
  auto surveyB = std::async(std::launch::async, [&b] { return Survey(b); });
  const TFace faceA = Survey(a);
  const TFace faceB = surveyB.get();
  if (!keepGoing(0.6f)) return Failure("stopped");
  for (const TFace* face : {&faceA, &faceB}) {
    if (face->holes.empty()) return Failure(std::string(face == &faceA ? "Image A" : "Image B") + ": no holes found");
  }

  // From the handles: only a refinement, and only if it is better.
  size_t mostShared = 0;
  if (start) {
    std::vector<cv::Point2f> from, to;
    for (int k = 0; k < 4; ++k) {
      from.emplace_back(float(start->inB[k].x), float(start->inB[k].y));
      to.emplace_back(float(start->inA[k].x), float(start->inA[k].y));
    }
    const cv::Mat h = cv::getPerspectiveTransform(from, to);
    if (!h.empty()) {
      const cv::Matx33d startMap(h.ptr<double>());
      std::array<cv::Point2d, 4> quadA;
      for (int k = 0; k < 4; ++k) quadA[k] = cv::Point2d(to[k]);
      const THoleFit fit = RefineOnHoles(faceA.holes, faceB.holes, startMap, kStartShare * Size(quadA));
      mostShared = fit.pairs.size();
      if (fit.found && int(fit.pairs.size()) >= kMinSharedHoles) {
        const THoleFit before = MeasureFit(faceA.holes, faceB.holes, startMap, fit.pairs);
        if (before.median <= fit.median + kImprovementPixels && before.worst <= fit.worst + kImprovementPixels) {
          TAlignResult kept = Success(before, faceA, faceB, std::nullopt);
          kept.startKept = true;
          return kept;
        }
        // Refining keeps the user's own frame.
        return Success(fit, faceA, faceB, std::nullopt);
      }
    }
  }

  // From scratch: lay B's board on A's every way, by the outlines where both show and by
  // the frame of the holes, and keep the way most holes agree with.
  std::vector<cv::Matx33d> ways;
  std::array<cv::Point2d, 4> quadA = HoleFrame(faceA.holes), quadB = HoleFrame(faceB.holes);
  if (faceA.outline && faceB.outline) {
    ways = WaysToLayOn(*faceA.outline, *faceB.outline);
    quadA = *faceA.outline;
    quadB = *faceB.outline;
  }
  for (const cv::Matx33d& way : WaysToLayOn(HoleFrame(faceA.holes), HoleFrame(faceB.holes))) ways.push_back(way);
  const double tolerance = kGuessShare * Size(quadA);
  std::vector<THoleFit> fits;
  for (size_t i = 0; i < ways.size(); ++i) {
    if (!keepGoing(0.6f + 0.4f * float(i) / float(ways.size()))) return Failure("stopped");
    THoleFit fit = RefineOnHoles(faceA.holes, faceB.holes, ways[i], tolerance);
    mostShared = std::max(mostShared, fit.pairs.size());
    if (fit.found) fits.push_back(std::move(fit));
  }
  std::sort(fits.begin(), fits.end(),
            [](const THoleFit& x, const THoleFit& y) { return x.pairs.size() > y.pairs.size(); });
  if (fits.empty()) return Failure(TooFewShared(mostShared));
  const THoleFit& best = fits.front();
  for (size_t i = 1; i < fits.size(); ++i) {
    if (SameWay(fits[i].bToA, best.bToA, quadB)) continue;
    const size_t runnerUp = fits[i].pairs.size(), winner = best.pairs.size();
    const bool fewHoles = winner < size_t(2 * kMinSharedHoles);
    if (fewHoles ? runnerUp >= winner : double(runnerUp) >= kClearWinShare * double(winner)) {
      // Without both outlines the ways tried are only guesses from the holes' spread.
      if (!faceA.outline || !faceB.outline) return Failure(NoOutline(faceA, faceB));
      return Failure("two ways of lining them up fit equally well");
    }
    break;
  }
  if (int(best.pairs.size()) < kMinSharedHoles) return Failure(TooFewShared(best.pairs.size()));
  if (!keepGoing(1)) return Failure("stopped");
  return Success(best, faceA, faceB, faceA.outline ? faceA.outline : FrameAroundShared(best, faceA));
}

std::string AlignSummary(const TAlignResult& result) {
  char text[160];
  std::snprintf(text, sizeof text, "Aligned on %zu shared holes: %.1f px median, %.1f px worst", result.holes.size(),
                result.medianResidual, result.worstResidual);
  return text;
}
