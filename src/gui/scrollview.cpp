#include "gui/scrollview.h"

#include <algorithm>
#include <cmath>

#include "gui/frame.h"
#include "gui/state.h"
#include "platform/draw.h"
#include "platform/runtime_error.h"

// How the scrollview moves between frames. Content is laid out in content
// coordinates (the offset never enters the layout) and shown shifted up by the
// offset, clipped to the band. The scrollbar is drawn and hit-tested in window
// coordinates at End, from the content height measured this frame. Widgets inside
// react to the mouse only over the band (GuiMouseInBox), never over content scrolled
// out of it:
//
//   frame  input                          effect
//   Begin  wheel over the band            offset += delta * -20, floored at 0
//   Begin  needsScrollbar from last End   layout narrowed by 4 (one frame late)
//   End    content fits                   offset = 0, no bar
//   End    press (down now, up before)    grab: remember mouse y and offset
//          over the thumb
//   End    held after a grab              offset follows the mouse anywhere in
//                                         the window: travel px -> maxScroll
//   End    released                       the drag ends where it left the offset
//   End    always                         offset clamped to 0 .. maxScroll

namespace {

constexpr int kWheelStep = -20;  // a positive wheel delta moves the content down
constexpr int kBarWidth = 8;
constexpr int kMinThumbHeight = 20;
constexpr int kScrollbarGap = 4;  // between narrowed widgets and the bar

void RefuseMisplacedScrollview() {
  if (gui.capturingModal) throw RuntimeError("Scrollviews inside modals are not supported");
  if (gui.inScrollview) throw RuntimeError("Nested Scrollviews are not supported");
  if (gui.inRow || gui.inGrid) throw RuntimeError("Scrollviews inside rows/grid not supported");
}

bool MouseOverBand(int height) {
  return gui.scrollviewX <= gui.MouseX && gui.MouseX <= gui.scrollviewX + gui.scrollviewW &&
         gui.scrollviewY <= gui.MouseY && gui.MouseY <= gui.scrollviewY + height;
}

// The scrollbar of an overflowing band, in window coordinates.
struct TScrollbar {
  int x = 0;
  int thumbY = 0;
  int thumbH = 0;
  int maxScroll = 0;
  int travel = 0;  // how far the thumb can move; 0 when the band is too short for it
};

// A band no taller than the shortest thumb leaves the thumb no room to move: the
// thumb then fills the band and a drag leaves the offset alone (the wheel still
// scrolls). This also keeps the ratios below away from a zero content height.
TScrollbar MeasureScrollbar(int x, int y, int w, int h, int contentH, int offset) {
  TScrollbar bar;
  bar.x = x + w - kBarWidth;
  bar.maxScroll = contentH - h;
  if (h <= kMinThumbHeight) {
    bar.thumbY = y;
    bar.thumbH = h;
    return bar;
  }
  const float band = static_cast<float>(h);
  bar.thumbH = std::max(static_cast<int>(band / static_cast<float>(contentH) * band), kMinThumbHeight);
  bar.travel = h - bar.thumbH;
  bar.thumbY = y + static_cast<int>(static_cast<float>(offset) / static_cast<float>(bar.maxScroll) *
                                    static_cast<float>(bar.travel));
  return bar;
}

// Moving the mouse by `travel` pixels scrolls by `maxScroll`. The result is limited
// before it becomes an int, so a huge content height cannot overflow it.
int DraggedOffset(const TScrollviewState& state, const TScrollbar& bar) {
  if (bar.travel <= 0) return state.offset;
  const float moved = static_cast<float>(gui.MouseY - state.dragStartY);
  const float scrolled =
      static_cast<float>(state.initialOffsetY) +
      std::trunc(moved / static_cast<float>(bar.travel) * static_cast<float>(bar.maxScroll));
  return static_cast<int>(std::clamp(scrolled, 0.0f, static_cast<float>(bar.maxScroll)));
}

void HandleThumbDrag(TScrollviewState& state, const TScrollbar& bar, int bandRight) {
  const bool overThumb = bar.x <= gui.MouseX && gui.MouseX <= bandRight && bar.thumbY <= gui.MouseY &&
                         gui.MouseY <= bar.thumbY + bar.thumbH;
  const bool pressedNow = gui.MouseDown == 1 && gui.lastMouseDown == 0;
  if (overThumb && pressedNow) {
    state.dragStartY = gui.MouseY;
    state.dragging = 1;
    state.initialOffsetY = state.offset;
  }
  int candidate = state.offset;
  if (state.dragging && gui.MouseDown) {
    candidate = DraggedOffset(state, bar);
  } else if (state.dragging) {
    state.dragging = 0;
  }
  state.offset = std::clamp(candidate, 0, bar.maxScroll);
}

void CloseScrollview(int y, int h, int w) {
  gui.inScrollview = 0;
  gui.cursorY = y + h + gui.spacing;
  gui.currentScrollId.clear();
  gui.panelWidth = w;
}

}  // namespace

void GuiScrollviewBegin(const std::string& id, int height) {
  RefuseMisplacedScrollview();
  gui.currentScrollId = id;
  gui.scrollviewH = height;
  gui.inScrollview = 1;
  gui.scrollviewContentH = 0;
  gui.scrollviewX = gui.panelX;
  gui.scrollviewY = gui.cursorY;
  gui.scrollviewW = gui.panelWidth;

  TScrollviewState& state = gui.scrollOffsets[id];
  // The wheel is honoured even while a popup blocks the widgets.
  if (MouseOverBand(height)) state.offset += gui.mouseWheelDelta * kWheelStep;
  // Only the floor here: the end is known once the content is measured, so for one
  // frame the content may show scrolled past it.
  if (state.offset < 0) state.offset = 0;
  if (state.needsScrollbar) gui.panelWidth = gui.scrollviewW - kScrollbarGap;

  SetViewport(gui.scrollviewX, gui.scrollviewY, gui.scrollviewW, height);
  SetOrigin(0.0f, static_cast<float>(-state.offset));
}

void GuiScrollviewEnd() {
  const int x = gui.scrollviewX;
  const int y = gui.scrollviewY;
  const int w = gui.scrollviewW;
  const int h = gui.scrollviewH;
  const int contentH = gui.scrollviewContentH;

  SetOrigin(static_cast<float>(gui.savedOriginX), static_cast<float>(gui.savedOriginY));
  SetViewport(0, 0, gui.winWidth, gui.winHeight);

  TScrollviewState unopened;
  auto found = gui.scrollOffsets.find(gui.currentScrollId);
  TScrollviewState& state = found != gui.scrollOffsets.end() ? found->second : unopened;

  if (h >= contentH) {
    state.needsScrollbar = 0;
    state.offset = 0;
    CloseScrollview(y, h, w);
    return;
  }
  state.needsScrollbar = 1;
  const TScrollbar bar = MeasureScrollbar(x, y, w, h, contentH, state.offset);
  GuiSetColor(*gui.backgroundColorDark);
  GuiDrawRect(bar.x, y, kBarWidth, h);
  GuiSetColor(*gui.secondaryColor);
  GuiDrawRect(bar.x, bar.thumbY, kBarWidth, bar.thumbH);
  HandleThumbDrag(state, bar, x + w);
  CloseScrollview(y, h, w);
}
