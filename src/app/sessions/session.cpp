/*
 * Turns a session into JSON text and back, checking what it reads against fixed limits. Reading
 * goes in stages: the size, then a scan that builds nothing, then the tree, from which the Read
 * functions fill a TSession. They see the tree through TField, which knows its own path in the
 * file, and the first value that does not fit throws a TReadFailure that ReadSessionText turns
 * into its error text. Writing builds the tree in a fixed member order, so equal sessions give
 * equal text. Top-level members the reader does not know are kept as text and written back.
 */
#include "app/sessions/session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

namespace {

// Positions beyond this many pixels from the window are no longer a slip of the mouse
// but a broken file.
constexpr double kMaxCoordinate = 1e6;
// A lens term this large folds the photo onto itself: no camera has one.
constexpr double kMaxLensTerm = 1;
// ReadSession accepts zoom steps from 0 to this one, both included.
constexpr int kMaxZoomStepInFile = 24;
// The deepest value the reader looks for is a coordinate of a track, inside six levels: root,
// traces, tracks, track, points, point. The rest is room for unknown members.
constexpr int kMaxNesting = 8;
// Holds for every object in the text, also inside members that the reader does not know.
constexpr size_t kMaxObjectMembers = 64;
// Lists and objects count as values along with what they hold; keys do not.
constexpr size_t kMaxValues = 1000000;
// The session holds an index into this table and the file holds the opacity itself, so reordering
// the entries would change what a stored index means.
constexpr float kMarkOpacities[] = {1.0f, 0.75f, 0.5f, 0.25f};

// Why a file is not a session.
struct TReadFailure {
  // Starts in lower case and has no full stop: the "Error" dialog capitalises it and adds one.
  std::string reason;
};

// A first pass over the text that builds nothing: it checks that the text is JSON and
// within the limits (nesting, entries per list or object, values in all) before the
// second pass turns it into a tree, so a hostile file never costs more than its bytes.
class TSessionScan : public nlohmann::json_sax<TJson> {
 public:
  explicit TSessionScan(size_t textSize) : textSize_(textSize) {}
  // Set before a callback returns false, which makes sax_parse stop and return false as well.
  std::string reason;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& name) override {
    // Kept because the parser reports a key before its value; Open uses it to name a list or
    // object in messages.
    key_ = name;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& failure) override {
    // 406: a number beyond what a double holds.
    if (failure.id == 406) {
      // Such a number is well-formed JSON, so it gets its own message ahead of the tests by
      // position.
      reason = "it holds a number too large to read";
    } else if (textSize_ == 0) {
      // Tested before the position, since with a size of 0 each byte position would pass for "cut
      // short".
      reason = "it is empty";
    } else if (byte >= textSize_) {
      // An error at or beyond the last byte means that the text ran out before the JSON was
      // complete.
      reason = "it is cut short";
    } else {
      reason = "it is not a Tessarine session (not JSON at byte " + std::to_string(byte) + ")";
    }
    return false;
  }

 private:
  // One list or object that has begun and not yet ended, with its entries counted so far. The
  // innermost is last in `open_`.
  struct TOpen {
    bool isArray;
    std::string key;
    size_t entries;
  };
  bool Fail(std::string why) {
    reason = std::move(why);
    return false;
  }
  // Counts one value, both in the whole text and in the list or object around it. The check comes
  // as each entry arrives, so an overlong list stops the scan at its first entry too many.
  bool Value() {
    if (++values_ > kMaxValues) return Fail("it holds far more values than a session has");
    // The root value has no parent whose entries could be counted.
    if (open_.empty()) return true;
    TOpen& parent = open_.back();
    const size_t limit = parent.isArray ? kMaxSessionMarks : kMaxObjectMembers;
    if (++parent.entries > limit) {
      const std::string name = parent.key.empty() ? "a list" : "\"" + parent.key + "\"";
      return Fail(name + " holds more than " + std::to_string(limit) + " entries");
    }
    return true;
  }
  bool Open(bool isArray) {
    // Counted before the push, so that the list or object is an entry of its parent and not of
    // itself.
    if (!Value()) return false;
    // With eight levels open, a ninth is refused.
    if (open_.size() >= kMaxNesting) return Fail("its values are nested too deeply");
    // Only a value directly in an object has a key of its own. In "corners": [[1, 2]] the inner
    // list gets an empty name; `key_` still says "corners", which belongs to the outer one.
    open_.push_back({isArray, open_.empty() || open_.back().isArray ? std::string() : key_, 0});
    return true;
  }
  bool Close() {
    // The parser reports an end only for a list or object it has begun, so there is an entry to
    // remove.
    open_.pop_back();
    return true;
  }
  size_t textSize_;
  std::vector<TOpen> open_;
  std::string key_;
  size_t values_ = 0;
};

