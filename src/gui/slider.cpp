#include "gui/slider.h"

#include <cmath>
#include <limits>

#include "gui/frame.h"
#include "gui/layout.h"
#include "gui/state.h"

namespace {
constexpr int kTrackHalfHeight = 4;
constexpr int kKnobHalfSize = 6;

void DrawTrack(int x, int mid, int w) {
  GuiSetColor(*gui.secondaryColor);
  GuiDrawRect(x, mid - kTrackHalfHeight, w, 2 * kTrackHalfHeight);
}

// The knob centre truncated toward zero. An empty range (min == max) has no defined
// position and a far-out value no representable one; those put the knob at the track's
// left end or pin it to the int range instead of converting an undefined float.
int KnobCentre(float value, float minValue, float maxValue, int x, int w) {
  const float centre = ((value - minValue) / (maxValue - minValue)) * w + x;
  if (std::isnan(centre)) return x;
  constexpr float kLimit = static_cast<float>(std::numeric_limits<int>::max() / 2);
  if (centre > kLimit) return static_cast<int>(kLimit);
  if (centre < -kLimit) return static_cast<int>(-kLimit);
  return static_cast<int>(centre);
}
}  // namespace

// The slider follows the held button while the mouse is inside it and captures
// nothing: leaving it keeps the last value, entering it with the button held starts
// changing it, and the knob is drawn from the value the frame started with.
float GuiSlider(float& value, float minValue, float maxValue, std::function<void(float)> onChange,
                int cols) {
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(cols, x, y, w, h);
  const int mid = y + h / 2;
  DrawTrack(x, mid, w);
  const int kx = KnobCentre(value, minValue, maxValue, x, w);
  GuiSetColor(*gui.primaryColor);
  GuiDrawRect(kx - kKnobHalfSize, mid - kKnobHalfSize, 2 * kKnobHalfSize, 2 * kKnobHalfSize);

  if (gui.MouseDown == 1 && GuiMouseInBox(x, y, w, h) && !GuiIsBlocked()) {
    // A zero-width slider would divide 0 by 0; its only point is the range's start.
    const float fraction =
        w > 0 ? static_cast<float>(gui.MouseX - x) / static_cast<float>(w) : 0.0f;
    value = fraction * (maxValue - minValue) + minValue;
    if (onChange) onChange(value);
  }
  GuiAdvance(h);
  return value;
}

void GuiProgressBar(float value, float minValue, float maxValue, int cols) {
  float fraction = (value - minValue) / (maxValue - minValue);
  const int h = gui.widgetHeight;
  int x = 0, y = 0, w = 0;
  GuiAllocRect(cols, x, y, w, h);
  // Upper limit first, NaN counting as full, so an empty range shows full unless the
  // value lies below it.
  if (!(fraction <= 1.0f)) fraction = 1.0f;
  if (fraction < 0.0f) fraction = 0.0f;
  const int mid = y + h / 2;
  DrawTrack(x, mid, w);
  GuiSetColor(*gui.primaryColor);
  GuiDrawRect(x, mid - kTrackHalfHeight, fraction * w, 2 * kTrackHalfHeight);
  GuiAdvance(h);
}

// The lower bound is tested first, and NaN fails every comparison, so it yields high.
float GuiClamp(float value, float low, float high) {
  if (low > value) return low;
  return value < high ? value : high;
}

float GuiMapRange(float value, float toLow, float toHigh, float fromLow, float fromHigh) {
  return ((value - fromLow) * (toHigh - toLow)) / (fromHigh - fromLow) + toLow;
}
