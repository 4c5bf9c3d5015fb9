// A traced board of 20,000 track segments, 5,000 vias and 2,000 pads (100 x 80 mm on the
// Blend view's rectangle): how long the nets take to follow an edit, the traces to be
// drawn over the blend at each zoom (OpenGL, waited for), the list of nets after an edit,
// the session to be saved and opened, and a via's search for the hole under it.
//
// Needs a display: xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_tracing
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "align/hole_near.h"
#include "app/app_state.h"
#include "app/sessions/session.h"
#include "app/tracing/hole_snap.h"
#include "app/tracing/net_list.h"
#include "app/tracing/trace_tools.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "platform/window.h"
#include "tracing/nets.h"
#include "tracing/trace_edits.h"

namespace {

constexpr double kFrameWidth = 1004, kFrameHeight = 578;

// A via every 10 x 11.5 frame pixels (100 columns, 50 rows). Each via starts a
// four-segment track on A or B that ends on the next via of its row, so a row's vias are
// one net until a gap breaks it (every 8th via sits in its own); two vias in five have a pad
// of a pin on its centre.
TTraces LargeBoard() {
  TTraces traces;
  traces.boardSize = TBoardSizeMm{100, 80};
  constexpr int kColumns = 100, kRows = 50;
  const double dx = kFrameWidth / kColumns, dy = kFrameHeight / kRows;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const TTracePoint at{(column + 0.5) * dx, (row + 0.5) * dy};
      TTraceVia via;
      via.at = at;
      traces.vias.push_back(via);
      if ((row * kColumns + column) % 5 < 2) {
        TTracePad pad;
        pad.at = at;
        pad.side = TTracePad::TSide::Through;
        pad.widthMm = pad.heightMm = 0.5;
        pad.drillMm = 0.3;
        pad.pin = "U" + std::to_string(row) + "." + std::to_string(column);
        traces.pads.push_back(pad);
      }
      if (column + 1 == kColumns || column % 8 == 7) continue;
      TTraceTrack track;
      track.face = (row + column) % 2 ? TFace::A : TFace::B;
      track.widthMm = 0.15;
      const TTracePoint to{at.x + dx, at.y};
      track.points = {at, {at.x + dx * 0.25, at.y + dy * 0.3}, {at.x + dx * 0.5, at.y + dy * 0.3},
                      {at.x + dx * 0.75, at.y + dy * 0.3}, to};
      traces.tracks.push_back(track);
    }
  }
  // Filled up to 20,000 segments with short stubs on B that end on nothing.
  while (traces.tracks.size() * 4 < 20000) {
    const size_t n = traces.tracks.size();
    TTraceTrack stub;
    stub.face = TFace::B;
    stub.widthMm = 0.15;
    const TTracePoint at{double(n % 997), double((n * 7) % 571)};
    stub.points = {at, {at.x + 1, at.y}, {at.x + 2, at.y}, {at.x + 3, at.y}, {at.x + 4, at.y}};
    traces.tracks.push_back(stub);
  }
  return traces;
}

TBoardScale LargeScale(const TTraces& traces) { return BoardScale(traces, kFrameWidth, kFrameHeight); }

// One edit and its reversal, each followed by the nets; only the edit is timed.
template <typename TMakeEdit>
void MeasureEdit(benchmark::State& state, const TMakeEdit& makeEdit) {
  TTraces traces = LargeBoard();
  TNetTracker tracker;
  tracker.Rebuild(traces, LargeScale(traces));
  for (auto _ : state) {
    state.PauseTiming();
    const TTraceEdit edit = makeEdit(traces);
    const TTraceEdit back = Reversed(edit);
    state.ResumeTiming();
    ApplyEdit(traces, edit);
    tracker.Update(traces, edit);
    benchmark::DoNotOptimize(tracker.Nets().nets.data());
    state.PauseTiming();
    ApplyEdit(traces, back);
    tracker.Update(traces, back);
    state.ResumeTiming();
  }
  state.counters["nets"] = static_cast<double>(tracker.Nets().nets.size());
}

