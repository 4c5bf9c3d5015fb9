// The sample pair's truth must match its pictures: the homography puts board features
// where the photos show them, both faces share the same physical corners, and the
// files written are the ones the program loads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "board_layout.h"
#include "imaging/pixmap_loader.h"
#include "imaging/png_encoder.h"
#include "layer_board.h"
#include "photo_render.h"
#include "sample_board.h"

namespace {

// Small photos and coarse artwork keep the pair fast under the sanitizers.
TSampleOptions SmallOptions(uint32_t seed, double tilt = 10) { return {seed, tilt, 800, 600, 10}; }

// Generating a pair is the slow part: each distinct set of options is made once.
const TSamplePair& SmallPair(uint32_t seed, double tilt = 10) {
  static std::map<std::pair<uint32_t, double>, TSamplePair> made;
  const auto key = std::make_pair(seed, tilt);
  auto found = made.find(key);
  if (found == made.end()) {
    found = made.emplace(key, MakeSamplePair(SmallOptions(seed, tilt))).first;
  }
  return found->second;
}

std::array<double, 2> Project(const std::array<double, 9>& h, double x, double y) {
  const double w = h[6] * x + h[7] * y + h[8];
  return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

const uint8_t* PixelAt(const TSamplePhoto& photo, std::array<double, 2> position) {
  const int x = static_cast<int>(std::lround(position[0]));
  const int y = static_cast<int>(std::lround(position[1]));
  EXPECT_TRUE(x >= 0 && y >= 0 && x < photo.width && y < photo.height) << x << ", " << y;
  return photo.rgb.data() + (static_cast<size_t>(y) * photo.width + x) * 3;
}

struct TFaceCase {
  const char* name;
  const TSamplePhoto& (*photo)(const TSamplePair&);
  // From the top the board's top-left corner is left of its top-right; from below, right.
  bool mirrored;
};

const TFaceCase kFaces[] = {
    {"top", [](const TSamplePair& p) -> const TSamplePhoto& { return p.top; }, false},
    {"bottom", [](const TSamplePair& p) -> const TSamplePhoto& { return p.bottom; }, true},
};

TEST(SamplePair, SameSeedGivesSameBytesAndAnotherSeedDiffers) {
  const TSamplePair again = MakeSamplePair(SmallOptions(1));
  EXPECT_EQ(again.top.rgb, SmallPair(1).top.rgb);
  EXPECT_EQ(again.bottom.rgb, SmallPair(1).bottom.rgb);
  EXPECT_EQ(again.top.boardToPhoto, SmallPair(1).top.boardToPhoto);
  EXPECT_NE(SmallPair(2).top.rgb, SmallPair(1).top.rgb);
  EXPECT_NE(SmallPair(2).bottom.rgb, SmallPair(1).bottom.rgb);
  EXPECT_NE(SmallPair(2).top.boardToPhoto, SmallPair(1).top.boardToPhoto);
}

TEST(SamplePair, CornersAreTheBoardCornersThroughTheHomographyAndMirroredFromBelow) {
  const TSamplePair& pair = SmallPair(3);
  const double w = pair.boardWidthMm;
  const double h = pair.boardHeightMm;
  const std::array<std::array<double, 2>, 4> board = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
  for (const TFaceCase& face : kFaces) {
    SCOPED_TRACE(face.name);
    const TSamplePhoto& photo = face.photo(pair);
    EXPECT_EQ(photo.rgb.size(), static_cast<size_t>(photo.width) * photo.height * 3);
    EXPECT_DOUBLE_EQ(photo.boardToPhoto[8], 1.0);
    double left = photo.width, right = 0;
    for (int i = 0; i < 4; ++i) {
      const auto expected = Project(photo.boardToPhoto, board[i][0], board[i][1]);
      EXPECT_NEAR(photo.corners[i][0], expected[0], 1e-9);
      EXPECT_NEAR(photo.corners[i][1], expected[1], 1e-9);
      left = std::min(left, expected[0]);
      right = std::max(right, expected[0]);
      EXPECT_GT(expected[1], 0);
      EXPECT_LT(expected[1], photo.height - 1);
    }
    // The board fills most of the frame but leaves the table around it.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, photo.width - 1);
    EXPECT_GT((right - left) / photo.width, 0.55);
    EXPECT_LT((right - left) / photo.width, 0.8);
    EXPECT_EQ(photo.corners[0][0] > photo.corners[1][0], face.mirrored);
    EXPECT_EQ(photo.corners[3][0] > photo.corners[2][0], face.mirrored);
  }
}

// Holes go through the board, so each photo shows them where its homography puts
// them: a dark hole, and for the mounting holes a gold ring around it. The header's
// pins lie wherever the seed put them, which catches a map that is off by a mirror.
TEST(SamplePair, DrilledHolesAppearWhereTheHomographyPutsThem) {
  for (const uint32_t seed : {1u, 2u}) {
    const TSamplePair& pair = SmallPair(seed);
    const TBoardLayout layout = MakeBoardLayout(seed);
    for (const TFaceCase& face : kFaces) {
      const TSamplePhoto& photo = face.photo(pair);
      int checked = 0;
      for (const TDrill& drill : layout.drills) {
        if (drill.holeDiameter < 1.0) {
          continue;
        }
        SCOPED_TRACE(testing::Message() << face.name << " seed " << seed << " hole at " << drill.centre.x << ", "
                                        << drill.centre.y);
        const uint8_t* hole = PixelAt(photo, Project(photo.boardToPhoto, drill.centre.x, drill.centre.y));
        EXPECT_LT(std::max({hole[0], hole[1], hole[2]}), 70);
        if (drill.holeDiameter == kMountingHoleMm) {
          const double ringMiddle = (kMountingHoleMm + kMountingRingMm) / 4;
          const uint8_t* ring = PixelAt(photo, Project(photo.boardToPhoto, drill.centre.x + ringMiddle, drill.centre.y));
          EXPECT_GT(ring[0], 150);
          EXPECT_GT(ring[0], ring[2] + 50);
        }
        ++checked;
      }
      EXPECT_GE(checked, 4 + 6);  // the mounting holes and at least a 6-pin header
    }
  }
}

TEST(SamplePair, OnlyATiltedCameraGivesPerspective) {
  for (const double tilt : {0.0, 10.0}) {
    for (const TFaceCase& face : kFaces) {
      SCOPED_TRACE(testing::Message() << face.name << " tilt " << tilt);
      const auto& h = face.photo(SmallPair(4, tilt)).boardToPhoto;
      // How much the projective divisor changes across the board.
      const double perspective = std::abs(h[6]) * 100 + std::abs(h[7]) * 60;
      if (tilt == 0) {
        EXPECT_LT(perspective, 1e-12);
      } else {
        EXPECT_GT(perspective, 0.02);
      }
    }
  }
}

// The harder pairs keep their truth: a shaped outline shows the table where the board is
// cut away and keeps no hole that the cut would break into; a lens moves the corners
// exactly as its own inverse says; a scan is flat, at its resolution, and mirrored
// from below.
TEST(SamplePair, HarderPairsKeepTheirTruth) {
  TSampleOptions notched = SmallOptions(6);
  notched.shape = TBoardShape::Notched;
  const TSamplePair cut = MakeSamplePair(notched);
  TBoardLayout shaped = MakeBoardLayout(6);
  shaped.edge.notch = {38, 0, 62, 5};
  for (const TSampleDrill& drill : cut.drills) EXPECT_TRUE(OnBoard(shaped, drill.x, drill.y)) << drill.x << ", " << drill.y;
  EXPECT_LT(cut.drills.size(), MakeBoardLayout(6).drills.size());
  for (const auto& [pair, tableShows] : {std::make_pair(&cut, true), std::make_pair(&SmallPair(6), false)}) {
    // The table is brown (red above green), the board green.
    const uint8_t* notchMiddle = PixelAt(pair->top, Project(pair->top.boardToPhoto, 50, 2));
    EXPECT_EQ(notchMiddle[0] > notchMiddle[1], tableShows);
  }
  EXPECT_FALSE(OnBoard(MakeBoardLayout(6), -0.1, 10));
  TBoardLayout rounded = MakeBoardLayout(6);
  rounded.edge.cornerRadiusMm = 4;
  EXPECT_FALSE(OnBoard(rounded, 0.5, 0.5));
  EXPECT_TRUE(OnBoard(rounded, 4, 0.5));

  TSampleOptions distorted = SmallOptions(6);
  distorted.lensK1 = {-0.05, 0.03};
  distorted.lensK2 = {0.01, 0};
  const TSamplePair lens = MakeSamplePair(distorted);
  EXPECT_EQ(lens.top.lensK1, -0.05);
  EXPECT_EQ(lens.bottom.lensK1, 0.03);
  EXPECT_EQ(lens.top.lensK2, 0.01);
  const TLens model = MakeLens(-0.05, 0.01, lens.top.width, lens.top.height);
  for (int i = 0; i < 4; ++i) {
    const TPoint pinhole{Project(lens.top.boardToPhoto, i == 1 || i == 2 ? lens.boardWidthMm : 0, i >= 2 ? lens.boardHeightMm : 0)[0],
                         Project(lens.top.boardToPhoto, i == 1 || i == 2 ? lens.boardWidthMm : 0, i >= 2 ? lens.boardHeightMm : 0)[1]};
    const TPoint back = model.Undistort({lens.top.corners[i][0], lens.top.corners[i][1]});
    EXPECT_NEAR(back.x, pinhole.x, 1e-6);
    EXPECT_NEAR(back.y, pinhole.y, 1e-6);
    // Barrel distortion pulls the corners towards the middle.
    EXPECT_LT(std::hypot(lens.top.corners[i][0] - model.centre.x, lens.top.corners[i][1] - model.centre.y),
              std::hypot(pinhole.x - model.centre.x, pinhole.y - model.centre.y) - 1);
  }

  TSampleOptions scanned = SmallOptions(6);
  scanned.scanDotsPerInch = 254;  // 10 pixels per mm
  const TSamplePair scan = MakeSamplePair(scanned);
  EXPECT_EQ(scan.top.width, scan.bottom.width);
  EXPECT_EQ(scan.top.width, 1160);  // the board's 100 mm and 8 mm either side
  for (const TFaceCase& face : kFaces) {
    const auto& h = face.photo(scan).boardToPhoto;
    EXPECT_EQ(h[6], 0);
    EXPECT_EQ(h[7], 0);
    const double determinant = h[0] * h[4] - h[1] * h[3];
    EXPECT_NEAR(std::abs(determinant), 100, 1e-9) << face.name;
    EXPECT_EQ(determinant < 0, face.mirrored) << face.name;
  }
}

// A layer picture as gerbv writes it: white where `draws` says, black elsewhere.
void WriteLayer(const std::filesystem::path& path, int width, int height, const std::function<bool(int, int)>& draws) {
  const std::shared_ptr<TPixmap> picture = TPixmap::Create(width, height, TPixelFormat::RGB8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture->WritePixel(x, y, draws(x, y) ? 0xFFFFFFFFu : 0xFF000000u);
  }
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  TPngEncoder encoder(file, width, height, TPixelFormat::RGB8);
  EXPECT_TRUE(encoder.WriteRows(*picture) && encoder.Finish()) << encoder.Error();
  std::fclose(file);
}

// A real board's layers: the outline's lines enclose the board and, inside it, a round
// cut-out that is off the board again; the board is cut to the outline's box; each drill
// is found at its disc's centre with its diameter; the faces show copper under the mask,
// gold where the mask opens over copper, the legend and the holes.
TEST(LayerBoard, ReadsTheOutlineCutOutsDrillsAndFaces) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "layer-board";
  std::filesystem::create_directories(folder);
  constexpr int kWidth = 240, kHeight = 160;  // at 10 pixels per mm, 24 x 16 mm
  {
    std::ofstream(folder / "layers.json") << R"({"pixelsPerMm": 10})";
  }
  // The board's edge, a line 2 px wide from (20, 10) to (219, 149), and a cut-out of
  // radius 15 round (70, 80).
  const auto edge = [](int x, int y) {
    const bool frame = x >= 20 && x <= 219 && y >= 10 && y <= 149;
    const bool inner = x >= 22 && x <= 217 && y >= 12 && y <= 147;
    const double r = std::hypot(x - 70, y - 80);
    return (frame && !inner) || (r >= 14 && r < 16);
  };
  const auto disc = [](int x, int y, double cx, double cy, double r) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r; };
  WriteLayer(folder / "outline.png", kWidth, kHeight, edge);
  WriteLayer(folder / "drill.png", kWidth, kHeight,
             [&](int x, int y) { return disc(x, y, 150.3, 60.7, 6) || disc(x, y, 190, 120, 4); });
  for (const char* face : {"top", "bottom"}) {
    const std::string name(face);
    WriteLayer(folder / (name + "-copper.png"), kWidth, kHeight,
               [&](int x, int y) { return disc(x, y, 150.3, 60.7, 12) || disc(x, y, 190, 120, 8); });
    WriteLayer(folder / (name + "-mask.png"), kWidth, kHeight,
               [&](int x, int y) { return name == "top" && disc(x, y, 150.3, 60.7, 13); });
  }
  WriteLayer(folder / "top-silk.png", kWidth, kHeight, [](int x, int y) { return y >= 130 && y < 134 && x > 40 && x < 120; });

