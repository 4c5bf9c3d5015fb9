/*
 * Paints one face of a board layout into a raster, from the laminate background upward. Order
 * carries the meaning: each later shape covers what it overlaps, so moving a step changes what
 * shows. The three helpers draw copper grown by a margin, serving both to cut clearances and to
 * paint the copper itself.
 */
#include "face_painter.h"

namespace {

// A hole under the mask shows as a faint dimple; component bodies are black plastic.
constexpr TRgb kTentedHole{18, 74, 38};
constexpr TRgb kBody{28, 28, 30};
// Drills up to this size are vias, the ones a board house tents.
constexpr double kLargestViaMm = 0.5;
// Copper pours stand back this far from the face's other copper.
constexpr double kPourClearanceMm = 0.3;

void PaintTracks(TFaceRaster& raster, const std::vector<TTrack>& tracks, double grow, TRgb colour) {
  for (const TTrack& track : tracks) {
    // Writing i + 1 < size keeps an empty polyline from wrapping the unsigned count. The margin is
    // doubled because a stroke takes its full width, while circles take a radius.
    for (size_t i = 0; i + 1 < track.points.size(); ++i) {
      raster.FillStroke(track.points[i], track.points[i + 1], track.width + 2 * grow, colour);
    }
  }
}

void PaintPads(TFaceRaster& raster, const std::vector<TPad>& pads, double grow, TRgb colour) {
  for (const TPad& pad : pads) {
    const TRect area{pad.area.left - grow, pad.area.top - grow, pad.area.right + grow, pad.area.bottom + grow};
    // A round pad takes its diameter from the width alone; the height only places its centre.
    if (pad.round) {
      raster.FillCircle({(area.left + area.right) / 2, (area.top + area.bottom) / 2}, (area.right - area.left) / 2,
                        colour);
    } else {
      raster.FillRect(area, colour);
    }
  }
}

void PaintRings(TFaceRaster& raster, const std::vector<TDrill>& drills, double grow, TRgb colour) {
  for (const TDrill& drill : drills) {
    raster.FillCircle(drill.centre, drill.ringDiameter / 2 + grow, colour);
  }
}

}  // namespace

TFaceRaster PaintFace(const TBoardLayout& layout, TFaceIndex face, double pixelsPerMm, bool tentedVias) {
  const TFaceLayout& art = layout.faces[face];
  TFaceRaster raster(layout.widthMm, layout.heightMm, pixelsPerMm, kFaceMaskOverLaminate);
  for (const TRect& pour : art.pours) {
    raster.FillRect(pour, kFaceMaskOverCopper);
  }
  // Background colour laid over the pours cuts the gaps: a 0.2 mm track clears a 0.8 mm channel.
  // Without pours the background already shows there.
  if (!art.pours.empty()) {
    PaintTracks(raster, art.tracks, kPourClearanceMm, kFaceMaskOverLaminate);
    PaintPads(raster, art.pads, kPourClearanceMm, kFaceMaskOverLaminate);
    PaintRings(raster, layout.drills, kPourClearanceMm, kFaceMaskOverLaminate);
  }
  PaintTracks(raster, art.tracks, 0, kFaceMaskOverCopper);
  for (const TSilkLine& line : art.silkLines) {
    raster.FillStroke(line.from, line.to, kSilkLineWidthMm, kFaceSilk);
  }
  for (const TRect& dot : art.silkDots) {
    raster.FillRect(dot, kFaceSilk);
  }
  // Pads come after the silk, so ink never covers exposed copper.
  PaintPads(raster, art.pads, 0, kFaceExposedCopper);
  for (const TDrill& drill : layout.drills) {
    const bool tented = tentedVias && drill.holeDiameter <= kLargestViaMm;
    raster.FillCircle(drill.centre, drill.ringDiameter / 2, tented ? kFaceMaskOverCopper : kFaceExposedCopper);
  }
  // A second pass, so that no neighbouring ring can cover a hole. With tenting on, 0.3 and 0.5 mm
  // holes are tented, while 1.0 mm pins stay open.
  for (const TDrill& drill : layout.drills) {
    const bool tented = tentedVias && drill.holeDiameter <= kLargestViaMm;
    raster.FillCircle(drill.centre, drill.holeDiameter / 2, tented ? kTentedHole : kFaceHole);
  }
  for (const TRect& body : art.bodies) {
    raster.FillRect(body, kBody);
  }
  return raster;
}