void BM_NetsAfterAddingATrack(benchmark::State& state) {
  MeasureEdit(state, [](const TTraces& traces) {
    TTraceTrack track;
    track.points = {traces.vias[7].at, traces.vias[8].at};  // joins two nets of a row
    return EditAdding(traces, track);
  });
}
BENCHMARK(BM_NetsAfterAddingATrack)->Unit(benchmark::kMicrosecond);

void BM_NetsAfterDeletingAVia(benchmark::State& state) {
  // In the middle of its row's net, splitting it; an early index, so the most items move down.
  MeasureEdit(state, [](const TTraces& traces) { return EditRemoving(traces, {TItemRef::TKind::Via, 3}); });
}
BENCHMARK(BM_NetsAfterDeletingAVia)->Unit(benchmark::kMicrosecond);

void BM_NetsAfterDeletingATrack(benchmark::State& state) {
  MeasureEdit(state, [](const TTraces& traces) { return EditRemoving(traces, {TItemRef::TKind::Track, 2}); });
}
BENCHMARK(BM_NetsAfterDeletingATrack)->Unit(benchmark::kMicrosecond);

void BM_NetsAfterMovingAVia(benchmark::State& state) {
  MeasureEdit(state, [](const TTraces& traces) { return EditMoving(traces, {TItemRef::TKind::Via, 250}, 0.5, 0.5); });
}
BENCHMARK(BM_NetsAfterMovingAVia)->Unit(benchmark::kMicrosecond);

void BM_NetsAfterNamingANet(benchmark::State& state) {
  TTraces traces = LargeBoard();
  const TNetlist nets = BuildNetlist(traces, LargeScale(traces));
  const TItemRef via{TItemRef::TKind::Via, 3};
  MeasureEdit(state, [&](const TTraces& now) { return EditNamingNet(now, nets.nets[nets.NetOf(via)], via, "GND"); });
}
BENCHMARK(BM_NetsAfterNamingANet)->Unit(benchmark::kMicrosecond);

// What every edit cost before the nets were kept up to date, and what opening a session
// or setting the board's size still costs.
void BM_NetsWorkedOutAfresh(benchmark::State& state) {
  const TTraces traces = LargeBoard();
  for (auto _ : state) benchmark::DoNotOptimize(BuildNetlist(traces, LargeScale(traces)).nets.data());
}
BENCHMARK(BM_NetsWorkedOutAfresh)->Unit(benchmark::kMillisecond);

TSession LargeSession() {
  TSession session;
  session.traces = LargeBoard();
  return session;
}

void BM_SaveSession(benchmark::State& state) {
  const TSession session = LargeSession();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    bytes = WriteSessionText(session, error).value().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond);

void BM_OpenSession(benchmark::State& state) {
  std::string error;
  const std::string text = WriteSessionText(LargeSession(), error).value();
  for (auto _ : state) {
    const auto session = ReadSessionText(text, error);
    if (!session) state.SkipWithError(error.c_str());
    // Opening also works out the nets once.
    benchmark::DoNotOptimize(BuildNetlist(session->traces, LargeScale(session->traces)).nets.data());
  }
}
BENCHMARK(BM_OpenSession)->Unit(benchmark::kMillisecond);

void EnsureWindow() {
  static bool opened = false;
  if (opened) return;
  OpenGraphics(1024, 768, 0, 30, 0, -1, -1);
  opened = true;
}

// The board on the Blend view at the zoom step given (0 shows it whole, 4 steps a
// doubling, 24 is 64x), Trace on, a net lit.
void ShowLargeBoard(int zoomStep) {
  EnsureWindow();
  InitApplicationState();
  app.activeTab = kBlendTab;
  app.traces = LargeBoard();
  TracesReplaced();
  app.tracing.on = 1;
  app.tracing.hoveredNet = CurrentNets().NetOf({TItemRef::TKind::Via, 3});
  app.blendView.zoomStep = zoomStep;
  app.blendView.topLeft = {300, 200};
  app.blendView.PanBy(0, 0, CanvasWidth(), CanvasHeight());
}

