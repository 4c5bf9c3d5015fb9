/*
 * Turns the program's arguments into one TCommandLine and starts the part of it that concerns the
 * window. ParseCommandLine collects options and file names in a single pass, then tries the modes
 * in a fixed order (traces, export, align, plain run), each refusing the options of those after
 * it; a mistake comes back as the Misuse action with a text. OutputProblem tests a file name
 * against the disk before any work is spent on it. ApplyCommandLine hands over a session, or
 * starts a picture load whose result fills the slots later.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/app_state.h"
#include "app/images/image_slots.h"
#include "app/picture_load.h"
#include "app/sessions/session_actions.h"
#include "platform/file_io.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine result;
  // Fields filled before the mistake was met keep their values in the returned copy, so action has
  // to be looked at before the paths.
  auto misuse = [&result](const std::string& what) {
    result.action = TCommandLine::TAction::Misuse;
    result.misuse = what;
    return result;
  };
  std::vector<std::string> files;
  bool optionsEnded = false;
  bool align = false;
  std::string savePath, exportPath;
  // --export-board, --export-svg, --export-nets: the option, what it writes, and where.
  const std::pair<const char*, std::string TCommandLine::*> traceOptions[] = {
      {"--export-board", &TCommandLine::boardPath},
      {"--export-svg", &TCommandLine::svgPath},
      {"--export-nets", &TCommandLine::netsPath}};
  bool tracesAsked = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // After "--" every option test fails and the argument falls through to the file names, so a
    // picture called "--align" can be given as "-- --align".
    if (!optionsEnded && argument == "--align") {
      align = true;
    } else if (!optionsEnded && argument == "--save") {
      // The value is the next argument whatever it looks like; this test for the last position
      // keeps the read of arguments[++i] in range.
      if (i + 1 == arguments.size()) return misuse("--save needs the session file to write");
      if (!savePath.empty()) return misuse("--save is given once: a run writes one session");
      // As the window's "Save As" does, a name without an extension becomes a session's.
      savePath = WithSessionExtension(arguments[++i]);
    } else if (!optionsEnded && argument == "--export") {
      if (i + 1 == arguments.size()) return misuse("--export needs the PNG file to write");
      if (!exportPath.empty()) return misuse("--export is given once: a run writes one PNG");
      exportPath = arguments[++i];
    } else if (!optionsEnded && std::any_of(std::begin(traceOptions), std::end(traceOptions),
                                            [&argument](const auto& option) { return argument == option.first; })) {
      if (i + 1 == arguments.size()) return misuse(argument + " needs the file to write");
      // The table picks the member to fill: "--export-svg t.svg" matches the second entry and sets
      // result.svgPath. A path already filled means the option came twice, while different trace
      // options may be combined in one run.
      for (const auto& [option, path] : traceOptions) {
        if (argument != option) continue;
        if (!(result.*path).empty()) return misuse(argument + " is given once: a run writes one such file");
        result.*path = arguments[i + 1];
      }
      // Steps over the value only after the loop, which reads it at i + 1; without this it would
      // be taken for a file name as well.
      ++i;
      tracesAsked = true;
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      // Answers at once, so later arguments go unchecked, but a mistake earlier on the line has
      // already returned as Misuse.
      result.action = TCommandLine::TAction::Help;
      return result;
    } else if (!optionsEnded && argument == "--version") {
      result.action = TCommandLine::TAction::Version;
      return result;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return misuse("unknown option " + argument);
    } else {
      files.push_back(argument);
    }
  }
  if (tracesAsked) {
    if (align || !savePath.empty() || !exportPath.empty()) {
      return misuse("--export-board, --export-svg and --export-nets go with a session alone");
    }
    if (files.size() != 1) return misuse("--export-board, --export-svg and --export-nets need one session file");
    result.action = TCommandLine::TAction::ExportTraces;
    result.session = files.front();
    return result;
  }
  if (!exportPath.empty()) {
    if (align || !savePath.empty()) return misuse("--export goes with a session alone, not with --align or --save");
    if (files.size() != 1) return misuse("--export needs one session file");
    result.action = TCommandLine::TAction::Export;
    result.session = files.front();
    result.exportPath = exportPath;
    return result;
  }
  // Either option leads here, so that --save without --align is reported rather than ignored. The
  // trace and export modes have returned by now.
  if (align || !savePath.empty()) {
    if (!align) return misuse("--save goes with --align");
    if (files.size() != 2 && !(files.size() == 1 && IsSessionFile(files[0]))) {
      return misuse("--align needs two pictures (one for Image A and one for Image B) or one session");
    }
    if (savePath.empty()) return misuse("--align needs --save and the session file to write");
    result.action = TCommandLine::TAction::Align;
    result.pictures = files;
    result.session = savePath;
    return result;
  }
  // What is left is the window run, with action still Run. A session in any position excludes
  // other files: "A.jpg board.tessarine" passes over the picture, meets the session with two files
  // counted and ends as Misuse.
  for (const std::string& file : files) {
    if (!IsSessionFile(file)) continue;
    if (files.size() > 1) return misuse("a session file is opened alone, without pictures or other sessions");
    result.session = file;
    return result;
  }
  if (files.size() > 2) return misuse("at most two pictures: one for Image A and one for Image B");
  result.pictures = files;
  return result;
}

std::string HelpText() {
  return "Usage: tessarine [PICTURE_A [PICTURE_B] | SESSION.tessarine]\n"
         "       tessarine --align PICTURE_A PICTURE_B --save SESSION.tessarine\n"
         "       tessarine --align ROUGH.tessarine --save SESSION.tessarine\n"
         "       tessarine SESSION.tessarine --export BLEND.png\n"
         "       tessarine SESSION.tessarine [--export-board BOARD.kicad_pcb] [--export-svg TRACES.svg]\n"
         "                                   [--export-nets NETS.csv]\n"
         "Align two photos of a flat object on four corners each and blend them.\n"
         "\n"
         "  PICTURE_A, PICTURE_B  pictures loaded into Image A and Image B at start\n"
         "                        (gif, png, jpg, bmp, tga, webp, tif)\n"
         "  SESSION.tessarine     a saved session, opened at start\n"
         "  --align A B --save S  line pictures A and B up by the holes both faces show,\n"
         "                        without a window, and write the session S\n"
         "  --align R --save S    the same for session R's pictures, refining its handles\n"
         "                        where they are placed\n"
         "  S --export P          write the blend of session S as the PNG P, as \"Export\"\n"
         "                        would, without a window\n"
         "  --export-board F      write session S's traced board as the KiCad board F\n"
         "  --export-svg F        write its traces as an SVG drawing F at true size\n"
         "  --export-nets F       write its nets with their pins and vias as the CSV F\n"
         "  -h, --help            show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Keys: Ctrl+S save the session, Ctrl+Shift+S save it as, Ctrl+O open one,\n"
         "Ctrl+E export the blend as PNG.";
}

std::string VersionText() { return "Tessarine 0.1 Quillon"; }

std::string OutputProblem(const std::string& output, const std::vector<std::string>& inputs) {
  // Made absolute first because a bare name such as "blend.png" has an empty parent path, which
  // the folder test below would reject.
  const std::filesystem::path path = PathFromUtf8(AbsolutePath(output));
  // Given an error code, these calls return false instead of throwing, as equivalent does when the
  // output does not exist yet. The code itself is not looked at.
  std::error_code error;
  for (const std::string& input : inputs) {
    // The same file under any name: a link, a relative path, another letter case where
    // the system ignores it.
    if (!input.empty() && std::filesystem::equivalent(path, PathFromUtf8(input), error)) {
      return "will not write " + output + ": it is one of the files this run reads (" + input + ")";
    }
  }
  if (std::filesystem::is_directory(path, error)) return output + " is a folder";
  const std::filesystem::path folder = path.parent_path();
  if (!std::filesystem::is_directory(folder, error)) return "there is no folder " + Utf8FromPath(folder);
  // Whether the folder takes a new file is known for sure only by making one: the rights
  // may come from groups, access lists or a read-only disk.
  const std::filesystem::path probe = folder / PathFromUtf8(".tessarine-write-test-" + std::to_string(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  // The clock reading in the name keeps the probe apart from files already in the folder, which
  // "wb" would empty.
  std::FILE* file = OpenFile(Utf8FromPath(probe), "wb");
  if (!file) return "cannot write in the folder " + Utf8FromPath(folder) + ": " + std::strerror(errno);
  std::fclose(file);
  std::filesystem::remove(probe, error);
  return "";
}

namespace {

// Into the slot, its canvas grabbed before the next frame draws; a failure says why.
void PlaceCommandLinePicture(int slot, const std::string& path, TLoadedPicture picture) {
  app.grabPending[slot] = PlaceLoadedPicture(slot, path, std::move(picture));
  if (app.grabPending[slot]) return;
  const std::string cause = LoadFailureCause(path);
  if (!cause.empty()) {
    app.fileError.push_back(cause);
  } else {
    app.fileError.push_back("Could not load " + path);
    app.fileError.push_back("Only gif, png, jpg, bmp, tga, webp");
  }
}

}  // namespace

void ApplyCommandLine(const TCommandLine& commandLine) {
  if (!commandLine.session.empty()) {
    // For a window run ParseCommandLine fills either session or pictures, not both, so returning
    // here skips no picture.
    RequestOpenSessionFile(AbsolutePath(commandLine.session));
    return;
  }
  if (commandLine.pictures.empty()) return;
  // Relative names are taken from the working directory at start, so that a session
  // saved later records where the pictures really are.
  std::vector<std::string> paths;
  std::string shownNames;
  for (const std::string& picture : commandLine.pictures) {
    paths.push_back(AbsolutePath(picture));
    shownNames += (shownNames.empty() ? "" : ", ") + Utf8FromPath(PathFromUtf8(picture).filename());
  }
  // Read here and captured by value, so the loading function works on its own copies of the sizes
  // and paths.
  const int fitWidth = FittedWidth(), fitHeight = FittedHeight();
  StartPictureLoad(shownNames, [=](const TLoadProgress& progress) -> TPlaceLoaded {
    // Nothing is on screen yet to take again.
    auto loaded = std::make_shared<std::vector<TLoadedPicture>>(
        LoadOrReusePictures(paths, fitWidth, fitHeight, {}, progress));
    // Loading and placing are split: the outer function does the slow work and returns this one,
    // which changes the slots in app. The pictures sit behind a shared pointer because values
    // captured by copy are const in such a lambda and could not be moved out. Once it has run they
    // are spent, so it is good for one call.
    return [=](bool) {
      // The position in paths is the slot number, A first, and a picture that fails does not stop
      // the next.
      for (size_t slot = 0; slot < paths.size(); ++slot) {
        PlaceCommandLinePicture(static_cast<int>(slot), paths[slot], std::move((*loaded)[slot]));
      }
    };
  });
}
