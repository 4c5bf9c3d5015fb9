#include "app/alignment/align_action.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include "app/app_state.h"
#include "app/history/history.h"
#include "app/images/corners.h"
#include "app/blend_view/detail_view.h"
#include "app/input_focus.h"
#include "platform/draw.h"
#include "platform/input.h"

struct TAlignJob {
  // What the run was made from: its result applies to these pictures and handles only.
  std::array<std::shared_ptr<TMipPyramid>, kSlotCount> pictures;
  TAlignmentSnapshot madeFrom;
  std::optional<TAlignStart> start;
  std::atomic<float> progress{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  TAlignResult result;  // read once done
  std::thread thread;

  ~TAlignJob() {
    cancel = true;
    if (thread.joinable()) thread.join();
  }
};

// Align pressed again shows the next of these, and after the last the first again. They
// are kept while the handles are those one of them set or those the run started from, so
// stepping through the ways shown with Ctrl+Z and Ctrl+Y keeps them.
struct TAlignWays {
  std::vector<TAlignResult> ways;
  std::array<std::shared_ptr<TMipPyramid>, kSlotCount> pictures;
  TAlignmentSnapshot madeFrom;
  // The handles each way set when it was shown; none for a way not shown yet, or whose
  // handles did not fit the canvases.
  std::vector<std::optional<TAlignmentSnapshot>> setBy;
  // The way the last press asked for and the handles it left: a way that did not fit
  // leaves those of the way before, and the next press passes over it.
  size_t pressed = 0;
  TAlignmentSnapshot afterPress;
};

namespace {

// Residuals, in pixels of A's photo, up to which a shown hole is green, then yellow;
// beyond, red.
constexpr double kGoodResidual = 0.3;
constexpr double kFairResidual = 1.0;
// A shown hole's line is this many screen pixels per pixel of residual, so that a
// tenth of a pixel still shows which way the faces disagree.
constexpr double kLinePerResidual = 20;
// A ring goes round its hole with this many screen pixels to spare, and is never smaller
// than kHoleMarkSize, so that it shows at every zoom.
constexpr float kHoleMarkSize = 9;
constexpr double kHoleMarkClearance = 3;
constexpr int kHoleMarkSides = 16;
constexpr int kEscapeKey = 27;

TAlignPicture PictureOf(const TMipPyramid& pyramid) {
  const TPixmap& base = pyramid.Base();
  return {base.pixels.data(), base.width, base.height, base.pitch, BytesPerPixel(base.format)};
}

TSlotGeometry CurrentGeometry(int slot) {
  const TPixmap& base = app.fullPictures[slot]->Base();
  return {{app.flipX[slot], app.flipY[slot], app.rotationIndex[slot]}, base.width, base.height, app.corners[slot],
          app.lensTerms[slot]};
}

TAlignmentSnapshot CaptureAlignment() {
  return {app.flipX,       app.flipY,
          app.rotationIndex, app.corners,
          app.perspective, app.blendView.zoomStep,
          app.blendView.topLeft, app.lensTerms};
}

// The pictures are grabbed and the blend made afresh, as when the user comes back from
// an image tab.
void ShowChangedHandles() {
  app.grabPending = {true, true};
  app.reblendPending = true;
  InvalidateDetailView();
}

void RestoreAlignment(const TAlignmentSnapshot& state) {
  app.flipX = state.flipX;
  app.flipY = state.flipY;
  app.rotationIndex = state.rotationIndex;
  app.corners = state.corners;
  app.lensTerms = state.lens;
  app.perspective = state.perspective;
  app.blendView.zoomStep = state.zoomStep;
  app.blendView.topLeft = state.topLeft;
  ShowChangedHandles();
}

std::vector<TShownHole> HolesInRectangle(const TAlignResult& result, const TSlotGeometry& a) {
  std::vector<TShownHole> shown;
  for (const TMatchedHole& hole : result.holes) {
    const TAlignPoint mapped = MapBToA(result, hole.inB);
    const TVec2 partner{mapped.x, mapped.y};
    const auto at = PictureToRectangle(a, {hole.inA.x, hole.inA.y}, CanvasWidth(), CanvasHeight());
    const auto towards = PictureToRectangle(a, partner, CanvasWidth(), CanvasHeight());
    if (!at || !towards) continue;
    const auto rim = PictureToRectangle(a, {hole.inA.x + hole.radiusInA, hole.inA.y}, CanvasWidth(), CanvasHeight());
    const double length = std::hypot(towards->x - at->x, towards->y - at->y);
    const TVec2 direction = length > 0 ? TVec2{(towards->x - at->x) / length, (towards->y - at->y) / length} : TVec2{};
    const double radius = rim ? std::hypot(rim->x - at->x, rim->y - at->y) : 0;
    shown.push_back({*at, direction, hole.residual, radius});
  }
  return shown;
}

// The band's line, for the pictures and handles shown now: it goes once they change.
void SetAlignStatus(std::string text) {
  app.alignStatus = std::move(text);
  app.alignStatusPictures = app.fullPictures;
  app.alignStatusHandles = CaptureAlignment();
}

// Which of the kept ways the handles show now (the number of ways for the handles the run
// started from, all its ways undone); none when they show something else. The ways fit
// the pictures they were found on, so a load, an opened session, a replaced picture or a
// handle moved leaves them nothing to follow.
std::optional<size_t> KeptWayShown() {
  if (!app.alignWays || app.alignWays->pictures != app.fullPictures) return std::nullopt;
  const TAlignWays& kept = *app.alignWays;
  const TAlignmentSnapshot now = CaptureAlignment();
  if (now.SameHandles(kept.afterPress)) return kept.pressed;
  for (size_t way = 0; way < kept.ways.size(); ++way) {
    if (kept.setBy[way] && now.SameHandles(*kept.setBy[way])) return way;
  }
  if (now.SameHandles(kept.madeFrom)) return kept.ways.size();
  return std::nullopt;
}

bool WaysStillApply() { return KeptWayShown().has_value(); }

// The band's line and the rings describe the pictures and handles they were made for;
// once a picture is replaced or a handle moves, they describe nothing shown.
void ForgetStaleAlignment() {
  if (!WaysStillApply()) app.alignWays.reset();
  if (app.alignStatus.empty() && app.alignedHoles.empty()) return;
  if (app.alignStatusPictures == app.fullPictures && CaptureAlignment().SameHandles(app.alignStatusHandles)) return;
  app.alignStatus.clear();
  app.alignedHoles.clear();
}

std::string Pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Short enough for the band: the holes' figures are alike for every way.
std::string WayLine(size_t shown, size_t count) {
  return "Way " + std::to_string(shown + 1) + " of " + std::to_string(count) +
         " that fit: check by eye, Align for the next";
}

// Sets B's orientation, both slots' handles and the lenses to one way of lining the
// faces up, as one step of the history; false, saying why in the band, when its handles
// cannot all lie in the canvases.
bool ApplyWay(const TAlignResult& way, const std::string& status) {
  std::string reason;
  const auto placement = PlaceResult(way, CurrentGeometry(0), CurrentGeometry(1), reason);
  if (!placement) {
    SetAlignStatus("Not aligned: " + reason);
    return false;
  }
  const TAlignmentSnapshot before = CaptureAlignment();
  app.flipX[1] = placement->orientationB.flipX;
  app.flipY[1] = placement->orientationB.flipY;
  app.rotationIndex[1] = placement->orientationB.rotationIndex;
  app.corners = {placement->cornersA, placement->cornersB};
  app.lensTerms = {way.lensA.Terms(), way.lensB.Terms()};
  app.perspective = 1;
  app.blendView.Reset();
  app.alignedState = CaptureAlignment();
  app.alignedHoles = HolesInRectangle(way, CurrentGeometry(0));
  SetAlignStatus(status);
  ShowChangedHandles();
  RecordAlignment(std::make_shared<const TAlignmentStep>(TAlignmentStep{before, app.alignedState, app.alignedHoles, app.alignStatus}));
  return true;
}

bool ShowKeptWay(TAlignWays& kept, size_t way) {
  kept.pressed = way;
  const bool shown = ApplyWay(kept.ways[way], WayLine(way, kept.ways.size()));
  if (shown) kept.setBy[way] = CaptureAlignment();
  kept.afterPress = CaptureAlignment();
  return shown;
}

// Align pressed again on a board that fits several ways: the way after the one shown,
// from those kept (the first after the last, or after the handles the run started from).
bool ShowNextWay() {
  const std::optional<size_t> shown = KeptWayShown();
  if (!shown) return false;
  TAlignWays& kept = *app.alignWays;
  ShowKeptWay(kept, *shown + 1 < kept.ways.size() ? *shown + 1 : 0);
  return true;
}

}  // namespace

std::optional<TAlignPlacement> PlaceResult(const TAlignResult& result, TSlotGeometry a, TSlotGeometry b,
                                           std::string& reason) {
  // The handles are placed for the lenses the alignment measured.
  a.lens = result.lensA.Terms();
  b.lens = result.lensB.Terms();
  std::optional<std::array<TVec2, 4>> board;
  if (result.boardInA) {
    board.emplace();
    for (int k = 0; k < 4; ++k) (*board)[k] = {(*result.boardInA)[k].x, (*result.boardInA)[k].y};
  }
  auto placement = PlaceAlignment(result.bToA, board, a, b, CanvasWidth(), CanvasHeight());
  if (!placement) {
    reason = "no four handles frame the board inside both pictures; put the handles roughly on four features and "
             "align again";
  }
  return placement;
}

std::optional<TAlignStart> StartFromHandles() {
  EnsureDefaultCorners();
  // Handles the user has moved are a start to refine; the defaults say nothing.
  if (app.corners[0] == DefaultCorners() && app.corners[1] == DefaultCorners()) return std::nullopt;
  const auto inA = HandlesInPicture(CurrentGeometry(0), CanvasWidth(), CanvasHeight());
  const auto inB = HandlesInPicture(CurrentGeometry(1), CanvasWidth(), CanvasHeight());
  TAlignStart start;
  for (int k = 0; k < 4; ++k) {
    start.inA[k] = {inA[k].x, inA[k].y};
    start.inB[k] = {inB[k].x, inB[k].y};
  }
  return start;
}

TAlignResult AlignLoadedPictures() {
  return Align(PictureOf(*app.fullPictures[0]), PictureOf(*app.fullPictures[1]), StartFromHandles());
}

void StartAlignment() {
  if (app.alignJob || !app.fullPictures[0] || !app.fullPictures[1] || ShowNextWay()) return;
  auto job = std::make_shared<TAlignJob>();
  job->pictures = app.fullPictures;
  job->start = StartFromHandles();
  job->madeFrom = CaptureAlignment();
  app.alignStatus.clear();
  app.alignedHoles.clear();
  TAlignJob* running = job.get();
  job->thread = std::thread([running] {
    running->result = Align(PictureOf(*running->pictures[0]), PictureOf(*running->pictures[1]), running->start,
                            [running](float done) {
                              running->progress = done;
                              return !running->cancel;
                            });
    running->done = true;
  });
  app.alignJob = std::move(job);
}

bool AlignmentRunning() { return app.alignJob != nullptr; }

bool AlignmentStopping() { return app.alignJob && app.alignJob->cancel; }

float AlignmentProgress() { return app.alignJob ? app.alignJob->progress.load() : 0.0f; }

void FinishAlignment() {
  ForgetStaleAlignment();
  if (!app.alignJob) return;
  // Escape before the result is looked at: a run cancelled in the frame it ends
  // changes nothing either.
  if (ViewKeysActive() && KeyHit(kEscapeKey) > 0) StopAlignment();
  if (!app.alignJob->done) return;
  const std::shared_ptr<TAlignJob> job = std::move(app.alignJob);
  job->thread.join();
  // A load, an opened session or a handle moved meanwhile: the result fits what was
  // shown then, not what is shown now.
  if (job->cancel) {
    SetAlignStatus("Alignment cancelled");
  } else if (job->pictures != app.fullPictures) {
    SetAlignStatus("Not aligned: a picture changed meanwhile; press Align again");
  } else if (!CaptureAlignment().SameHandles(job->madeFrom)) {
    SetAlignStatus("Not aligned: the handles moved meanwhile; press Align again");
  } else {
    ApplyAlignmentResult(job->result);
  }
}

bool ApplyAlignmentResult(const TAlignResult& result) {
  app.alignWays.reset();
  if (!result.aligned) {
    SetAlignStatus("Not aligned: " + result.reason);
    return false;
  }
  if (result.startKept) {
    SetAlignStatus("The handles already fit " + std::to_string(result.holes.size()) +
                   " shared holes as well as they can: " + Pixels(result.medianError) + " px median, " +
                   Pixels(result.worstError) + " px worst");
    return false;
  }
  if (result.ways.empty()) return ApplyWay(result, AlignSummary(result));
  auto kept = std::make_shared<TAlignWays>();
  kept->ways = result.ways;
  kept->pictures = app.fullPictures;
  kept->madeFrom = CaptureAlignment();
  kept->setBy.resize(kept->ways.size());
  const bool shown = ShowKeptWay(*kept, 0);
  app.alignWays = std::move(kept);
  return shown;
}

bool UndoAlignment(const TAlignmentStep& step) {
  app.alignedHoles.clear();
  if (!CaptureAlignment().SameHandles(step.after)) {
    SetAlignStatus("Nothing to undo: the handles changed since the alignment");
    return false;
  }
  RestoreAlignment(step.before);
  SetAlignStatus("Alignment undone");
  return true;
}

bool RedoAlignment(const TAlignmentStep& step) {
  if (!CaptureAlignment().SameHandles(step.before)) {
    SetAlignStatus("Nothing to redo: the handles changed since the alignment was undone");
    return false;
  }
  RestoreAlignment(step.after);
  app.alignedState = step.after;
  app.alignedHoles = step.holes;
  SetAlignStatus(step.status);
  return true;
}

void StopAlignment() {
  if (app.alignJob) app.alignJob->cancel = true;
}

void CancelAlignment() { app.alignJob.reset(); }

void DrawAlignedHoles() {
  if (!app.showHoles || app.alignedHoles.empty() || !CaptureAlignment().SameHandles(app.alignedState)) return;
  int r, g, b;
  GetColor(r, g, b);
  const float alpha = GetAlpha();
  SetAlpha(1);
  SetViewport(kCanvasX, kCanvasY, CanvasWidth(), CanvasHeight());
  for (const TShownHole& hole : app.alignedHoles) {
    const TVec2 at = app.blendView.RectangleToScreen(hole.inRectangle);
    const float x = static_cast<float>(at.x + kCanvasX), y = static_cast<float>(at.y + kCanvasY);
    if (hole.residual <= kGoodResidual) {
      SetColor(0, 220, 0);
    } else if (hole.residual <= kFairResidual) {
      SetColor(255, 220, 0);
    } else {
      SetColor(255, 40, 40);
    }
    // A ring, so the hole itself shows through it: an oval is always filled, a polygon
    // in line mode is only outlined.
    const TVec2 rim = app.blendView.RectangleToScreen({hole.inRectangle.x + hole.radius, hole.inRectangle.y});
    const float radius = std::max(kHoleMarkSize / 2, static_cast<float>(std::hypot(rim.x - at.x, rim.y - at.y) +
                                                                       kHoleMarkClearance));
    std::vector<float> ring;
    for (int k = 0; k < kHoleMarkSides; ++k) {
      const double angle = 2 * std::numbers::pi * k / kHoleMarkSides;
      ring.push_back(x + static_cast<float>(std::cos(angle)) * radius);
      ring.push_back(y + static_cast<float>(std::sin(angle)) * radius);
    }
    SetPolygonMode(POLYGON_MODE_LINE);
    DrawPoly(ring);
    SetPolygonMode(POLYGON_MODE_FILL);
    const double length = hole.residual * kLinePerResidual;
    DrawLine(x, y, x + static_cast<float>(hole.towardsPartner.x * length),
             y + static_cast<float>(hole.towardsPartner.y * length));
  }
  SetViewport(0, 0, app.screenWidth, app.screenHeight);
  SetColor(r, g, b);
  SetAlpha(alpha);
}
