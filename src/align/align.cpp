#include "align/align.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "align/board_outline.h"
#include "align/hole_finder.h"
#include "align/hole_matcher.h"
#include "align/lens_fit.h"
#include "align/mapping_check.h"
#include "align/mapping_error.h"

namespace {

// A first guess from the outlines puts holes within this share of the board's size of
// their partners; a start from the user's handles within twice that.
constexpr double kGuessShare = 0.04;
constexpr double kStartShare = 0.08;
// Two proven ways of lining up are told apart when the runner-up pairs fewer than this
// share of the winner's holes...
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
// Two photos of one board's faces pair far more than this share of their holes under
// the best mapping; chance pairs a few.
constexpr double kUnrelatedShare = 0.2;
// Four holes fit any projective mapping exactly: a face showing no more proves nothing.
constexpr size_t kTooFewToTry = 4;
// Pairing the holes again through the measured lenses settles within this many rounds
// (the second finds the few holes the first lenses still left just out of reach).
constexpr int kPairingRounds = 3;
// Through the lenses, a pair this many times further apart than the median pair, and
// further than the hole's radius, is no hole seen from both faces.
constexpr double kStraySpreads = 6.0;

struct TFace {
  cv::Mat rgb;  // a header on the caller's pixels, 3 channels (RGB) or 4 (RGBA)
  std::vector<TFoundHole> holes;
  std::optional<TBoardOutline> outline;
  TOutlineMiss outlineMiss = TOutlineMiss::None;

