#include "board_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "sample_random.h"
#include "silk_font.h"

namespace {

constexpr uint32_t kLayoutStream = 1;
constexpr double kViaHoleMm = 0.3;
constexpr double kViaRingMm = 0.6;
// Tracks stay this far inside the board outline.
constexpr double kEdgeMarginMm = 1.5;

TPoint Add(TPoint a, TPoint b) { return {a.x + b.x, a.y + b.y}; }
TPoint Scale(TPoint a, double factor) { return {a.x * factor, a.y * factor}; }
// A direction turned by 45 degrees one way (turn = 1) or the other (turn = -1), kept
// at the same length.
TPoint Turn45(TPoint direction, int turn) {
  const double c = std::sqrt(0.5);
  return {c * (direction.x - turn * direction.y), c * (direction.y + turn * direction.x)};
}
TRect Grow(TRect r, double margin) { return {r.left - margin, r.top - margin, r.right + margin, r.bottom + margin}; }
bool Overlaps(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about the insert that
// `"U" + std::to_string(n)` performs.
std::string Numbered(std::string_view prefix, uint32_t number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}
TRect Around(TPoint centre, double width, double height) {
  return {centre.x - width / 2, centre.y - height / 2, centre.x + width / 2, centre.y + height / 2};
}

// Builds the board piece by piece: components take free places, and their pins grow
// short fan-out tracks that end in vias, as a router would leave them.
class TLayoutBuilder {
 public:
  explicit TLayoutBuilder(uint32_t seed) : rng(DeriveSeed(seed, kLayoutStream)), seed(seed) {}

  TBoardLayout Build() {
    AddMountingHoles();
    AddText(kTopFace, Numbered("TESSARINE SAMPLE ", seed % 10000), 2.0);
    AddText(kBottomFace, Numbered("BOTTOM LOT ", rng.Below(9000) + 1000), 2.0);
    AddPour();
    AddFinePitchBus(kTopFace);
    AddFinePitchBus(kBottomFace);
    AddHeader();
    AddQuadPackage(kTopFace, "U1");
    for (int i = 2; i <= 4; ++i) {
      AddSmallOutline(kTopFace, Numbered("U", i));
    }
    AddSmallOutline(kBottomFace, "U5");
    AddSmallOutline(kBottomFace, "U6");
    for (int i = 1; i <= 18; ++i) {
      AddPassive(kTopFace, Numbered(i % 2 ? "R" : "C", i));
    }
    for (int i = 21; i <= 30; ++i) {
      AddPassive(kBottomFace, Numbered(i % 2 ? "R" : "C", i));
    }
    AddBottomTracksFromVias();
    return layout;
  }

 private:
  TSampleRandom rng;
  uint32_t seed;
  TBoardLayout layout;
  std::vector<TRect> occupied;
  std::vector<TPoint> vias;

  TFaceLayout& Face(TFaceIndex face) { return layout.faces[face]; }

  // A free place for a box of the given size, or none when the board is too full.
  std::optional<TRect> Place(double width, double height, double clearance) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      const double left = rng.Uniform(kEdgeMarginMm + 1, layout.widthMm - kEdgeMarginMm - 1 - width);
      const double top = rng.Uniform(kEdgeMarginMm + 1, layout.heightMm - kEdgeMarginMm - 1 - height);
      const TRect box{left, top, left + width, top + height};
      const TRect guarded = Grow(box, clearance);
      if (std::none_of(occupied.begin(), occupied.end(), [&](const TRect& r) { return Overlaps(r, guarded); })) {
        occupied.push_back(box);
        return box;
      }
    }
    return std::nullopt;
  }

  bool InsideBoard(const std::vector<TPoint>& points) const {
    return std::all_of(points.begin(), points.end(), [&](TPoint p) {
      return p.x > kEdgeMarginMm && p.y > kEdgeMarginMm && p.x < layout.widthMm - kEdgeMarginMm &&
             p.y < layout.heightMm - kEdgeMarginMm;
    });
  }

  void AddVia(TPoint centre, double hole = kViaHoleMm, double ring = kViaRingMm) {
    layout.drills.push_back({centre, hole, ring});
    vias.push_back(centre);
  }

  void AddMountingHoles() {
    const double w = layout.widthMm;
    const double h = layout.heightMm;
    const double inset = kMountingInsetMm;
    layout.mountingHoles = {TPoint{inset, inset}, TPoint{w - inset, inset}, TPoint{w - inset, h - inset},
                            TPoint{inset, h - inset}};
    for (const TPoint centre : layout.mountingHoles) {
      layout.drills.push_back({centre, kMountingHoleMm, kMountingRingMm});
      occupied.push_back(Around(centre, 2 * inset + 1, 2 * inset + 1));
    }
  }

