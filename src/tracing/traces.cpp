/*
 * Splits pin names into reference and pin, and works out the millimetres each frame pixel covers.
 */
#include "tracing/traces.h"

namespace {

constexpr double kNominalPixelsPerMm = 10;

}  // namespace

TPinName SplitPinName(const std::string& pin) {
  const size_t dot = pin.rfind('.');
  if (dot == std::string::npos) return {pin, ""};
  return {pin.substr(0, dot), pin.substr(dot + 1)};
}

TBoardScale BoardScale(const TTraces& traces, double frameWidth, double frameHeight) {
  if (!traces.boardSize || frameWidth <= 0 || frameHeight <= 0) {
    return {1 / kNominalPixelsPerMm, 1 / kNominalPixelsPerMm};
  }
  // A 100 mm width over 2000 pixels gives 0.05 mm per pixel.
  return {traces.boardSize->width / frameWidth, traces.boardSize->height / frameHeight};
}