  TFaceEvidence Evidence() const { return {holes, rgb.size(), outline}; }
};

cv::Mat Header(const TAlignPicture& picture) {
  return cv::Mat(picture.height, picture.width, picture.channels == 4 ? CV_8UC4 : CV_8UC3,
                 const_cast<uint8_t*>(picture.pixels), size_t(picture.pitch));
}

double Size(const std::array<cv::Point2d, 4>& quad) {
  return std::max(cv::norm(quad[0] - quad[2]), cv::norm(quad[1] - quad[3]));
}

// The same photo loaded as both faces: it lines up with itself perfectly, which proves
// nothing about the board.
bool SamePicture(const TAlignPicture& a, const TAlignPicture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return false;
  const size_t rowBytes = size_t(a.width) * size_t(a.channels);
  for (int y = 0; y < a.height; ++y) {
    if (std::memcmp(a.pixels + size_t(y) * size_t(a.pitch), b.pixels + size_t(y) * size_t(b.pitch), rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

// Drops what looks like a hole but lies off the board: a nut or perforated board on the
// table would otherwise be matched with the other face's holes.
void KeepHolesOnBoard(std::vector<TFoundHole>& holes, const TBoardOutline& outline) {
  const std::vector<cv::Point2f> silhouette(outline.silhouette.begin(), outline.silhouette.end());
  std::vector<cv::Point2f> hull;
  cv::convexHull(silhouette, hull);
  const double margin = kOutlineMarginShare * Size(outline.corners);
  std::erase_if(holes, [&](const TFoundHole& hole) {
    return cv::pointPolygonTest(hull, cv::Point2f(hole.centre), true) < -margin;
  });
}

TFace Survey(const TAlignPicture& picture) {
  TFace face;
  face.rgb = Header(picture);
  face.holes = FindHoles(face.rgb);
  TOutlineSearch search = FindBoardOutline(face.rgb, face.holes);
  face.outline = std::move(search.outline);
  face.outlineMiss = search.miss;
  if (face.outline) KeepHolesOnBoard(face.holes, *face.outline);
  return face;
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
    if (cv::norm(MapPoint(one, corner) - MapPoint(other, corner)) > kSameWayPixels) return false;
  }
  return true;
}

TAlignResult Failure(std::string reason) {
  TAlignResult result;
  result.reason = std::move(reason);
  return result;
}

// A mapping with what it was checked against, and why it is not trusted (empty when it
// is).
struct TCandidate {
  cv::Matx33d bToA;
  TMappingEvidence evidence;
  std::string doubt;
  // Proven only between the pinhole frames of lenses measured from its holes: its own
  // mapping is then no fit to keep as it is.
  bool straightened = false;
};

// The face as a pinhole camera would have seen it: its holes and outline straightened.
TFace Straightened(const TFace& face, const TLens& lens) {
  TFace straight{face.rgb, face.holes, face.outline, face.outlineMiss};
  auto straighten = [&lens](cv::Point2d& p) {
    const TLensPoint pinhole = lens.Undistort({p.x, p.y});
    p = {pinhole.x, pinhole.y};
  };
  for (TFoundHole& hole : straight.holes) straighten(hole.centre);
  if (straight.outline) {
    for (cv::Point2d& corner : straight.outline->corners) straighten(corner);
    for (cv::Point2d& point : straight.outline->silhouette) straighten(point);
  }
  return straight;
}

// A lens leaves holes and outlines apart at the photos' edges that no projective mapping
// brings together. The evidence for such a mapping is gathered again between the photos'
// pinhole frames, with the lenses measured from its holes (Align fits them afresh); none
// when even that does not prove it.
std::optional<TMappingEvidence> ProvenWithLens(const TFace& a, const TFace& b, const TCandidate& candidate) {
  std::vector<TLensPoint> inA, inB;
  for (const THolePair& pair : candidate.evidence.pairs) {
    inA.push_back({a.holes[size_t(pair.a)].centre.x, a.holes[size_t(pair.a)].centre.y});
    inB.push_back({b.holes[size_t(pair.b)].centre.x, b.holes[size_t(pair.b)].centre.y});
  }
  TAlignHomography bToA;
  for (int i = 0; i < 9; ++i) bToA[size_t(i)] = candidate.bToA.val[i];
  const TLensGuess lenses = GuessLenses(inA, inB, bToA, a.rgb.cols, a.rgb.rows, b.rgb.cols, b.rgb.rows);
  const TFace straightA = Straightened(a, lenses.lensA), straightB = Straightened(b, lenses.lensB);
  TMappingEvidence evidence =
      GatherEvidence(straightA.Evidence(), straightB.Evidence(), cv::Matx33d(lenses.bToA.data()));
  if (!Doubt(evidence).empty()) return std::nullopt;
  return evidence;
}

TCandidate Check(const TFace& a, const TFace& b, const cv::Matx33d& bToA) {
  TCandidate candidate{bToA * (1.0 / bToA(2, 2)), GatherEvidence(a.Evidence(), b.Evidence(), bToA), {}};
  candidate.doubt = Doubt(candidate.evidence);
  if (OnlyLensDoubts(candidate.evidence)) {
    if (std::optional<TMappingEvidence> straight = ProvenWithLens(a, b, candidate)) {
      candidate.evidence = std::move(*straight);
      candidate.doubt.clear();
      candidate.straightened = true;
    }
  }
  return candidate;
}

// Where handles go when the outline does not show: the frame of the holes both faces
// share, grown by a margin so that it takes in the board round them.
std::array<cv::Point2d, 4> FrameAroundShared(const TCandidate& candidate, const TFace& a) {
  std::vector<TFoundHole> shared;
  for (const THolePair& pair : candidate.evidence.pairs) shared.push_back(a.holes[pair.a]);
  std::array<cv::Point2d, 4> frame = HoleFrame(shared);
  cv::Point2d middle;
  for (const cv::Point2d& corner : frame) middle += corner * 0.25;
  for (cv::Point2d& corner : frame) corner = middle + (corner - middle) * kFrameGrowth;
  return frame;
}

TAlignResult Success(const TCandidate& candidate, const TFace& a, const TFace& b,
                     const std::optional<std::array<cv::Point2d, 4>>& board) {
  TAlignResult result;
  result.aligned = true;
  for (int i = 0; i < 9; ++i) result.bToA[i] = candidate.bToA.val[i];
  for (const THolePair& pair : candidate.evidence.pairs) {
    result.holes.push_back({{a.holes[pair.a].centre.x, a.holes[pair.a].centre.y},
                            {b.holes[pair.b].centre.x, b.holes[pair.b].centre.y},
                            pair.residual, a.holes[pair.a].majorRadius});
  }
  result.medianResidual = candidate.evidence.median;
  result.worstResidual = candidate.evidence.worst;
  if (board) {
    std::array<TAlignPoint, 4> corners;
    for (int i = 0; i < 4; ++i) corners[i] = {(*board)[i].x, (*board)[i].y};
    result.boardInA = corners;
  }
  return result;
}

std::string OutlineMissing(TOutlineMiss miss) {
  switch (miss) {
    case TOutlineMiss::CutByEdge: return "the board is not wholly in the photo";
    case TOutlineMiss::EveryEdge: return "the board's colour runs to every edge of the photo, so its outline cannot be found";
    case TOutlineMiss::None:
    case TOutlineMiss::TooFewHoles:
    case TOutlineMiss::NoRegion: break;
  }
  return "the board's outline cannot be found";
}

// Why the faces could only be guessed at, for each face whose outline did not show.
std::string NoOutline(const TFace& a, const TFace& b) {
  const std::string advice = "; put the handles roughly on four features and align again";
  if (!a.outline && !b.outline && a.outlineMiss == b.outlineMiss) {
    return "Images A and B: " + OutlineMissing(a.outlineMiss) + advice;
  }
  std::string text;
  for (const TFace* face : {&a, &b}) {
    if (face->outline) continue;
    text += (text.empty() ? "" : "; ") + std::string(face == &a ? "Image A: " : "Image B: ") + OutlineMissing(face->outlineMiss);
  }
  return text + advice;
}

// Whether a refined mapping is better than the start it came from, judged on all the
// holes either puts on holes: never a change for the worse.
bool Better(const TMappingEvidence& refined, const TMappingEvidence& start) {
  const size_t more = refined.pairs.size(), fewer = start.pairs.size();
  return (more >= fewer && refined.median + kImprovementPixels < start.median) ||
         (more > fewer && refined.median <= start.median);
}

// Refining the mapping the handles give; none when the holes do not prove a mapping near
// it, so that the search from scratch gets its turn.
std::optional<TAlignResult> RefineStart(const TFace& faceA, const TFace& faceB, const TAlignStart& start) {
  std::vector<cv::Point2f> from, to;
  for (int k = 0; k < 4; ++k) {
    from.emplace_back(float(start.inB[k].x), float(start.inB[k].y));
    to.emplace_back(float(start.inA[k].x), float(start.inA[k].y));
  }
  const cv::Mat h = cv::getPerspectiveTransform(from, to);
  if (h.empty()) return std::nullopt;
  const TCandidate before = Check(faceA, faceB, cv::Matx33d(h.ptr<double>()));
  std::array<cv::Point2d, 4> quadA;
  for (int k = 0; k < 4; ++k) quadA[k] = cv::Point2d(to[k]);
  const THoleFit fit = RefineOnHoles(faceA.holes, faceB.holes, before.bToA, kStartShare * Size(quadA));
  const std::optional<TCandidate> refined = fit.found ? std::optional(Check(faceA, faceB, fit.bToA)) : std::nullopt;
  const bool startProven = before.doubt.empty() && !before.straightened;
  if (refined && refined->doubt.empty() && (!startProven || Better(refined->evidence, before.evidence))) {
    // Refining keeps the user's own frame.
    return Success(*refined, faceA, faceB, std::nullopt);
  }
  if (startProven) {
    TAlignResult kept = Success(before, faceA, faceB, std::nullopt);
    kept.startKept = true;
    return kept;
  }
  return std::nullopt;
}

std::string TooFewToTry(const TFace& a, const TFace& b) {
  const size_t fewA = a.holes.size(), fewB = b.holes.size();
  const std::string where = std::max(fewA, fewB) <= kTooFewToTry ? "each face" : fewA < fewB ? "Image A" : "Image B";
  return "only " + std::to_string(std::max(fewA, fewB) <= kTooFewToTry ? std::max(fewA, fewB) : std::min(fewA, fewB)) +
         " holes show on " + where + ", which fit any way of lining them up: put the handles by hand";
}

// Why no candidate is trusted: the doubt about the one that paired the most holes, or,
// when even that one paired no more than chance would, that the photos are unrelated;
// but that only when both outlines showed, for without them the ways tried were guesses.
std::string NoneProven(const std::vector<TCandidate>& candidates, const TFace& a, const TFace& b) {
  if (!a.outline || !b.outline) return NoOutline(a, b);
  if (candidates.empty()) {
    return "no way of laying one face on the other puts holes on holes; put the handles roughly on the same four "
           "features of each face and align again";
  }
  const TCandidate& best = candidates.front();
  double bestShare = 0;
  for (const TCandidate& candidate : candidates) bestShare = std::max(bestShare, candidate.evidence.share);
  if (bestShare < kUnrelatedShare && std::min(a.holes.size(), b.holes.size()) >= kHolesThatProve) {
    return "Images A and B do not seem to show two faces of one board: no way of laying one on the other puts "
           "even a fifth of the holes on holes";
  }
  return best.doubt;
}

// The projective mapping between the surveyed faces.
TAlignResult AlignProjective(const TFace& faceA, const TFace& faceB, const std::optional<TAlignStart>& start,
                             const TAlignProgress& progress) {
  auto keepGoing = [&progress](float done) { return !progress || progress(done); };
  for (const TFace* face : {&faceA, &faceB}) {
    if (face->holes.empty()) return Failure(std::string(face == &faceA ? "Image A" : "Image B") + ": no holes found");
  }
  if (std::min(faceA.holes.size(), faceB.holes.size()) <= kTooFewToTry) return Failure(TooFewToTry(faceA, faceB));

  // From the handles: only a refinement, and only if it is better.
  if (start) {
    if (std::optional<TAlignResult> refined = RefineStart(faceA, faceB, *start)) return *refined;
  }

  // From scratch: lay B's board on A's every way, by the outlines where both show and by
  // the frame of the holes, and keep the way the evidence proves.
  std::vector<cv::Matx33d> ways;
  std::array<cv::Point2d, 4> quadA = HoleFrame(faceA.holes), quadB = HoleFrame(faceB.holes);
  if (faceA.outline && faceB.outline) {
    ways = WaysToLayOn(faceA.outline->corners, faceB.outline->corners);
    quadA = faceA.outline->corners;
    quadB = faceB.outline->corners;
  }
  for (const cv::Matx33d& way : WaysToLayOn(HoleFrame(faceA.holes), HoleFrame(faceB.holes))) ways.push_back(way);
  const double tolerance = kGuessShare * Size(quadA);
  // The ways are tried side by side on the processor's cores, each on its own; the
  // candidates keep the ways' order, so the result never depends on which finished first.
  std::vector<std::optional<TCandidate>> tried(ways.size());
  std::mutex reporting;
  size_t finished = 0;
  bool stopped = false;
  cv::parallel_for_(cv::Range(0, int(ways.size())), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      {
        const std::lock_guard<std::mutex> lock(reporting);
        if (stopped) return;
      }
      const THoleFit fit = RefineOnHoles(faceA.holes, faceB.holes, ways[size_t(i)], tolerance);
      if (fit.found) tried[size_t(i)] = Check(faceA, faceB, fit.bToA);
      const std::lock_guard<std::mutex> lock(reporting);
      if (!keepGoing(0.6f + 0.4f * float(++finished) / float(ways.size()))) stopped = true;
    }
  });
  if (stopped) return Failure("stopped");
  std::vector<TCandidate> candidates;
  for (std::optional<TCandidate>& candidate : tried) {
    if (candidate) candidates.push_back(std::move(*candidate));
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& x, const TCandidate& y) {
    return x.evidence.pairs.size() > y.evidence.pairs.size();
  });
  const auto winner = std::find_if(candidates.begin(), candidates.end(), [](const TCandidate& c) { return c.doubt.empty(); });
  if (winner == candidates.end()) return Failure(NoneProven(candidates, faceA, faceB));
  // Every other proven way that pairs nearly as many holes fits as well as the winner.
  std::vector<const TCandidate*> fitting = {&*winner};
  for (auto other = winner + 1; other != candidates.end(); ++other) {
    if (!other->doubt.empty()) continue;
    if (double(other->evidence.pairs.size()) < kClearWinShare * double(winner->evidence.pairs.size())) break;
    const bool seen = std::any_of(fitting.begin(), fitting.end(),
                                  [&](const TCandidate* way) { return SameWay(other->bToA, way->bToA, quadB); });
    if (!seen) fitting.push_back(&*other);
  }
  // Without both outlines the ways tried are only guesses from the holes' spread.
  if (fitting.size() > 1 && (!faceA.outline || !faceB.outline)) return Failure(NoOutline(faceA, faceB));
  if (!keepGoing(1)) return Failure("stopped");
  TAlignResult result = Success(*winner, faceA, faceB,
                                faceA.outline ? std::optional(faceA.outline->corners) : FrameAroundShared(*winner, faceA));
  if (fitting.size() > 1) {
    for (const TCandidate* way : fitting) result.ways.push_back(Success(*way, faceA, faceB, faceA.outline->corners));
  }
  return result;
}

// Whether two pairings pair the same holes.
bool SamePairs(const std::vector<TMatchedHole>& x, const std::vector<TMatchedHole>& y) {
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const TMatchedHole& p, const TMatchedHole& q) {
    return p.inA.x == q.inA.x && p.inA.y == q.inA.y && p.inB.x == q.inB.x && p.inB.y == q.inB.y;
  });
}