  // Text in the 5 x 7 font, `height` mm tall. The bottom face's legend is printed to be
  // read from below, so in board coordinates its dots run mirrored.
  void AddText(TFaceIndex face, std::string_view text, double height) {
    const double cell = height / kGlyphRows;
    const double width = (static_cast<double>(text.size()) * (kGlyphColumns + 1) - 1) * cell;
    const auto box = Place(width, height, 1.0);
    if (box) {
      AddTextAt(face, text, *box);
    }
  }

  void AddTextAt(TFaceIndex face, std::string_view text, const TRect& box) {
    const double cell = (box.bottom - box.top) / kGlyphRows;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto& rows = Glyph(text[i]);
      for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < kGlyphColumns; ++column) {
          if (rows[row][column] != '#') {
            continue;
          }
          const double offset = (static_cast<double>(i) * (kGlyphColumns + 1) + column) * cell;
          const double left = face == kTopFace ? box.left + offset : box.right - offset - cell;
          const double top = box.top + row * cell;
          Face(face).silkDots.push_back({left, top, left + cell, top + cell});
        }
      }
    }
  }

  void AddLabel(TFaceIndex face, std::string_view text, const TRect& body) {
    const double height = 1.0;
    const double cell = height / kGlyphRows;
    const double width = (static_cast<double>(text.size()) * (kGlyphColumns + 1) - 1) * cell;
    const double top = body.top - height - 0.4;
    if (top > kEdgeMarginMm) {
      AddTextAt(face, text, {body.left, top, body.left + width, top + height});
    }
  }

  void AddOutline(TFaceIndex face, const TRect& r) {
    auto& lines = Face(face).silkLines;
    lines.push_back({{r.left, r.top}, {r.right, r.top}});
    lines.push_back({{r.right, r.top}, {r.right, r.bottom}});
    lines.push_back({{r.right, r.bottom}, {r.left, r.bottom}});
    lines.push_back({{r.left, r.bottom}, {r.left, r.top}});
  }

  // A track leaving a pin along `outward`: straight, a 45-degree jog, straight again;
  // dropped if it would leave the board. Returns its end.
  std::optional<TPoint> FanOut(TFaceIndex face, TPoint start, TPoint outward, double first, double jog, int turn,
                               double last, double width) {
    std::vector<TPoint> points{start};
    points.push_back(Add(points.back(), Scale(outward, first)));
    points.push_back(Add(points.back(), Scale(Turn45(outward, turn), jog)));
    points.push_back(Add(points.back(), Scale(outward, last)));
    if (!InsideBoard(points)) {
      return std::nullopt;
    }
    Face(face).tracks.push_back({points, width});
    return points.back();
  }

  // A row of rectangular pins along one side of a body, each fanned out the same way so
  // that neighbouring tracks run parallel; `stagger` alternates the via positions so
  // that fine-pitch pins still get room for their vias.
  void AddPinRow(TFaceIndex face, TPoint first, TPoint step, int count, TPoint outward, TPoint padSize,
                 double stagger) {
    const double lead = rng.Uniform(0.8, 2.0);
    const double jog = rng.Uniform(0.0, 2.5);
    const int turn = rng.Chance(0.5) ? 1 : -1;
    const double last = rng.Uniform(0.8, 2.5);
    const double width = rng.Chance(0.5) ? 0.2 : 0.25;
    for (int i = 0; i < count; ++i) {
      const TPoint centre = Add(first, Scale(step, i));
      Face(face).pads.push_back({Around(centre, padSize.x, padSize.y), false});
      if (rng.Chance(0.25)) {
        continue;
      }
      const auto end = FanOut(face, centre, outward, lead, jog, turn, last + (i % 2) * stagger, width);
      if (end && rng.Chance(0.7)) {
        AddVia(*end);
      }
    }
  }

  void AddSmallOutline(TFaceIndex face, const std::string& name) {
    const int pins = 4 + 2 * rng.Below(3);
    const double pitch = 1.27;
    const double length = pins * pitch;
    const double span = 5.4;
    const bool upright = rng.Chance(0.5);
    const auto place = upright ? Place(span + 2, length, 4) : Place(length, span + 2, 4);
    if (!place) {
      return;
    }
    const TRect box = *place;
    const TPoint centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const TPoint along = upright ? TPoint{0, 1} : TPoint{1, 0};
    const TPoint across = upright ? TPoint{1, 0} : TPoint{0, 1};
    const TPoint padSize = upright ? TPoint{1.6, 0.6} : TPoint{0.6, 1.6};
    const TPoint start = Add(centre, Scale(along, -(pins - 1) * pitch / 2));
    AddPinRow(face, Add(start, Scale(across, -span / 2)), Scale(along, pitch), pins, Scale(across, -1), padSize, 0.0);
    AddPinRow(face, Add(start, Scale(across, span / 2)), Scale(along, pitch), pins, across, padSize, 0.0);
    const TRect body = Grow(Around(centre, upright ? 3.6 : length, upright ? length : 3.6), -0.1);
    AddOutline(face, body);
    Face(face).silkDots.push_back(Around(Add({body.left, body.top}, {0.6, 0.6}), 0.4, 0.4));
    AddLabel(face, name, box);
  }

  // Four rows of 0.5 mm pitch pins: the finest copper on the board after the bus.
  void AddQuadPackage(TFaceIndex face, const std::string& name) {
    const int pins = 12;
    const double pitch = 0.5;
    const double span = 8.0;
    const auto place = Place(span + 2, span + 2, 5);
    if (!place) {
      return;
    }
    const TPoint centre{(place->left + place->right) / 2, (place->top + place->bottom) / 2};
    const double half = (pins - 1) * pitch / 2;
    const TPoint sides[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const TPoint out : sides) {
      const TPoint along{-out.y, out.x};
      const TPoint first = Add(Add(centre, Scale(out, span / 2)), Scale(along, -half));
      const TPoint padSize = out.x != 0 ? TPoint{1.4, 0.28} : TPoint{0.28, 1.4};
      AddPinRow(face, first, Scale(along, pitch), pins, out, padSize, 0.7);
    }
    AddOutline(face, Around(centre, span - 2.2, span - 2.2));
    AddLabel(face, name, *place);
  }

  void AddPassive(TFaceIndex face, const std::string& name) {
    const bool upright = rng.Chance(0.5);
    const double size = rng.Chance(0.5) ? 1.0 : 1.6;
    const auto place = upright ? Place(size * 1.3, size * 3, 2.5) : Place(size * 3, size * 1.3, 2.5);
    if (!place) {
      return;
    }
    const TPoint centre{(place->left + place->right) / 2, (place->top + place->bottom) / 2};
    const TPoint along = upright ? TPoint{0, 1} : TPoint{1, 0};
    const double width = rng.Uniform(0.3, 0.6);
    for (const int side : {-1, 1}) {
      const TPoint pin = Add(centre, Scale(along, side * size));
      Face(face).pads.push_back({Around(pin, size * (upright ? 1.2 : 0.8), size * (upright ? 0.8 : 1.2)), false});
      const auto end = FanOut(face, pin, Scale(along, side), rng.Uniform(0.8, 2), rng.Uniform(0, 3),
                              rng.Chance(0.5) ? 1 : -1, rng.Uniform(1, 4), width);
      if (end) {
        AddVia(*end);
      }
    }
    AddLabel(face, name, *place);
  }

  // A through-hole pin header: its pins are drilled, so both faces show them. Some pins
  // carry the board's widest tracks, the supply lines.
  void AddHeader() {
    const int pins = 6 + rng.Below(5);
    const double pitch = 2.54;
    const bool upright = rng.Chance(0.5);
    const double length = pins * pitch;
    const auto place = upright ? Place(pitch, length, 5) : Place(length, pitch, 5);
    if (!place) {
      return;
    }
    const TPoint along = upright ? TPoint{0, 1} : TPoint{1, 0};
    const TPoint across = upright ? TPoint{1, 0} : TPoint{0, 1};
    const TPoint first{place->left + pitch / 2, place->top + pitch / 2};
    for (int i = 0; i < pins; ++i) {
      const TPoint pin = Add(first, Scale(along, i * pitch));
      layout.drills.push_back({pin, 1.0, 1.8});
      if (i < 3) {
        const TFaceIndex face = i % 2 ? kBottomFace : kTopFace;
        const int direction = rng.Chance(0.5) ? 1 : -1;
        const auto end = FanOut(face, pin, Scale(across, direction), rng.Uniform(2, 5), rng.Uniform(2, 6),
                                rng.Chance(0.5) ? 1 : -1, rng.Uniform(10, 25), rng.Uniform(0.8, 1.0));
        if (end) {
          AddVia(*end, 0.5, 1.0);
        }
      }
    }
    AddOutline(kTopFace, Grow(*place, 0.3));
    AddLabel(kTopFace, "J1", Grow(*place, 0.3));
  }

  // A flat-cable connector with a run of fine parallel tracks leaving it: 0.15 to 0.2 mm
  // wide at twice that pitch, bent by 45 degrees twice. Such runs beat against the
  // camera's pixel grid, which is what the Blend view must cope with.
  void AddFinePitchBus(TFaceIndex face) {
    const int count = 8 + rng.Below(7);
    const double width = rng.Uniform(0.15, 0.2);
    const double pitch = 2 * width;
    const double span = count * pitch;
    const auto place = Place(span + 1, 2.0, 4);
    if (!place) {
      return;
    }
    const double first = rng.Uniform(2, 6);
    const double jog = rng.Uniform(2, 8);
    const double run = rng.Uniform(8, 30);
    const int turn = rng.Chance(0.5) ? 1 : -1;
    const TPoint down{0, 1};
    for (int i = 0; i < count; ++i) {
      const TPoint pad{place->left + 0.5 + (i + 0.5) * pitch, place->top + 1.0};
      Face(face).pads.push_back({Around(pad, width * 1.2, 1.6), false});
      // Mitred offsets keep the spacing constant through the bends: a track on the
      // outside of a bend turns later, by its offset times tan(22.5 degrees).
      const double offset = (i - (count - 1) / 2.0) * pitch;
      const double miter = offset * std::tan(std::numbers::pi / 8) * turn;
      std::vector<TPoint> points{pad};
      points.push_back(Add(points.back(), Scale(down, first + 1.0 + miter)));
      points.push_back(Add(points.back(), Scale(Turn45(down, turn), jog - 2 * miter)));
      points.push_back(Add(points.back(), Scale(down, run + miter)));
      if (InsideBoard(points)) {
        Face(face).tracks.push_back({points, width});
      }
    }
    occupied.push_back({place->left - span, place->bottom, place->right + span, place->bottom + first + jog + run});
    AddOutline(face, Grow(*place, 0.3));
  }

  // A ground pour on the bottom face: the mask over copper shows a lighter green.
  void AddPour() {
    const double left = rng.Uniform(8, 30);
    const double top = rng.Uniform(8, 20);
    Face(kBottomFace).pours.push_back({left, top, left + rng.Uniform(25, 55), top + rng.Uniform(15, 30)});
  }

  // The bottom face continues some of the top's routes: tracks from vias to new vias
  // or to test points.
  void AddBottomTracksFromVias() {
    const std::vector<TPoint> starts = vias;
    const TPoint directions[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const TPoint start : starts) {
      if (!rng.Chance(0.6)) {
        continue;
      }
      const auto end = FanOut(kBottomFace, start, directions[rng.Below(4)], rng.Uniform(1, 6), rng.Uniform(0, 5),
                              rng.Chance(0.5) ? 1 : -1, rng.Uniform(1, 8), rng.Uniform(0.2, 0.4));
      if (end && rng.Chance(0.3)) {
        // A round test point for the probes of a test fixture.
        Face(kBottomFace).pads.push_back({Around(*end, 1.0, 1.0), true});
      } else if (end) {
        AddVia(*end);
      }
    }
  }
};

}  // namespace

