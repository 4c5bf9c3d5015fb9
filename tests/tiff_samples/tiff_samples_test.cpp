// The TIFF decoder against real files nobody here wrote: the test images of Debian's
// libtiff source package (scripts/tiff-test-images fetches them; the folder comes in
// TESSARINE_TIFF_IMAGES). Each file's outcome is listed: the ones whose layout the
// loader claims load and match ImageMagick's decode of the same file, the rest are
// refused. A file the list does not know fails the test, so a new version of the package
// is looked at rather than passed over.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/pixmap_loader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum class TOutcome { Loads, Refused };

// Why each one is refused: bilevel (1-bit) and 4-bit pictures, old-style JPEG, LogLuv,
// floating-point samples, grey and alpha in separate planes. The 1 x 1 and 20 x 20 files with looping or chained
// directories load their first page.
const std::map<std::string, TOutcome> kOutcomes = {
    {"custom_dir_EXIF_GPS.tiff", TOutcome::Loads},
    {"deflate-last-strip-extra-data.tiff", TOutcome::Loads},
    {"logluv-3c-16b.tiff", TOutcome::Refused},
    {"lzw-single-strip.tiff", TOutcome::Refused},
    {"minisblack-1c-16b.tiff", TOutcome::Loads},
    {"minisblack-1c-8b.tiff", TOutcome::Loads},
    {"minisblack-2c-8b-alpha.tiff", TOutcome::Refused},
    {"miniswhite-1c-1b.tiff", TOutcome::Refused},
    {"ojpeg_chewey_subsamp21_multi_strip.tiff", TOutcome::Refused},
    {"ojpeg_single_strip_no_rowsperstrip.tiff", TOutcome::Refused},
    {"ojpeg_zackthecat_subsamp22_single_strip.tiff", TOutcome::Refused},
    {"palette-1c-1b.tiff", TOutcome::Refused},
    {"palette-1c-4b.tiff", TOutcome::Refused},
    {"palette-1c-8b.tiff", TOutcome::Loads},
    {"quad-lzw-compat.tiff", TOutcome::Loads},
    {"quad-tile.jpg.tiff", TOutcome::Loads},
    {"rgb-3c-16b.tiff", TOutcome::Loads},
    {"rgb-3c-8b.tiff", TOutcome::Loads},
    {"testfax4.tiff", TOutcome::Refused},
    {"test_float64_predictor2_be_lzw.tif", TOutcome::Refused},
    {"test_float64_predictor2_le_lzw.tif", TOutcome::Refused},
    {"test_ifd_loop_to_first.tif", TOutcome::Loads},
    {"test_ifd_loop_to_self.tif", TOutcome::Loads},
    {"test_two_ifds.tif", TOutcome::Loads},
    {"tiff_with_subifd_chain.tif", TOutcome::Loads},
};

// A decode to compare with: width, height and RGBA8 rows.
struct TReference {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// ImageMagick's decode of the file's first page, as a PAM file with alpha, run without
// a shell so the path is only ever a path.
bool DecodeWithImageMagick(const fs::path& file, const fs::path& output, TReference& reference) {
  std::vector<std::string> arguments = {"convert", file.string() + "[0]", "-depth", "8", "-alpha", "on",
                                        "-type", "TrueColorAlpha", "pam:" + output.string()};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "convert", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream pam(output, std::ios::binary);
  std::string line, key;
  int depth = 0;
  while (std::getline(pam, line) && line != "ENDHDR") {
    std::istringstream fields(line);
    fields >> key;
    if (key == "WIDTH") fields >> reference.width;
    if (key == "HEIGHT") fields >> reference.height;
    if (key == "DEPTH") fields >> depth;
  }
  if (depth != 4 || reference.width <= 0 || reference.height <= 0) return false;
  reference.rgba.resize(static_cast<size_t>(reference.width) * reference.height * 4);
  pam.read(reinterpret_cast<char*>(reference.rgba.data()), static_cast<std::streamsize>(reference.rgba.size()));
  return static_cast<bool>(pam);
}

// Colour as shown over any background: multiplied by alpha, so the colour of a fully
// transparent pixel (which no decoder need keep) does not count.
int Shown(int colour, int alpha) { return (colour * alpha + 127) / 255; }

// The largest difference of a channel between the loaded picture and the reference.
int LargestDifference(const TPixmap& loaded, const TReference& reference) {
  int largest = 0;
  for (int y = 0; y < loaded.height; ++y) {
    for (int x = 0; x < loaded.width; ++x) {
      const uint32_t pixel = loaded.ReadPixel(x, y);
      const uint8_t* expected = reference.rgba.data() + (static_cast<size_t>(y) * reference.width + x) * 4;
      const int alpha = static_cast<int>(pixel >> 24);
      largest = std::max(largest, std::abs(alpha - expected[3]));
      for (int c = 0; c < 3; ++c) {
        const int colour = static_cast<int>((pixel >> (16 - 8 * c)) & 0xFF);
        largest = std::max(largest, std::abs(Shown(colour, alpha) - Shown(expected[c], expected[3])));
      }
    }
  }
  return largest;
}

TEST(TiffSamplesTest, ClaimedFilesMatchAnIndependentDecodeAndTheRestAreRefused) {
  const char* folder = std::getenv("TESSARINE_TIFF_IMAGES");
  ASSERT_NE(folder, nullptr) << "TESSARINE_TIFF_IMAGES names the folder of libtiff's test images";
  const fs::path output = fs::temp_directory_path() / ("tessarine-tiff-reference-" + std::to_string(::getpid()) + ".pam");
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if (extension != ".tif" && extension != ".tiff") continue;
    SCOPED_TRACE(name);
    const auto outcome = kOutcomes.find(name);
    ASSERT_NE(outcome, kOutcomes.end()) << "a test image this list does not know: decide whether it is claimed";
    ++checked;
    const auto loaded = LoadPixmap(entry.path().string());
    if (outcome->second == TOutcome::Refused) {
      EXPECT_EQ(loaded, nullptr);
      continue;
    }
    ASSERT_NE(loaded, nullptr);
    TReference reference;
    ASSERT_TRUE(DecodeWithImageMagick(entry.path(), output, reference));
    ASSERT_EQ(loaded->width, reference.width);
    ASSERT_EQ(loaded->height, reference.height);
    // 16-bit samples: one decoder keeps the high byte, the other rounds.
    EXPECT_LE(LargestDifference(*loaded, reference), 1);
  }
  fs::remove(output);
  EXPECT_EQ(checked, static_cast<int>(kOutcomes.size()));
}

}  // namespace