// Each iteration draws and waits for the GPU with a 1 x 1 grab. What that costs with one
// picture the canvas's size drawn (as the blend is, under the traces), to be taken from
// the others: the traces add what they cost beyond it.
void BM_CanvasPictureAlone(benchmark::State& state) {
  EnsureWindow();
  InitApplicationState();
  const std::shared_ptr<TImage> picture = LoadImage(TPixmap::Create(CanvasWidth(), CanvasHeight(), TPixelFormat::RGBA8), 0);
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  for (auto _ : state) {
    DrawImage(picture, kCanvasX, kCanvasY);
    GrabImage(*grab, 0, 0, 0);
  }
}
BENCHMARK(BM_CanvasPictureAlone)->Unit(benchmark::kMillisecond);

// The same picture drawn after the machine has idled (in ms), as the frames timed after
// waiting for a picture painted away are: the software GL's threads wake first, which the
// frames drawn back to back above never pay. The frames after a new zoom or the face key
// add what they cost beyond this; so does every paced frame of the program.
void BM_CanvasPictureAloneAfterAPause(benchmark::State& state) {
  EnsureWindow();
  InitApplicationState();
  const std::shared_ptr<TImage> picture = LoadImage(TPixmap::Create(CanvasWidth(), CanvasHeight(), TPixelFormat::RGBA8), 0);
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    state.ResumeTiming();
    DrawImage(picture, kCanvasX, kCanvasY);
    GrabImage(*grab, 0, 0, 0);
  }
}
BENCHMARK(BM_CanvasPictureAloneAfterAPause)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame whose traces and view are those of the last: the picture of the traces, and
// the lit net over it.
void BM_DrawTraces(benchmark::State& state) {
  ShowLargeBoard(static_cast<int>(state.range(0)));
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  for (auto _ : state) {
    DrawTraces();
    GrabImage(*grab, 0, 0, 0);
  }
  state.counters["zoom"] = app.blendView.Zoom();
}
BENCHMARK(BM_DrawTraces)->Arg(0)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

// The first picture, painted whole on the frame's thread, there being none to stand in:
// what a picture painted away from the frame costs, and the frame after opening a session.
void BM_DrawTracesFirstPicture(benchmark::State& state) {
  ShowLargeBoard(static_cast<int>(state.range(0)));
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  for (auto _ : state) {
    app.tracing.layer.image.reset();
    DrawTraces();
    GrabImage(*grab, 0, 0, 0);
  }
}
BENCHMARK(BM_DrawTracesFirstPicture)->Arg(0)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

// Times the frame after each `change` whose picture is painted on another thread, the
// last one standing in meanwhile; the picture is waited for outside the timing, so that
// each change starts from the picture of the last.
template <typename TChange>
void MeasureFramesPaintedAway(benchmark::State& state, const TChange& change) {
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  DrawTraces();
  for (auto _ : state) {
    change();
    DrawTraces();
    GrabImage(*grab, 0, 0, 0);
    state.PauseTiming();
    WaitForTracePictures();
    DrawTraces();
    GrabImage(*grab, 0, 0, 0);
    state.ResumeTiming();
  }
}