// A value of the file, with the way to it for messages ("pictures[1].corners[2]").
struct TField {
  // A reference into the tree, so a field must not outlive it. The tree in ReadSessionText lasts
  // until ReadSession has returned.
  const TJson& value;
  std::string where;

  // For members that must be there. Null counts as present here and fails at the type check that
  // follows.
  TField Member(const char* key) const {
    const auto found = value.find(key);
    if (found == value.end()) throw TReadFailure{"\"" + Join(key) + "\" is missing"};
    return {*found, Join(key)};
  }
  // Null counts as absent, which matches PathValue writing null for an empty path.
  const TJson* Optional(const char* key) const {
    const auto found = value.find(key);
    return found == value.end() || found->is_null() ? nullptr : &*found;
  }
  // The index is not checked here; callers first make sure of the list's size.
  TField Element(size_t index) const { return {value[index], where + "[" + std::to_string(index) + "]"}; }
  // The root has an empty path, so "version" stays "version", while "flipX" in the second picture
  // becomes "pictures[1].flipX".
  std::string Join(const char* key) const { return where.empty() ? key : where + "." + key; }

  [[noreturn]] void Fail(const std::string& what) const { throw TReadFailure{"\"" + where + "\" " + what}; }
  // Returns the field itself, so that a check and the reading of the value fit in one expression.
  const TField& Expect(bool holds, const char* what) const {
    if (!holds) Fail("should be " + std::string(what));
    return *this;
  }
  const TField& Object() const { return Expect(value.is_object(), "an object"); }
  const TField& Array(size_t size) const {
    Expect(value.is_array(), "a list");
    if (value.size() != size) Fail("should hold " + std::to_string(size) + " entries");
    return *this;
  }
  int Flag() const { return Expect(value.is_boolean(), "true or false").value.get<bool>() ? 1 : 0; }
  // A whole number may be written with a fraction of zero ("version": 1.0), as some
  // editors and languages write every number.
  int Integer(int low, int high) const {
    // 1.0 passes because cutting off the fraction changes nothing; 1.5 does not.
    const bool whole = value.is_number_integer() ||
                       (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>());
    Expect(whole, "a whole number");
    // The range is tested as a double, before the cast: 3000000000 is refused here, while casting
    // it to a 32-bit int first would be undefined.
    const double number = value.get<double>();
    if (number < low || number > high) Fail("is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    return static_cast<int>(number);
  }
  double Number(double low, double high) const {
    Expect(value.is_number(), "a number");
    const double number = value.get<double>();
    // Written as a negated "inside" so that a NaN, for which each comparison is false, would be
    // refused too.
    if (!(number >= low && number <= high)) Fail("is out of range");
    return number;
  }
  std::string Text() const { return Expect(value.is_string(), "text").value.get<std::string>(); }
};

TSessionSlot ReadSlot(const TField& field) {
  field.Object();
  TSessionSlot slot;
  // The value is wrapped in a field again so that a wrong type is reported under its full path,
  // such as "pictures[0].path".
  if (const TJson* path = field.Optional("path")) slot.path = TField{*path, field.Join("path")}.Text();
  if (const TJson* relative = field.Optional("relativePath")) {
    slot.relativePath = TField{*relative, field.Join("relativePath")}.Text();
    // Written by hand on Windows, the separators may be backslashes; a session moves
    // between systems, and "/" separates on all of them.
    std::replace(slot.relativePath.begin(), slot.relativePath.end(), '\\', '/');
  }
  slot.flipX = field.Member("flipX").Flag();
  slot.flipY = field.Member("flipY").Flag();
  slot.rotationIndex = field.Member("quarterTurns").Integer(0, 1);
  const TField corners = field.Member("corners");
  corners.Array(4);
  for (size_t k = 0; k < 4; ++k) {
    const TField point = corners.Element(k);
    point.Array(2);
    for (size_t axis = 0; axis < 2; ++axis) {
      // The eight floats lie as x, y pairs: point 2 of the file goes to entries 4 and 5.
      slot.corners[2 * k + axis] = static_cast<float>(point.Element(axis).Number(-kMaxCoordinate, kMaxCoordinate));
    }
  }
  if (const TJson* lens = field.Optional("lens")) {
    const TField terms = TField{*lens, field.Join("lens")}.Object();
    // Once "lens" is given, k1 is required; k2 may be left out and then keeps its default.
    slot.lens.k1 = terms.Member("k1").Number(-kMaxLensTerm, kMaxLensTerm);
    if (const TJson* k2 = terms.Optional("k2")) slot.lens.k2 = TField{*k2, terms.Join("k2")}.Number(-kMaxLensTerm, kMaxLensTerm);
  }
  return slot;
}

TSessionMark ReadMark(const TField& field) {
  field.Object();
  TSessionMark mark;
  mark.x = static_cast<float>(field.Member("x").Number(-kMaxCoordinate, kMaxCoordinate));
  mark.y = static_cast<float>(field.Member("y").Number(-kMaxCoordinate, kMaxCoordinate));
  const TField colour = field.Member("colour");
  colour.Array(3);
  // Colour parts must be whole numbers from 0 to 255; a value outside is refused, not clamped.
  mark.r = colour.Element(0).Integer(0, 255);
  mark.g = colour.Element(1).Integer(0, 255);
  mark.b = colour.Element(2).Integer(0, 255);
  return mark;
}

// ---------------------------------------------------------------- traces

// Sizes on a board: a track, a drill or a pad is never wider than this many mm, and no
// board is larger than this, so a value beyond them is a broken file.
constexpr double kMaxItemMm = 100;
constexpr double kMaxBoardMm = 10000;
constexpr size_t kMaxTraceText = 256;
// Has to name each member that ReadSession takes from the top level. One left out would also be
// kept as unknown, and an old "traces", say, would be written back after the traces had been
// emptied.
constexpr const char* kTopLevelMembers[] = {"format", "version", "pictures", "marks", "markOpacity", "mix", "view", "traces"};

TTracePoint ReadPoint(const TField& field) {
  field.Array(2);
  return {field.Element(0).Number(-kMaxCoordinate, kMaxCoordinate), field.Element(1).Number(-kMaxCoordinate, kMaxCoordinate)};
}

std::string ReadTraceText(const TField& owner, const char* key) {
  const TJson* value = owner.Optional(key);
  if (!value) return "";
  const TField field{*value, owner.Join(key)};
  std::string text = field.Text();
  // Counts bytes, not characters: 256 pass, and a letter that takes two bytes in UTF-8 counts
  // twice.
  if (text.size() > kMaxTraceText) field.Fail("is longer than " + std::to_string(kMaxTraceText) + " bytes");
  return text;
}

TFace ReadFace(const TField& field) {
  const std::string face = field.Text();
  if (face == "A") return TFace::A;
  if (face == "B") return TFace::B;
  // Fail does not return, so no value is needed after it.
  field.Fail("should be \"A\" or \"B\"");
}

TTraceTrack ReadTrack(const TField& field) {
  field.Object();
  TTraceTrack track;
  track.face = ReadFace(field.Member("face"));
  // The lower bound keeps out zero and negative widths.
  track.widthMm = field.Member("width").Number(0.001, kMaxItemMm);
  const TField points = field.Member("points");
  // Array() checks for one exact size, so the open-ended count is tested here. The limit on
  // entries was already applied by the scan.
  points.Expect(points.value.is_array() && points.value.size() >= 2, "a list of two points or more");
  track.points.reserve(points.value.size());
  for (size_t i = 0; i < points.value.size(); ++i) track.points.push_back(ReadPoint(points.Element(i)));
  track.netName = ReadTraceText(field, "net");
  return track;
}

TTraceVia ReadVia(const TField& field) {
  field.Object();
  TTraceVia via;
  via.at = ReadPoint(field.Member("at"));
  via.drillMm = field.Member("drill").Number(0.001, kMaxItemMm);
  // The drill is the lower bound, so it has to be read first. With a drill of 0.8 a diameter of
  // 0.6 is refused and one of 0.8 passes.
  via.diameterMm = field.Member("diameter").Number(via.drillMm, kMaxItemMm);
  via.netName = ReadTraceText(field, "net");
  return via;
}

TTracePad ReadPad(const TField& field) {
  field.Object();
  TTracePad pad;
  pad.at = ReadPoint(field.Member("at"));
  const TField side = field.Member("side");
  const std::string sideName = side.Text();
  if (sideName == "A") {
    pad.side = TTracePad::TSide::A;
  } else if (sideName == "B") {
    pad.side = TTracePad::TSide::B;
  } else if (sideName == "through") {
    pad.side = TTracePad::TSide::Through;
  } else {
    side.Fail("should be \"A\", \"B\" or \"through\"");
  }
  const TField size = field.Member("size");
  size.Array(2);
  pad.widthMm = size.Element(0).Number(0.001, kMaxItemMm);
  pad.heightMm = size.Element(1).Number(0.001, kMaxItemMm);
  // Only a through pad has a drill, and there it is required. On side A or B the member is not
  // looked at and drillMm keeps its default.
  if (pad.side == TTracePad::TSide::Through) pad.drillMm = field.Member("drill").Number(0.001, kMaxItemMm);
  pad.pin = ReadTraceText(field, "pin");
  pad.netName = ReadTraceText(field, "net");
  return pad;
}

// Reads an optional list with one reader for its entries. A missing or null list gives an empty
// vector; one bad entry throws and so ends the reading of the whole file.
template <typename TItem>
std::vector<TItem> ReadItems(const TField& owner, const char* key, TItem (*read)(const TField&)) {
  std::vector<TItem> items;
  const TJson* value = owner.Optional(key);
  if (!value) return items;
  const TField list{*value, owner.Join(key)};
  list.Expect(value->is_array(), "a list");
  items.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) items.push_back(read(list.Element(i)));
  return items;
}