// What the lens fit learns of a face: its photo's size and its board's straight sides.
TLensPhoto LensPhoto(const TFace& face) {
  TLensPhoto photo{face.rgb.cols, face.rgb.rows, {}};
  if (!face.outline) return photo;
  for (const std::vector<cv::Point2d>& side : face.outline->straightSides) {
    std::vector<TLensPoint>& points = photo.straightSides.emplace_back();
    for (const cv::Point2d& p : side) points.push_back({p.x, p.y});
  }
  return photo;
}

// Measures the photos' lenses from the holes the projective mapping paired (and the
// board's straight sides, where they show and help). At the
// photos' edges, where a lens bends most, that mapping left holes unpaired or paired with
// a neighbour; so the holes are paired again through the lenses, and the lenses fitted
// again over them all, until the pairing settles: the result then describes every hole
// the faces share. The lenses bring one hole's two centres together to a small part of
// its size, so a pair they leave further apart than the hole's radius (and well beyond
// the other holes) is two different things that only lay near each other.
void CorrectLensAndPairAgain(TAlignResult& result, const TFace& a, const TFace& b) {
  const TLensPhoto photoA = LensPhoto(a), photoB = LensPhoto(b);
  const TLensChoice choice = CorrectLens(result, photoA, photoB);
  if (result.lensA.IsNone() && result.lensB.IsNone()) return;
  for (int round = 0; round < kPairingRounds; ++round) {
    const TFace straightA = Straightened(a, result.lensA), straightB = Straightened(b, result.lensB);
    const TMappingEvidence evidence =
        GatherEvidence(straightA.Evidence(), straightB.Evidence(), cv::Matx33d(result.bToA.data()));
    if (!Doubt(evidence).empty()) return;
    std::vector<TMatchedHole> holes;
    for (const THolePair& pair : evidence.pairs) {
      const TFoundHole &inA = a.holes[size_t(pair.a)], &inB = b.holes[size_t(pair.b)];
      const TAlignPoint mapped = MapBToA(result, {inB.centre.x, inB.centre.y});
      const double residual = std::hypot(mapped.x - inA.centre.x, mapped.y - inA.centre.y);
      if (residual > std::max(inA.majorRadius, kStraySpreads * result.medianResidual)) continue;
      holes.push_back({{inA.centre.x, inA.centre.y}, {inB.centre.x, inB.centre.y}, residual, inA.majorRadius});
    }
    if (holes.size() < kMinSharedHoles || SamePairs(holes, result.holes)) return;
    result.holes = std::move(holes);
    RefitLens(result, photoA, photoB, choice);
  }
}