// The frame after the face key: the whole picture painted again.
void BM_DrawTracesOtherFace(benchmark::State& state) {
  ShowLargeBoard(static_cast<int>(state.range(0)));
  MeasureFramesPaintedAway(state, [] { app.tracing.faceSwitched = !app.tracing.faceSwitched; });
}
BENCHMARK(BM_DrawTracesOtherFace)->Arg(0)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame after an edit, a via moved (with its tracks) and back: the picture painted
// again where the edit reached.
void BM_DrawTracesAfterAnEdit(benchmark::State& state) {
  ShowLargeBoard(static_cast<int>(state.range(0)));
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  DrawTraces();
  const TTraceEdit there = EditMoving(app.traces, {TItemRef::TKind::Via, 1250}, 0.5, 0.5);
  const TTraceEdit back = Reversed(there);
  bool moved = false;
  for (auto _ : state) {
    state.PauseTiming();
    EditTracesFromHistory(moved ? back : there);
    moved = !moved;
    state.ResumeTiming();
    DrawTraces();
    GrabImage(*grab, 0, 0, 0);
  }
}
BENCHMARK(BM_DrawTracesAfterAnEdit)->Arg(0)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

// A frame of a drag along the view: panned 7 pixels right or left, and a row up or down;
// only what came into sight is painted. At 1x the view pans only beside the list of nets.
void BM_DrawTracesPanned(benchmark::State& state) {
  ShowLargeBoard(static_cast<int>(state.range(0)));
  app.tracing.netListOn = 1;
  app.blendView.Cover(NetListCoveredWidth(), CanvasWidth(), CanvasHeight());
  app.blendView.PanBy(-150, 0, CanvasWidth(), CanvasHeight());
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  DrawTraces();
  double step = 7;
  for (auto _ : state) {
    app.blendView.PanBy(step, step / 7, CanvasWidth(), CanvasHeight());
    step = -step;
    DrawTraces();
    GrabImage(*grab, 0, 0, 0);
  }
}
BENCHMARK(BM_DrawTracesPanned)->Arg(0)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

// A frame of the wheel turned over the view: zoomed a step in or out about a point off the
// centre, the picture a step away standing in for the new zoom's.
void BM_DrawTracesZoomStep(benchmark::State& state) {
  ShowLargeBoard(static_cast<int>(state.range(0)));
  const int from = app.blendView.zoomStep;
  MeasureFramesPaintedAway(state, [from] {
    const int steps = app.blendView.zoomStep == from ? (from == kMaxZoomStep ? -1 : 1) : (app.blendView.zoomStep > from ? -1 : 1);
    app.blendView.ZoomAbout({300, 200}, steps, CanvasWidth(), CanvasHeight());
  });
}
BENCHMARK(BM_DrawTracesZoomStep)->Arg(0)->Arg(4)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list of nets made again after an edit (its lines sorted by name) and drawn.
void BM_NetListAfterAnEdit(benchmark::State& state) {
  ShowLargeBoard(0);
  app.tracing.netListOn = 1;
  const std::shared_ptr<TImage> grab = CreateImage(1, 1, 1, DEFAULT_IMAGE_FLAGS);
  for (auto _ : state) {
    ++app.tracing.revision;
    DrawNetList();
    GrabImage(*grab, 0, 0, 0);
  }
  state.counters["lines"] = static_cast<double>(app.tracing.netList.lines.size());
}
BENCHMARK(BM_NetListAfterAnEdit)->Unit(benchmark::kMillisecond);

// A via placed on a 12-megapixel photo: the hole finder around the click.
void BM_ViaSnapsToAHole(benchmark::State& state) {
  cv::Mat photo(3000, 4000, CV_8UC3, cv::Scalar(40, 110, 60));
  cv::randu(photo, cv::Scalar(30, 100, 50), cv::Scalar(50, 120, 70));
  for (int k = 0; k < 200; ++k) {
    cv::circle(photo, {200 + (k % 20) * 180, 200 + (k / 20) * 260}, 6 + k % 12, cv::Scalar(15, 15, 15), cv::FILLED, cv::LINE_AA);
  }
  for (auto _ : state) {
    const auto hole = HoleCentreNear(photo, {2004, 1240}, 16);
    if (!hole) state.SkipWithError("no hole found");
  }
}
BENCHMARK(BM_ViaSnapsToAHole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