TTraces ReadTraces(const TField& field) {
  field.Object();
  TTraces traces;
  if (const TJson* size = field.Optional("boardSizeMm")) {
    const TField sizeField{*size, field.Join("boardSizeMm")};
    sizeField.Array(2);
    traces.boardSize = TBoardSizeMm{sizeField.Element(0).Number(0.001, kMaxBoardMm), sizeField.Element(1).Number(0.001, kMaxBoardMm)};
  }
  traces.tracks = ReadItems<TTraceTrack>(field, "tracks", ReadTrack);
  traces.vias = ReadItems<TTraceVia>(field, "vias", ReadVia);
  traces.pads = ReadItems<TTracePad>(field, "pads", ReadPad);
  return traces;
}

// Two plain numbers in braces become a JSON list. Pairs that each begin with a string would become
// an object, which is how the items below are built.
TJson PointValue(TTracePoint p) { return {p.x, p.y}; }

// Names are written only when given, as the reader takes a missing one for none.
void AddText(TJson& item, const char* key, const std::string& text) {
  if (!text.empty()) item[key] = text;
}

TJson TracesValue(const TTraces& traces) {
  TJson value = TJson::object();
  // Left out when not set, which the reader takes as no board size.
  if (traces.boardSize) value["boardSizeMm"] = {traces.boardSize->width, traces.boardSize->height};
  TJson tracks = TJson::array();
  for (const TTraceTrack& track : traces.tracks) {
    TJson points = TJson::array();
    for (const TTracePoint& p : track.points) points.push_back(PointValue(p));
    TJson item = {{"face", track.face == TFace::A ? "A" : "B"}, {"width", track.widthMm}, {"points", std::move(points)}};
    AddText(item, "net", track.netName);
    tracks.push_back(std::move(item));
  }
  TJson vias = TJson::array();
  for (const TTraceVia& via : traces.vias) {
    TJson item = {{"at", PointValue(via.at)}, {"drill", via.drillMm}, {"diameter", via.diameterMm}};
    AddText(item, "net", via.netName);
    vias.push_back(std::move(item));
  }
  TJson pads = TJson::array();
  for (const TTracePad& pad : traces.pads) {
    const char* side = pad.side == TTracePad::TSide::A ? "A" : pad.side == TTracePad::TSide::B ? "B" : "through";
    TJson item = {{"at", PointValue(pad.at)}, {"side", side}, {"size", {pad.widthMm, pad.heightMm}}};
    // Written under the same condition as ReadPad requires it, so that a through pad can be read
    // back.
    if (pad.side == TTracePad::TSide::Through) item["drill"] = pad.drillMm;
    AddText(item, "pin", pad.pin);
    AddText(item, "net", pad.netName);
    pads.push_back(std::move(item));
  }
  value["tracks"] = std::move(tracks);
  value["vias"] = std::move(vias);
  value["pads"] = std::move(pads);
  return value;
}

