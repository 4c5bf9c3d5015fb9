#pragma once
// The Blend view's "Difference" option: instead of the mix, the per-channel absolute
// difference of the two rectified faces. Where the faces line up, what both show (the
// board's edge, holes, vias) goes dark, and every misplaced feature shows twice.
#include <array>
#include <memory>

#include "app/app_state.h"
#include "imaging/pixmap.h"
#include "platform/image.h"

// out = |a - b| per colour channel, each face first laid over black by its own alpha (so
// where one face has nothing, the other shows as it is); out is opaque. All three are
// RGBA8 of one size.
void AbsoluteDifference(const TPixmap& a, const TPixmap& b, TPixmap& out);

// The difference image of the two faces, made again only when a face or its pixels
// changed since the last call; none when a face is missing.
std::shared_ptr<TImage> DifferenceImage(const std::array<std::shared_ptr<TImage>, kSlotCount>& faces);
