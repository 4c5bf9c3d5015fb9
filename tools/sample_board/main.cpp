// tessarine-sample-board: writes a generated pair of board photographs and their truth.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sample_board.h"

namespace {

// Goes to stdout when help is asked for, and to stderr after the message when the arguments are
// wrong.
constexpr const char* kUsage =
    "usage: tessarine-sample-board [--seed N] [--tilt DEG] [--size WxH] [harder pairs] OUTPUT_FOLDER\n"
    "Writes board-top.jpg, board-bottom.jpg and board.json (the cameras' truth) into\n"
    "OUTPUT_FOLDER, creating it if missing. Defaults: --seed 1 --tilt 10 --size 4000x3000.\n"
    "Harder pairs, for checking automatic alignment:\n"
    "  --turn DEG          turn the bottom camera further about its axis\n"
    "  --bottom-scale F    the bottom photo F times the top one's size (0.25 to 4)\n"
    "  --fill F            the board fills F of the frame (0.2 to 1.5; default hand-held)\n"
    "  --shift F           aim the bottom camera F of its photo off the board's centre\n"
    "  --hide F            components hide about F of the top face's holes\n"
    "  --tented            vias under solder mask\n"
    "  --mounting-only     no holes but the four mounting holes\n"
    "  --quality Q         JPEG quality (1 to 100; default 92)\n"
    "  --outline SHAPE     rounded (corners) or notched (a notch in the top edge)\n"
    "  --clutter           nuts, screws, perforated board and more on the table\n"
    "  --lens K1[,K1B]     barrel (K1 < 0) or pincushion (K1 > 0) distortion, -0.1 to\n"
    "                      0.1: the same for both photos, or the top's then the bottom's\n"
    "  --lens-k2 K2[,K2B]  the lens's second term, -0.05 to 0.05, likewise\n"
    "  --scan DPI          both faces scanned flat at DPI (100 to 2400) instead of\n"
    "                      photographed, written as board-top.tif and board-bottom.tif;\n"
    "                      the bottom face mirrored, no perspective, one scale\n"
    "  --layers FOLDER     a real board from its rendered layer pictures (layers.json,\n"
    "                      outline.png, drill.png, {top,bottom}-{copper,mask,silk}.png)\n"
    "  --blur SIGMA        the lens's blur in pixels (0.3 to 4; default 0.7)\n"
    "  --light F           the light falls by F from the centre to an edge (up to 0.5)\n"
    "  --shadow            a soft shadow over part of the board\n"
    "  --bottom-unmirrored the bottom photo flipped back, as a picture editor would\n";

// Accepts the text only if the number uses all of it, so "12x", " 12" and "+12" give nullopt, as
// does a value that T cannot hold. std::from_chars ignores the locale, so the decimal separator is
// always a point.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// Options not named on the command line keep the defaults of TSampleOptions; an empty folder means
// that none has been given yet.
struct TArguments {
  TSampleOptions options;
  std::string folder;
};

// Throws std::invalid_argument with a message for the user.
TArguments ParseArguments(int argc, char** argv) {
  TArguments arguments;
  // Options and the folder may come in any order, and a repeated option overwrites its earlier
  // value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Only tells whether another argument follows, not what it looks like, so that negative values
    // such as "--turn -30" work.
    const bool hasValue = i + 1 < argc;
    if (argument == "--tented") {
      arguments.options.tentedVias = true;
    } else if (argument == "--mounting-only") {
      arguments.options.mountingHolesOnly = true;
    } else if (argument == "--clutter") {
      arguments.options.clutter = true;
    } else if (argument == "--shadow") {
      arguments.options.shadow = true;
    } else if (argument == "--bottom-unmirrored") {
      arguments.options.bottomUnmirrored = true;
    } else if (argument == "--layers") {
      if (!hasValue) throw std::invalid_argument("--layers needs a folder");
      // Stepping i past the value keeps the loop from reading it again as an option or as the
      // output folder. The other options that take a value do the same.
      arguments.options.layersFolder = argv[++i];
    } else if (argument == "--outline") {
      if (!hasValue) throw std::invalid_argument("--outline needs a value");
      const std::string_view value = argv[++i];
      if (value == "rounded") {
        arguments.options.shape = TBoardShape::RoundedCorners;
      } else if (value == "notched") {
        arguments.options.shape = TBoardShape::Notched;
      } else {
        throw std::invalid_argument("--outline wants rounded or notched, not '" + std::string(value) + "'");
      }
    } else if (argument == "--turn" || argument == "--bottom-scale" || argument == "--fill" || argument == "--shift" ||
               argument == "--hide" || argument == "--quality" || argument == "--scan" || argument == "--blur" ||
               argument == "--light") {
      // These options share one path because each takes a single number; the chain of ifs below
      // then stores it in the one field that matches.
      if (!hasValue) {
        throw std::invalid_argument(std::string(argument) + " needs a value");
      }
      const std::string_view value = argv[++i];
      const auto number = ParseNumber<double>(value);
      if (!number) {
        throw std::invalid_argument(std::string(argument) + " wants a number, not '" + std::string(value) + "'");
      }
      // MakeSamplePair checks the ranges.
      if (argument == "--turn") arguments.options.bottomTurnDegrees = *number;
      if (argument == "--bottom-scale") arguments.options.bottomScale = *number;
      if (argument == "--fill") arguments.options.fill = *number;
      if (argument == "--shift") arguments.options.bottomShift = *number;
      if (argument == "--hide") arguments.options.hiddenShare = *number;
      // The cast drops the fraction, so "--quality 92.7" is stored as 92; --scan is cut to a whole
      // number in the same way.
      if (argument == "--quality") arguments.options.jpegQuality = static_cast<int>(*number);
      if (argument == "--scan") arguments.options.scanDotsPerInch = static_cast<int>(*number);
      if (argument == "--blur") arguments.options.blurSigma = *number;
      if (argument == "--light") arguments.options.lightSlope = *number;
    } else if (argument == "--lens" || argument == "--lens-k2") {
      if (!hasValue) throw std::invalid_argument(std::string(argument) + " needs a value");
      const std::string_view value = argv[++i];
      const size_t comma = value.find(',');
      // Without a comma, find returns npos and substr takes the whole text, so the one number
      // serves both photos. "0.05,-0.02" gives 0.05 to the top and -0.02 to the bottom, while
      // "0.05," is refused because the second part is empty.
      const auto top = ParseNumber<double>(value.substr(0, comma));
      const auto bottom = comma == std::string_view::npos ? top : ParseNumber<double>(value.substr(comma + 1));
      if (!top || !bottom) {
        throw std::invalid_argument(std::string(argument) + " wants a number or two separated by a comma, not '" +
                                    std::string(value) + "'");
      }
      // MakeSamplePair checks the ranges.
      (argument == "--lens" ? arguments.options.lensK1 : arguments.options.lensK2) = {*top, *bottom};
    } else if (argument == "--seed" || argument == "--tilt" || argument == "--size") {
      if (!hasValue) {
        throw std::invalid_argument(std::string(argument) + " needs a value");
      }
      const std::string_view value = argv[++i];
      if (argument == "--seed") {
        // Parsing as an unsigned 32-bit number enforces the range in the message: a minus sign or
        // 4294967296 fails to parse.
        const auto seed = ParseNumber<uint32_t>(value);
        if (!seed) {
          throw std::invalid_argument("--seed wants a whole number from 0 to 4294967295, not '" + std::string(value) + "'");
        }
        arguments.options.seed = *seed;
      } else if (argument == "--tilt") {
        const auto tilt = ParseNumber<double>(value);
        // The range is written as a negated "inside" test so that NaN, which std::from_chars can
        // return and which fails every comparison, is refused too. The limits themselves are
        // excluded.
        if (!tilt || !(*tilt > -60 && *tilt < 60)) {
          throw std::invalid_argument("--tilt wants degrees between -60 and 60, not '" + std::string(value) + "'");
        }
        arguments.options.tiltDegrees = *tilt;
      } else {
        // Splits at the first x: "4000x3000" gives 4000 and 3000. A second x stays in the height's
        // text and makes it fail to parse.
        const size_t cross = value.find('x');
        const auto width = ParseNumber<int>(value.substr(0, cross));
        // Without an x there is no height, so a lone "4000" is refused rather than taken as a
        // square.
        const auto height = cross == std::string_view::npos ? std::nullopt : ParseNumber<int>(value.substr(cross + 1));
        // The two null tests must come first, since the comparisons after them dereference the
        // values.
        if (!width || !height || *width < 16 || *height < 16 || *width > 20000 || *height > 20000) {
          throw std::invalid_argument("--size wants WIDTHxHEIGHT, each 16 to 20000 pixels, not '" + std::string(value) +
                                      "'");
        }
        arguments.options.photoWidth = *width;
        arguments.options.photoHeight = *height;
      }
    } else if (argument.starts_with("-") && argument.size() > 1) {
      // Catches mistyped options before they can be taken for the output folder. A lone "-" gets
      // past the length test and counts as a folder name.
      throw std::invalid_argument("unknown option " + std::string(argument));
    } else if (!arguments.folder.empty()) {
      throw std::invalid_argument("only one output folder, please: got '" + arguments.folder + "' and '" +
                                  std::string(argument) + "'");
    } else {
      arguments.folder = argument;
    }
  }
  // Can only be checked after the loop, as the folder may be the last argument.
  if (arguments.folder.empty()) {
    throw std::invalid_argument("missing OUTPUT_FOLDER");
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is recognised only as the sole argument; next to others it reaches ParseArguments and is
  // refused as an unknown option.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Declared outside the try block because the rendering and the final report still need it.
  TArguments arguments;
  try {
    arguments = ParseArguments(argc, argv);
  } catch (const std::invalid_argument& failure) {
    std::fprintf(stderr, "tessarine-sample-board: %s\n%s", failure.what(), kUsage);
    // Exit status 2 marks a wrong command line, and 1 a failure to make or write the pair, so
    // scripts can tell them apart.
    return 2;
  }
  // Started after parsing, so the time reported covers making the pair and writing it.
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  try {
    const TSamplePair pair = MakeSamplePair(arguments.options);
    // Writing reports failure by returning false with the reason in error, whereas exceptions from
    // either call go to the handler below.
    if (!WriteSamplePair(pair, arguments.options, arguments.folder, error)) {
      std::fprintf(stderr, "tessarine-sample-board: %s\n", error.c_str());
      return 1;
    }
  } catch (const std::exception& failure) {
    // Out of memory for a huge --size, most likely.
    std::fprintf(stderr, "tessarine-sample-board: cannot make the photographs: %s\n", failure.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::filesystem::path folder(arguments.folder);
  // A resolution above zero means scans, which the usage text promises as .tif; photographs are
  // .jpg. The names printed here are built separately from the writing, so they must be kept in
  // step with what WriteSamplePair produces.
  const char* extension = arguments.options.scanDotsPerInch > 0 ? "tif" : "jpg";
  // Prints one path per line, top, bottom and then the truth, with the elapsed time in brackets on
  // a fourth line.
  std::printf("%s\n%s\n%s\n(%.1f s)\n", (folder / ("board-top." + std::string(extension))).c_str(),
              (folder / ("board-bottom." + std::string(extension))).c_str(), (folder / "board.json").c_str(), seconds);
  return 0;
}