// Gives the unknown top-level members as the text of one object, or "" when there are none: a file
// with an extra "notes" gives {"notes":"..."}. Unknown members deeper in the file are not
// collected.
std::string UnknownMembers(const TJson& root) {
  TJson unknown = TJson::object();
  for (const auto& [key, value] : root.items()) {
    if (std::find(std::begin(kTopLevelMembers), std::end(kTopLevelMembers), key) == std::end(kTopLevelMembers)) {
      unknown[key] = value;
    }
  }
  return unknown.empty() ? "" : unknown.dump();
}

// ---------------------------------------------------------------- the rest

int ReadMarkOpacity(const TField& field) {
  const double opacity = field.Number(0, 1);
  for (int index = 0; index < 4; ++index) {
    // An exact comparison works because 1, 0.75, 0.5 and 0.25 have exact binary forms, in a float
    // as in a double. 0.7 matches none and is refused.
    if (opacity == kMarkOpacities[index]) return index;
  }
  field.Fail("should be 1, 0.75, 0.5 or 0.25");
}

TSession ReadSession(const TJson& root) {
  const TField top{root, ""};
  if (!root.is_object()) throw TReadFailure{"it is not a Tessarine session"};
  const TJson* format = top.Optional("format");
  // The type is tested before get, which would throw the library's own exception for a value that
  // is not a string.
  if (!format || !format->is_string() || format->get<std::string>() != kSessionFormatName) {
    throw TReadFailure{"it is not a Tessarine session"};
  }
  const int version = top.Member("version").Integer(1, INT32_MAX);
  // Tested before the other members are read, so that a newer file gets this message and not a
  // complaint about a member that has changed.
  if (version > kSessionVersion) {
    throw TReadFailure{"it was written by a newer Tessarine (format version " + std::to_string(version) +
                         "; this one reads version " + std::to_string(kSessionVersion) + ")"};
  }
  TSession session;
  const TField pictures = top.Member("pictures");
  pictures.Array(2);
  for (size_t s = 0; s < 2; ++s) session.slots[s] = ReadSlot(pictures.Element(s));
  const TField marks = top.Member("marks");
  marks.Expect(marks.value.is_array(), "a list");
  // The scan has already limited the number of entries, so this reserves no more than
  // kMaxSessionMarks.
  session.marks.reserve(marks.value.size());
  for (size_t i = 0; i < marks.value.size(); ++i) session.marks.push_back(ReadMark(marks.Element(i)));
  session.markAlphaIndex = ReadMarkOpacity(top.Member("markOpacity"));
  session.blendAmount = static_cast<float>(top.Member("mix").Number(0, 1));
  const TField view = top.Member("view");
  view.Object();
  session.zoomStep = view.Member("zoomStep").Integer(0, kMaxZoomStepInFile);
  const TField pan = view.Member("pan");
  pan.Array(2);
  session.panX = pan.Element(0).Number(-kMaxCoordinate, kMaxCoordinate);
  session.panY = pan.Element(1).Number(-kMaxCoordinate, kMaxCoordinate);
  session.perspective = view.Member("perspective").Flag();
  session.difference = view.Member("difference").Flag();
  if (const TJson* traces = top.Optional("traces")) session.traces = ReadTraces({*traces, "traces"});
  session.unknownMembers = UnknownMembers(root);
  return session;
}