// The line's figures: the mapping's own error over every shared hole, as it is finally.
void EstimateError(TAlignResult& result, const TFace& a, const TFace& b) {
  const TMappingError error = EstimateMappingError(result, a.rgb.cols, a.rgb.rows, b.rgb.cols, b.rgb.rows);
  result.medianError = error.median;
  result.worstError = error.worst;
}

}  // namespace

TAlignResult Align(const TAlignPicture& a, const TAlignPicture& b, const std::optional<TAlignStart>& start,
                   const TAlignProgress& progress) {
  for (const TAlignPicture* picture : {&a, &b}) {
    if (!picture->pixels || picture->width < 16 || picture->height < 16 ||
        (picture->channels != 3 && picture->channels != 4)) {
      return Failure(std::string(picture == &a ? "Image A" : "Image B") + ": no picture to align");
    }
  }
  if (SamePicture(a, b)) return Failure("Images A and B are the same picture: load the photo of the other face as B");
  if (progress && !progress(0)) return Failure("stopped");
  // The two photos are surveyed side by side.
  auto surveyB = std::async(std::launch::async, [&b] { return Survey(b); });
  const TFace faceA = Survey(a);
  const TFace faceB = surveyB.get();
  if (progress && !progress(0.6f)) return Failure("stopped");
  TAlignResult result = AlignProjective(faceA, faceB, start, progress);
  if (!result.aligned) return result;
  if (result.ways.empty()) {
    CorrectLensAndPairAgain(result, faceA, faceB);
    EstimateError(result, faceA, faceB);
    return result;
  }
  // Each way that fits is measured through its own lenses; the result is the first.
  std::vector<TAlignResult> ways = std::move(result.ways);
  for (TAlignResult& way : ways) {
    CorrectLensAndPairAgain(way, faceA, faceB);
    EstimateError(way, faceA, faceB);
  }
  result = ways.front();
  result.ways = std::move(ways);
  return result;
}

std::string AlignSummary(const TAlignResult& result) {
  char text[200];
  int length = std::snprintf(text, sizeof text, "Aligned on %zu shared holes: %.2f px median, %.2f px worst",
                             result.holes.size(), result.medianError, result.worstError);
  if (!result.lensA.IsNone() || !result.lensB.IsNone()) {
    std::snprintf(text + length, sizeof text - size_t(length), ", lens corrected: k1 %+.3f / %+.3f",
                  result.lensA.Terms().k1, result.lensB.Terms().k1);
  }
  return text;
}
