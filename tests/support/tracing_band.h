#pragma once
#include <array>
#include <string>

#include "support/app_driver.h"

// Where the tracing row's controls sit, and a Blend view over blank pictures to trace on,
// for the tests that drive tracing through the window.

// The tracing row's y and its columns' centres, in window pixels.
constexpr int kToolsY = 112;
inline int ColumnCentreX(int column) { return 8 + 63 * column + 29; }
constexpr int kTrackColumn = 1, kViaColumn = 2, kPadColumn = 3, kSelectColumn = 4, kPinColumn = 7, kNetColumn = 9,
              kNameColumn = 11, kSizeColumn = 12;

// Both slots hold a blank picture and the Blend tab is shown.
void ShowBlankBlendView(TAppDriver& driver);
// Both slots hold the photo at `path`, each with its handles at `corners`, and the Blend
// view is tracing.
void TraceOverPhoto(TAppDriver& driver, const std::string& path, const std::array<float, 8>& corners);
