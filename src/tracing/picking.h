#pragma once
// Finding items under the pointer and where a new track point lands: what the editing
// tools ask, in the rectangle's frame, with a reach the caller turns from screen pixels so
// that it feels the same at any zoom.
#include <optional>
#include <string>

#include "tracing/traces.h"

struct TPick {
  TItemRef item;
  double distance = 0;  // from the asked point, frame pixels
};

// The nearest item within `reach` of `p` (a via or a pad by its centre or outline, a
// track by its nearest segment); the shown face's items win a tie, so the copper on top
// of the view is the one picked.
std::optional<TPick> PickItem(const TTraces& traces, TTracePoint p, TFace shownFace, double reach,
                              const TBoardScale& scale);

// Where a track point laid at `p` on `face` goes: onto the nearest via centre, pad centre
// (of that face, or through-hole) or track end of that face within `reach`; failing
// those, onto the nearest point of a track of that face; failing that, `p` itself. So a
// joint is exact, and the nets see it.
TTracePoint SnapTrackPoint(const TTraces& traces, TTracePoint p, TFace face, double reach);

// A board size typed as "100 x 80", "100x80" or "100 80" (mm, a dot for decimals), or
// nullopt when it is not two positive sizes a board may have.
std::optional<TBoardSizeMm> ParseBoardSize(const std::string& text);
// One length typed as "25.4" (mm), or nullopt when it is not a positive length a board
// may have.
std::optional<double> ParseLengthMm(const std::string& text);

// The board's size that puts `a` and `b` (the rectangle's frame, `frameWidth` x
// `frameHeight` pixels) `mm` apart on a board whose height is `aspect` times its width:
// one distance fixes one scale, so the board's proportions come from elsewhere. Nullopt
// when the points coincide or no board may have that size.
std::optional<TBoardSizeMm> BoardSizeFromDistance(TTracePoint a, TTracePoint b, double mm, double aspect,
                                                  double frameWidth, double frameHeight);
