/*
 * Turns the traces into a KiCad board, an SVG drawing or a CSV list of nets. The two drawing
 * writers first check the board's size, then get a scale from BoardScale and a netlist from
 * BuildNetlist, and send positions through the scale and MmText. The netlist's trackNet, viaNet
 * and padNet run parallel to the traces' own lists, so an item's place in its list also finds its
 * net. The CSV holds no lengths and skips the size check.
 */
#include "tracing/board_writers.h"

#include <charconv>
#include <cmath>
#include <map>

namespace {

// Must pass before a writer goes on, because the writers dereference boardSize without asking
// again. A NaN size is refused too, since it compares false with zero.
bool RequireBoardSize(const TTraces& traces, TTraceFrame frame, std::string& error) {
  if (traces.boardSize && traces.boardSize->width > 0 && traces.boardSize->height > 0 && frame.width > 0 &&
      frame.height > 0) {
    return true;
  }
  error = "the board's size in mm is not set";
  return false;
}

// ---------------------------------------------------------------- KiCad board

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote or a backslash gets a backslash before it, so that it cannot end the string early:
    // a"b is written as "a\"b".
    if (c == '"' || c == '\\') quoted += '\\';
    // A line break becomes a space to keep the string on one line; a CR LF pair gives two spaces.
    if (c == '\n' || c == '\r') {
      quoted += ' ';
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

std::string At(TTracePoint mm) { return MmText(mm.x) + " " + MmText(mm.y); }

// The names carry their quotes already, so they go into the text without Quoted.
const char* CopperLayer(TFace face) { return face == TFace::A ? "\"F.Cu\"" : "\"B.Cu\""; }

// The offset is measured from the footprint's centre, and netCode is KiCad's number, already
// counted from 1.
std::string PadText(const TTracePad& pad, TTracePoint offset, int netCode, const std::string& netName) {
  const std::string number = Quoted(SplitPinName(pad.pin).pin);
  const std::string size = "(size " + MmText(pad.widthMm) + " " + MmText(pad.heightMm) + ")";
  const std::string net = "(net " + std::to_string(netCode) + " " + Quoted(netName) + ")";
  const std::string at = "(at " + At(offset) + ")";
  // A through pad has copper and mask on all layers and a drill, but no paste; the surface pads
  // below name the three layers of their own side.
  if (pad.side == TTracePad::TSide::Through) {
    return "    (pad " + number + " thru_hole circle " + at + " " + size + " (drill " + MmText(pad.drillMm) +
           ") (layers \"*.Cu\" \"*.Mask\") " + net + ")\n";
  }
  const std::string layers = pad.side == TTracePad::TSide::A ? "(layers \"F.Cu\" \"F.Paste\" \"F.Mask\")"
                                                        : "(layers \"B.Cu\" \"B.Paste\" \"B.Mask\")";
  return "    (pad " + number + " smd rect " + at + " " + size + " " + layers + " " + net + ")\n";
}

// Places the footprint at the mean of its pads and writes each pad relative to that point: pads at
// x 10 and 14 give a centre of 12 and offsets of -2 and 2.
std::string FootprintText(const std::string& reference, const std::vector<int>& padIndices, const TTraces& traces,
                          const TBoardScale& scale, const TNetlist& netlist) {
  TTracePoint centre;
  bool allOnB = true;
  for (const int p : padIndices) {
    const TTracePoint mm = scale.ToMm(traces.pads[p].at);
    centre.x += mm.x / padIndices.size();
    centre.y += mm.y / padIndices.size();
    // A single pad on A or through the board is enough to put the whole footprint on the front;
    // only when all lie on B does it go to the back, with its texts mirrored.
    allOnB = allOnB && traces.pads[p].side == TTracePad::TSide::B;
  }
  const char* side = allOnB ? "B" : "F";
  const std::string mirror = allOnB ? " (justify mirror)" : "";
  std::string text = "  (footprint " + Quoted("Tessarine:" + (reference.empty() ? std::string("Pad") : reference)) +
                     " (layer \"" + side + ".Cu\")\n    (at " + At(centre) + ")\n";
  text += "    (fp_text reference " + Quoted(reference) + " (at 0 -1.5) (layer \"" + side +
          ".SilkS\")\n      (effects (font (size 1 1) (thickness 0.15))" + mirror + "))\n";
  text += "    (fp_text value " + Quoted(reference) + " (at 0 1.5) (layer \"" + side +
          ".Fab\")\n      (effects (font (size 1 1) (thickness 0.15))" + mirror + "))\n";
  for (const int p : padIndices) {
    // A footprint's pads are written relative to it; a footprint on the bottom keeps
    // that offset as it lies on the board, so no flip is undone here either.
    const TTracePoint mm = scale.ToMm(traces.pads[p].at);
    // The netlist counts nets from 0, but KiCad keeps 0 for "no net", hence the + 1 here and
    // wherever a net number is written.
    const int net = netlist.padNet[p];
    text += PadText(traces.pads[p], {mm.x - centre.x, mm.y - centre.y}, net + 1, netlist.nets[net].name);
  }
  return text + "  )\n";
}

// The parenthesis opened by kicad_pcb stays open at the end of this text; WriteKicadBoard closes
// it after the last item.
constexpr const char* kKicadHeader =
    "(kicad_pcb (version 20211014) (generator tessarine)\n"
    "  (general\n    (thickness 1.6)\n  )\n"
    "  (paper \"A4\")\n"
    "  (layers\n"
    "    (0 \"F.Cu\" signal)\n    (31 \"B.Cu\" signal)\n"
    "    (34 \"B.Paste\" user)\n    (35 \"F.Paste\" user)\n"
    "    (36 \"B.SilkS\" user \"B.Silkscreen\")\n    (37 \"F.SilkS\" user \"F.Silkscreen\")\n"
    "    (38 \"B.Mask\" user)\n    (39 \"F.Mask\" user)\n"
    "    (44 \"Edge.Cuts\" user)\n    (48 \"B.Fab\" user)\n    (49 \"F.Fab\" user)\n"
    "  )\n"
    "  (setup\n    (pad_to_mask_clearance 0)\n  )\n";

// ---------------------------------------------------------------- SVG

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    // The apostrophe needs no escape because the writer puts attribute values in double quotes.
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string SvgTracks(const TTraces& traces, const TBoardScale& scale, const TNetlist& netlist, TFace face) {
  std::string text;
  // The loop runs over the tracks of both faces and skips the other face inside, because trackNet
  // is indexed by a track's place in the full list.
  for (size_t t = 0; t < traces.tracks.size(); ++t) {
    const TTraceTrack& track = traces.tracks[t];
    if (track.face != face) continue;
    std::string points;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about `"," + text`.
    for (const TTracePoint& p : track.points) {
      if (!points.empty()) points += ' ';
      points += MmText(scale.ToMm(p).x);
      points += ',';
      points += MmText(scale.ToMm(p).y);
    }
    text += "    <polyline points=\"" + points + "\" stroke-width=\"" + MmText(track.widthMm) + "\" data-net=\"" +
            XmlEscaped(netlist.nets[netlist.trackNet[t]].name) + "\"/>\n";
  }
  return text;
}

// ---------------------------------------------------------------- CSV

std::string CsvField(const std::string& text) {
  // Only a comma, a quote or a line break forces quotes around the field; other text goes out
  // unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Inside a quoted field a quote is doubled: a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string MmText(double mm) {
  // An infinity or NaN would be printed as a word, which the readers of these files cannot take as
  // a number.
  if (!std::isfinite(mm)) return "0";
  char text[64];
  // to_chars ignores the locale, so the decimal mark is a point everywhere.
  const auto written = std::to_chars(text, text + sizeof text, mm, std::chars_format::fixed, 4);
  std::string result(text, written.ptr);
  while (result.back() == '0') result.pop_back();
  // The point stops the loop above, so zeros before it survive: 10.0000 is trimmed to "10." and
  // then to "10", while 1.5000 stops at "1.5".
  if (result.back() == '.') result.pop_back();
  // A tiny negative length such as -0.00001 rounds to "-0.0000" and is trimmed to "-0"; the sign
  // is dropped.
  return result == "-0" ? "0" : result;
}

// Writes the nets first, since the pads, segments and vias after them refer to nets by number.
std::optional<std::string> WriteKicadBoard(const TTraces& traces, TTraceFrame frame, std::string& error) {
  if (!RequireBoardSize(traces, frame, error)) return std::nullopt;
  const TBoardScale scale = BoardScale(traces, frame.width, frame.height);
  const TNetlist netlist = BuildNetlist(traces, scale);
  std::string text = kKicadHeader;
  // Net 0 is KiCad's "no net"; ours follow from 1.
  text += "  (net 0 \"\")\n";
  for (size_t n = 0; n < netlist.nets.size(); ++n) text += "  (net " + std::to_string(n + 1) + " " + Quoted(netlist.nets[n].name) + ")\n";

  // The map keeps references sorted, so the order of the footprints follows their names and not
  // the order in which pads were traced.
  std::map<std::string, std::vector<int>> padsOfReference;
  std::vector<std::vector<int>> loosePads;
  for (size_t p = 0; p < traces.pads.size(); ++p) {
    const std::string reference = SplitPinName(traces.pads[p].pin).reference;
    if (reference.empty()) {
      // A pad without a reference gets a footprint of its own; grouped under the empty name,
      // unrelated pads would become one part.
      loosePads.push_back({static_cast<int>(p)});
    } else {
      padsOfReference[reference].push_back(static_cast<int>(p));
    }
  }
  for (const auto& [reference, pads] : padsOfReference) text += FootprintText(reference, pads, traces, scale, netlist);
  for (const auto& pads : loosePads) text += FootprintText("", pads, traces, scale, netlist);

  const TBoardSizeMm size = *traces.boardSize;
  const TTracePoint corners[] = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
  for (int k = 0; k < 4; ++k) {
    // The remainder closes the outline: for k = 3 the line runs from corner 3 back to corner 0.
    text += "  (gr_line (start " + At(corners[k]) + ") (end " + At(corners[(k + 1) % 4]) +
            ") (layer \"Edge.Cuts\") (width 0.1))\n";
  }
  for (size_t t = 0; t < traces.tracks.size(); ++t) {
    const TTraceTrack& track = traces.tracks[t];
    // A track of n points gives n - 1 segments, and a track of one point gives none. Adding 1 to
    // s, rather than subtracting 1 from the unsigned size, keeps an empty track from wrapping
    // round.
    for (size_t s = 0; s + 1 < track.points.size(); ++s) {
      text += "  (segment (start " + At(scale.ToMm(track.points[s])) + ") (end " + At(scale.ToMm(track.points[s + 1])) +
              ") (width " + MmText(track.widthMm) + ") (layer " + CopperLayer(track.face) + ") (net " +
              std::to_string(netlist.trackNet[t] + 1) + "))\n";
    }
  }
  for (size_t v = 0; v < traces.vias.size(); ++v) {
    const TTraceVia& via = traces.vias[v];
    text += "  (via (at " + At(scale.ToMm(via.at)) + ") (size " + MmText(via.diameterMm) + ") (drill " +
            MmText(via.drillMm) + ") (layers \"F.Cu\" \"B.Cu\") (net " + std::to_string(netlist.viaNet[v] + 1) + "))\n";
  }
  // Closes the parenthesis that the header left open.
  return text + ")\n";
}

std::optional<std::string> WriteTracesSvg(const TTraces& traces, TTraceFrame frame, std::string& error) {
  if (!RequireBoardSize(traces, frame, error)) return std::nullopt;
  const TBoardScale scale = BoardScale(traces, frame.width, frame.height);
  const TNetlist netlist = BuildNetlist(traces, scale);
  const std::string width = MmText(traces.boardSize->width), height = MmText(traces.boardSize->height);
  // The size in mm and the viewBox have the same numbers, so one drawing unit is one millimetre
  // and the coordinates below need no conversion.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                     width + "mm\" height=\"" + height + "mm\" viewBox=\"0 0 " + width + " " + height + "\">\n";
  text += "  <g id=\"outline\" fill=\"none\" stroke=\"#202020\" stroke-width=\"0.1\">\n    <rect x=\"0\" y=\"0\" width=\"" +
          width + "\" height=\"" + height + "\"/>\n  </g>\n";
  const char* trackStyle = "fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" opacity=\"0.8\"";
  // The bottom copper is drawn before the top copper, so the top lies over it; the opacity lets
  // the bottom show through.
  text += std::string("  <g id=\"B.Cu\" stroke=\"#3c6ee6\" ") + trackStyle + ">\n" + SvgTracks(traces, scale, netlist, TFace::B) + "  </g>\n";
  text += std::string("  <g id=\"F.Cu\" stroke=\"#dc3c32\" ") + trackStyle + ">\n" + SvgTracks(traces, scale, netlist, TFace::A) + "  </g>\n";
  text += "  <g id=\"pads\" fill=\"#c8a032\">\n";
  for (size_t p = 0; p < traces.pads.size(); ++p) {
    const TTracePad& pad = traces.pads[p];
    const TTracePoint mm = scale.ToMm(pad.at);
    // SVG places a rectangle by its top-left corner, so half the size is taken off the centre: a
    // pad 2 mm wide at x 10 starts at 9.
    text += "    <rect x=\"" + MmText(mm.x - pad.widthMm / 2) + "\" y=\"" + MmText(mm.y - pad.heightMm / 2) + "\" width=\"" +
            MmText(pad.widthMm) + "\" height=\"" + MmText(pad.heightMm) + "\" data-pin=\"" + XmlEscaped(pad.pin) +
            "\" data-net=\"" + XmlEscaped(netlist.nets[netlist.padNet[p]].name) + "\"/>\n";
  }
  text += "  </g>\n  <g id=\"vias\" fill=\"#a0a0a0\">\n";
  for (size_t v = 0; v < traces.vias.size(); ++v) {
    const TTraceVia& via = traces.vias[v];
    const TTracePoint mm = scale.ToMm(via.at);
    text += "    <circle cx=\"" + MmText(mm.x) + "\" cy=\"" + MmText(mm.y) + "\" r=\"" + MmText(via.diameterMm / 2) +
            "\" data-drill=\"" + MmText(via.drillMm) + "\" data-net=\"" +
            XmlEscaped(netlist.nets[netlist.viaNet[v]].name) + "\"/>\n";
  }
  return text + "  </g>\n</svg>\n";
}

// Cannot fail: the board's size is not required, as only names and counts are written.
std::string WriteNetsCsv(const TTraces& traces, TTraceFrame frame) {
  const TNetlist netlist = BuildNetlist(traces, BoardScale(traces, frame.width, frame.height));
  std::string text = "net,pins,vias\n";
  for (const TNet& net : netlist.nets) {
    std::string pins;
    // The pins share one field, separated by spaces; CsvField then quotes the whole if a pin's
    // name needs it.
    for (const std::string& pin : net.pins) pins += (pins.empty() ? "" : " ") + pin;
    text += CsvField(net.name) + "," + CsvField(pins) + "," + std::to_string(net.vias.size()) + "\n";
  }
  return text;
}