  const TLayerBoard board = LoadLayerBoard(folder.string());
  EXPECT_NEAR(board.layout.widthMm, 20, 1e-9);
  EXPECT_NEAR(board.layout.heightMm, 14, 1e-9);
  // Board millimetres start at the outline's box: picture pixel (20, 10).
  EXPECT_TRUE(OnBoard(board.layout, 1, 1));
  EXPECT_TRUE(OnBoard(board.layout, 2.5, 7));  // between the edge and the cut-out
  EXPECT_FALSE(OnBoard(board.layout, 5.05, 7.05));  // the cut-out's middle
  EXPECT_FALSE(OnBoard(board.layout, 20.5, 7));
  EXPECT_NEAR(DistanceOffBoard(board.layout, 5.05, 7.05), 1.4, 0.15);
  ASSERT_EQ(board.layout.drills.size(), 2u);
  const TDrill& big = board.layout.drills[0].holeDiameter > 1 ? board.layout.drills[0] : board.layout.drills[1];
  EXPECT_NEAR(big.centre.x, 13.03, 0.02);
  EXPECT_NEAR(big.centre.y, 5.07, 0.02);
  EXPECT_NEAR(big.holeDiameter, 1.2, 0.05);

  const auto colour = [](const TFaceRaster& raster, double xMm, double yMm) {
    const uint8_t* p = raster.Row(int(yMm * 10)) + int(xMm * 10) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_LT(colour(board.top, 13.03, 5.07)[0], 30);                    // the hole
  EXPECT_GT(colour(board.top, 13.03 + 0.9, 5.07)[0], 150);             // gold in the mask's opening
  EXPECT_LT(colour(board.bottom, 13.03 + 0.9, 5.07)[0], 80);           // copper under the bottom's mask
  EXPECT_GT(colour(board.top, 6, 12.1)[2], 200);                       // the legend
  EXPECT_EQ(colour(board.bottom, 6, 12.1), colour(board.bottom, 6, 10));  // no legend below
  std::filesystem::remove_all(folder);
}

// The bottom photo flipped back by a picture editor keeps its truth: the holes lie where
// its homography puts them, and board x runs left to right in it, as in the top photo.
TEST(SamplePair, ABottomPhotoFlippedBackKeepsItsTruth) {
  TSampleOptions options = SmallOptions(1);
  options.bottomUnmirrored = true;
  const TSamplePair flipped = MakeSamplePair(options);
  const TSamplePhoto& bottom = flipped.bottom;
  const auto& h = bottom.boardToPhoto;
  EXPECT_GT(h[0] * h[4] - h[1] * h[3], 0);
  for (const TSampleDrill& drill : flipped.drills) {
    if (drill.diameter < 1.0) continue;
    const uint8_t* hole = PixelAt(bottom, Project(h, drill.x, drill.y));
    EXPECT_LT(std::max({hole[0], hole[1], hole[2]}), 70) << drill.x << ", " << drill.y;
  }
  // The same photo as the camera took it, mirrored.
  const TSamplePhoto& asTaken = SmallPair(1).bottom;
  for (int y = 0; y < bottom.height; y += 97) {
    for (int x = 0; x < bottom.width; x += 89) {
      EXPECT_EQ(bottom.rgb[(size_t(y) * bottom.width + x) * 3], asTaken.rgb[(size_t(y) * bottom.width + bottom.width - 1 - x) * 3]);
    }
  }
}

TEST(SamplePair, RejectsOptionsItCannotPhotograph) {
  const TSampleOptions bad[] = {
      {1, 10, 8, 600, 10}, {1, 10, 800, 0, 10}, {1, 60, 800, 600, 10}, {1, -75, 800, 600, 10}, {1, 10, 800, 600, 0},
  };
  for (const TSampleOptions& options : bad) {
    EXPECT_THROW(MakeSamplePair(options), std::invalid_argument);
  }
  for (const double k : {-0.11, 0.11}) {
    TSampleOptions options = SmallOptions(1);
    options.lensK1 = {0, k};
    EXPECT_THROW(MakeSamplePair(options), std::invalid_argument) << k;
    options.lensK1 = {};
    options.lensK2 = {k, 0};
    EXPECT_THROW(MakeSamplePair(options), std::invalid_argument) << k;
  }
  for (const int dotsPerInch : {99, 2401}) {
    TSampleOptions options = SmallOptions(1);
    options.scanDotsPerInch = dotsPerInch;
    EXPECT_THROW(MakeSamplePair(options), std::invalid_argument) << dotsPerInch;
  }
}

// A scan is written as TIFF, losslessly, with its resolution in the truth.
TEST(WriteSamplePair, WritesAScanAsTiff) {
  TSampleOptions options = SmallOptions(7);
  options.scanDotsPerInch = 127;
  const TSamplePair pair = MakeSamplePair(options);
  const std::string folder = testing::TempDir() + "sample_board_scan";
  std::filesystem::remove_all(folder);
  std::string error;
  ASSERT_TRUE(WriteSamplePair(pair, options, folder, error)) << error;
  std::ifstream truthFile(folder + "/board.json");
  const nlohmann::json truth = nlohmann::json::parse(truthFile);
  EXPECT_EQ(truth["scanDotsPerInch"], 127);
  for (const auto& [key, photo] : {std::make_pair("top", &pair.top), std::make_pair("bottom", &pair.bottom)}) {
    SCOPED_TRACE(key);
    const std::string file = truth[key]["file"];
    EXPECT_EQ(file, std::string("board-") + key + ".tif");
    const auto loaded = LoadPixmap(folder + "/" + file);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->width, photo->width);
    ASSERT_EQ(loaded->height, photo->height);
    int differing = 0;
    for (int y = 0; y < photo->height; ++y) {
      for (int x = 0; x < photo->width; ++x) {
        const uint8_t* rgb = photo->rgb.data() + (static_cast<size_t>(y) * photo->width + x) * 3;
        differing += (loaded->ReadPixel(x, y) & 0xFFFFFFu) != (uint32_t{rgb[0]} << 16 | rgb[1] << 8 | rgb[2]);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(WriteSamplePair, WritesPhotosTheProgramLoadsAndTheirTruth) {
  const TSamplePair& pair = SmallPair(5);
  const std::string folder = testing::TempDir() + "sample_board_test/new/folder";
  std::filesystem::remove_all(testing::TempDir() + "sample_board_test");
  std::string error;
  ASSERT_TRUE(WriteSamplePair(pair, SmallOptions(5), folder, error)) << error;

  std::ifstream truthFile(folder + "/board.json");
  const nlohmann::json truth = nlohmann::json::parse(truthFile);
  EXPECT_EQ(truth["seed"], 5);
  EXPECT_EQ(truth["tiltDegrees"], 10.0);
  EXPECT_EQ(truth["board"]["widthMm"], pair.boardWidthMm);
  EXPECT_EQ(truth["board"]["heightMm"], pair.boardHeightMm);
  for (const auto& [key, photo, file] : {std::make_tuple("top", &pair.top, "board-top.jpg"),
                                         std::make_tuple("bottom", &pair.bottom, "board-bottom.jpg")}) {
    SCOPED_TRACE(key);
    const nlohmann::json& entry = truth[key];
    EXPECT_EQ(entry["file"], file);
    EXPECT_EQ(entry["width"], photo->width);
    EXPECT_EQ(entry["height"], photo->height);
    EXPECT_EQ(entry["homography"].get<std::vector<double>>(),
              std::vector<double>(photo->boardToPhoto.begin(), photo->boardToPhoto.end()));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(entry["corners"][i][0], photo->corners[i][0]);
      EXPECT_EQ(entry["corners"][i][1], photo->corners[i][1]);
    }
    const auto loaded = LoadPixmap(folder + "/" + file);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->width, photo->width);
    ASSERT_EQ(loaded->height, photo->height);
    // JPEG is lossy, but at quality 92 only slightly.
    double difference = 0;
    for (int y = 0; y < photo->height; ++y) {
      for (int x = 0; x < photo->width; ++x) {
        const uint32_t argb = loaded->ReadPixel(x, y);
        const uint8_t* rgb = photo->rgb.data() + (static_cast<size_t>(y) * photo->width + x) * 3;
        difference += std::abs(static_cast<int>((argb >> 16) & 0xFF) - rgb[0]) +
                      std::abs(static_cast<int>((argb >> 8) & 0xFF) - rgb[1]) + std::abs(static_cast<int>(argb & 0xFF) - rgb[2]);
      }
    }
    EXPECT_LT(difference / (3.0 * photo->width * photo->height), 3.0);
  }
}

TEST(WriteSamplePair, ReportsAFolderItCannotCreate) {
  const std::string blocker = testing::TempDir() + "sample_board_blocker";
  std::ofstream(blocker) << "a file, not a folder";
  std::string error;
  EXPECT_FALSE(WriteSamplePair(SmallPair(5), SmallOptions(5), blocker + "/out", error));
  EXPECT_NE(error.find(blocker + "/out"), std::string::npos) << error;
}

}  // namespace
