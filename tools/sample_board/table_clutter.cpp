/*
 * Strews a fixed set of small objects around the board and tells which colour they show at a given
 * point. Placement is by rejection: random positions are drawn until one is clear of the board and
 * of the items already placed. Colour lookup then turns the point into each item's own frame and
 * tests it against a simple shape. The two halves share only the item list, so lookup needs no
 * random state.
 */
#include "table_clutter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sample_random.h"

namespace {

using TKind = TClutterItem::TKind;

constexpr double kPerfboardPitchMm = 2.54;
// Items keep this far from the board's edge and from each other.
constexpr double kClearanceMm = 2;
// How far around the board the table is strewn: a hand-held frame shows about this much.
constexpr double kSpreadMm = 30;

// Half the diagonal, a radius that encloses the item at any angle, so spacing tests can ignore
// rotation. A 5.5 x 5.5 nut counts as 3.89 mm, not 2.75.
double Reach(const TClutterItem& item) { return std::hypot(item.lengthMm, item.widthMm) / 2; }

bool FitsOnTable(const TClutterItem& item, const TBoardLayout& layout, const std::vector<TClutterItem>& placed) {
  // Distance from the centre to the board's rectangle. Both parts are 0 for a centre on the board,
  // which is therefore refused.
  const double dx = std::max({-item.centre.x, item.centre.x - layout.widthMm, 0.0});
  const double dy = std::max({-item.centre.y, item.centre.y - layout.heightMm, 0.0});
  if (std::hypot(dx, dy) < Reach(item) + kClearanceMm) return false;
  return std::all_of(placed.begin(), placed.end(), [&](const TClutterItem& other) {
    return std::hypot(item.centre.x - other.centre.x, item.centre.y - other.centre.y) >=
           Reach(item) + Reach(other) + kClearanceMm;
  });
}

}  // namespace

std::vector<TClutterItem> MakeClutter(const TBoardLayout& layout, uint32_t seed) {
  TSampleRandom random(seed);
  const struct {
    TKind kind;
    double length, width;
  } wanted[] = {{TKind::Nut, 5.5, 5.5},       {TKind::Nut, 5.5, 5.5},  {TKind::Nut, 7, 7},
                {TKind::Screw, 5.5, 5.5},     {TKind::Screw, 4, 4},    {TKind::Perfboard, 40, 7.62},
                {TKind::Pen, 70, 5},          {TKind::Note, 30, 30}};
  std::vector<TClutterItem> items;
  for (const auto& [kind, length, width] : wanted) {
    // An item that finds no place in 200 tries is left out, so the result may be shorter than the
    // list. The pen needs 35.1 + 2 mm from the board, more than the 30 mm spread on one axis, so
    // it fits only off a corner.
    for (int attempt = 0; attempt < 200; ++attempt) {
      // Braces fix the order of the draws: x, y, then angle.
      const TClutterItem item{kind,
                              {random.Uniform(-kSpreadMm, layout.widthMm + kSpreadMm),
                               random.Uniform(-kSpreadMm, layout.heightMm + kSpreadMm)},
                              random.Uniform(0, std::numbers::pi),
                              length,
                              width};
      if (FitsOnTable(item, layout, items)) {
        items.push_back(item);
        break;
      }
    }
  }
  return items;
}

std::optional<TRgb> ClutterAt(const std::vector<TClutterItem>& items, double x, double y) {
  for (const TClutterItem& item : items) {
    // Into the item's own frame: u along it, v across, from its centre.
    const double c = std::cos(item.angleRadians);
    const double s = std::sin(item.angleRadians);
    const double u = c * (x - item.centre.x) + s * (y - item.centre.y);
    const double v = -s * (x - item.centre.x) + c * (y - item.centre.y);
    const double radius = std::hypot(u, v);
    // A break here leaves only the switch, so a point that misses this item goes on to the next.
    switch (item.kind) {
      case TKind::Nut:
        // The hole must be tested before the body, whose radius also covers it.
        if (radius < item.lengthMm * 0.23) return TRgb{28, 26, 24};
        if (radius < item.lengthMm / 2) return TRgb{168, 168, 172};
        break;
      case TKind::Screw:
        if (radius >= item.lengthMm / 2) break;
        if (std::abs(v) < item.lengthMm * 0.08 && std::abs(u) < item.lengthMm * 0.4) return TRgb{60, 60, 62};
        return TRgb{150, 150, 155};
      case TKind::Perfboard: {
        if (std::abs(u) >= item.lengthMm / 2 || std::abs(v) >= item.widthMm / 2) break;
        // Signed offset from the nearest hole centre, the first lying half a pitch in from the
        // edge. A 7.62 mm width gives three rows, at v = -2.54, 0 and 2.54.
        const double gu = std::remainder(u + item.lengthMm / 2 - kPerfboardPitchMm / 2, kPerfboardPitchMm);
        const double gv = std::remainder(v + item.widthMm / 2 - kPerfboardPitchMm / 2, kPerfboardPitchMm);
        if (std::hypot(gu, gv) < 0.5) return TRgb{35, 30, 25};
        return TRgb{196, 160, 100};
      }
      case TKind::Pen:
        if (std::abs(u) < item.lengthMm / 2 && std::abs(v) < item.widthMm / 2) return TRgb{35, 65, 170};
        break;
      case TKind::Note:
        if (std::abs(u) < item.lengthMm / 2 && std::abs(v) < item.widthMm / 2) return TRgb{235, 215, 90};
        break;
    }
  }
  return std::nullopt;
}