TBoardLayout MakeBoardLayout(uint32_t seed) { return TLayoutBuilder(seed).Build(); }

bool OnBoard(const TBoardLayout& layout, double x, double y) {
  if (!(x >= 0 && y >= 0 && x < layout.widthMm && y < layout.heightMm)) return false;
  if (!layout.edge.mask.inside.empty()) return layout.edge.mask.Covers(x, y);
  const TRect& notch = layout.edge.notch;
  if (x >= notch.left && x < notch.right && y >= notch.top && y < notch.bottom) return false;
  // In a corner's square, the point must lie within the radius of the rounding's centre.
  const double r = layout.edge.cornerRadiusMm;
  const double dx = std::max({r - x, x - (layout.widthMm - r), 0.0});
  const double dy = std::max({r - y, y - (layout.heightMm - r), 0.0});
  return dx * dx + dy * dy <= r * r;
}

bool TBoardMask::Covers(double x, double y) const {
  const int i = static_cast<int>(std::floor(x * pixelsPerMm));
  const int j = static_cast<int>(std::floor(y * pixelsPerMm));
  return i >= 0 && j >= 0 && i < width && j < height && inside[static_cast<size_t>(j) * width + i] != 0;
}

double DistanceOffBoard(const TBoardLayout& layout, double x, double y) {
  const double dx = std::max({-x, x - layout.widthMm, 0.0});
  const double dy = std::max({-y, y - layout.heightMm, 0.0});
  const TBoardMask& mask = layout.edge.mask;
  if (mask.distanceMm.empty()) return std::sqrt(dx * dx + dy * dy);
  // Beyond the rectangle: to its nearest point, and from there to the board.
  const int i = std::clamp(static_cast<int>(x * mask.pixelsPerMm), 0, mask.width - 1);
  const int j = std::clamp(static_cast<int>(y * mask.pixelsPerMm), 0, mask.height - 1);
  return std::sqrt(dx * dx + dy * dy) + mask.distanceMm[static_cast<size_t>(j) * mask.width + i];
}
