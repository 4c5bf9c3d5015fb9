#pragma once
// A via dropped on a drilled hole lands on the hole's centre, found in the traced face's
// photo around the click.
#include <optional>

#include "tracing/traces.h"

// The centre of a drilled hole near `at` on the Blend view: `at` and `reach` in the
// rectangle's frame, the hole looked for in the full-resolution photo of `face` and its
// centre brought back to the rectangle's frame; nullopt without that photo or a hole near.
std::optional<TTracePoint> HoleCentreOnFace(TFace face, TTracePoint at, double reach);