TJson PathValue(const std::string& path) { return path.empty() ? TJson(nullptr) : TJson(path); }

// The number as the user set it: the shortest decimal that reads back as the same float
// (0.37, not the 0.3700000047683716 of the float widened to a double).
TJson ShortestNumber(float value) {
  char text[32];
  // Without a given precision, to_chars writes the shortest text that reads back as the same
  // float. It adds no terminating zero, so its end pointer marks where the text stops.
  const auto written = std::to_chars(text, text + sizeof text, value);
  double shortest = value;
  std::from_chars(text, written.ptr, shortest);
  return shortest;
}

}  // namespace

std::optional<std::string> WriteSessionText(const TSession& session, std::string& error) {
  TJson pictures = TJson::array();
  for (const TSessionSlot& slot : session.slots) {
    TJson corners = TJson::array();
    for (int k = 0; k < 4; ++k) corners.push_back({ShortestNumber(slot.corners[2 * k]), ShortestNumber(slot.corners[2 * k + 1])});
    pictures.push_back({{"path", PathValue(slot.path)},
                        {"relativePath", PathValue(slot.relativePath)},
                        {"flipX", slot.flipX != 0},
                        {"flipY", slot.flipY != 0},
                        {"quarterTurns", slot.rotationIndex},
                        {"corners", std::move(corners)}});
    // Written only when there is a correction, so pictures without one have no "lens" member.
    if (!slot.lens.IsNone()) pictures.back()["lens"] = {{"k1", slot.lens.k1}, {"k2", slot.lens.k2}};
  }
  TJson marks = TJson::array();
  for (const TSessionMark& mark : session.marks) {
    marks.push_back({{"x", ShortestNumber(mark.x)}, {"y", ShortestNumber(mark.y)}, {"colour", {mark.r, mark.g, mark.b}}});
  }
  // `markAlphaIndex` is used as an index into the four opacities without a check, so it has to be
  // 0 to 3 here. The flags are written as true or false, as Flag expects them.
  TJson root = {{"format", kSessionFormatName},
                      {"version", kSessionVersion},
                      {"pictures", std::move(pictures)},
                      {"marks", std::move(marks)},
                      {"markOpacity", ShortestNumber(kMarkOpacities[session.markAlphaIndex])},
                      {"mix", ShortestNumber(session.blendAmount)},
                      {"view",
                       {{"zoomStep", session.zoomStep},
                        {"pan", {session.panX, session.panY}},
                        {"perspective", session.perspective != 0},
                        {"difference", session.difference != 0}}}};
  if (!session.traces.Empty()) root["traces"] = TracesValue(session.traces);
  if (!session.unknownMembers.empty()) {
    // Members this build knows win over the ones kept aside.
    const TJson unknown = TJson::parse(session.unknownMembers, nullptr, false);
    if (unknown.is_object()) {
      for (const auto& [key, value] : unknown.items()) {
        if (!root.contains(key)) root[key] = value;
      }
    }
  }
  try {
    // dump throws a type_error when a string is not valid UTF-8. Paths come from the file system
    // and may hold such bytes, hence the message below.
    return root.dump(2) + "\n";
  } catch (const TJson::type_error&) {
    error = "a picture's path is not UTF-8 text, which a session file cannot hold";
    return std::nullopt;
  }
}

std::optional<TSession> ReadSessionText(std::string_view text, std::string& error) {
  if (text.size() > kMaxSessionBytes) {
    error = "it is far larger than a session file";
    return std::nullopt;
  }
  TSessionScan scan(text.size());
  // Runs over the same text before any tree is built, so the limits on nesting and counts hold
  // before memory is spent on the values.
  if (!TJson::sax_parse(text, &scan)) {
    error = scan.reason;
    return std::nullopt;
  }
  try {
    // The scan has accepted the text as JSON, so what is left to fail is its content, which the
    // Read functions report as TReadFailure.
    return ReadSession(TJson::parse(text));
  } catch (const TReadFailure& failure) {
    error = failure.reason;
  }
  return std::nullopt;
}
