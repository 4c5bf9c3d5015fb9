#include "layer_board.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <queue>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "face_painter.h"
#include "imaging/pixmap_loader.h"

namespace {

// Laminate bared by a mask opening with no copper under it.
constexpr TRgb kBareLaminate{168, 150, 96};

// One layer as a byte per pixel: 255 where the layer draws.
cv::Mat ReadLayer(const std::filesystem::path& path, bool optional, const cv::Size& size) {
  if (optional && !std::filesystem::exists(path)) return cv::Mat::zeros(size, CV_8U);
  const std::shared_ptr<TPixmap> picture = LoadPixmap(path.string());
  if (!picture) throw std::runtime_error("cannot read the layer picture " + path.string());
  if (size != cv::Size() && size != cv::Size(picture->width, picture->height)) {
    throw std::runtime_error(path.string() + " is not the size of the outline's picture");
  }
  cv::Mat layer(picture->height, picture->width, CV_8U);
  const int step = BytesPerPixel(picture->format);
  for (int y = 0; y < picture->height; ++y) {
    const uint8_t* row = picture->Row(y);
    for (int x = 0; x < picture->width; ++x) layer.at<uint8_t>(y, x) = row[x * step] > 127 ? 255 : 0;
  }
  return layer;
}

// The board's pixels from its outline's lines: the regions between the lines, counted
// from the outside in, alternate between off and on the board (a cut-out inside the board
// is off it again); the lines themselves, a tenth of a millimetre or so, count as board.
cv::Mat BoardFromOutline(const cv::Mat& lines) {
  // A clear frame round the picture, since gerbv draws the outline up to its edge.
  cv::Mat framed;
  cv::copyMakeBorder(lines, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
  cv::Mat regions, strokes;
  const int regionCount = cv::connectedComponents(framed == 0, regions, 4, CV_32S);
  const int strokeCount = cv::connectedComponents(framed, strokes, 8, CV_32S);
  // Which regions each stroke touches, and back.
  std::vector<std::vector<int>> strokeRegions(strokeCount), regionStrokes(regionCount);
  for (int y = 1; y + 1 < framed.rows; ++y) {
    for (int x = 1; x + 1 < framed.cols; ++x) {
      const int stroke = strokes.at<int>(y, x);
      if (stroke == 0) continue;
      for (const cv::Point step : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
        if (framed.at<uint8_t>(y + step.y, x + step.x) != 0) continue;
        const int region = regions.at<int>(y + step.y, x + step.x);
        std::vector<int>& touched = strokeRegions[stroke];
        if (std::find(touched.begin(), touched.end(), region) == touched.end()) {
          touched.push_back(region);
          regionStrokes[region].push_back(stroke);
        }
      }
    }
  }
  // Breadth first from the outside region, a stroke at a time.
  std::vector<int> depth(regionCount, -1);
  std::vector<bool> strokeSeen(strokeCount, false);
  std::queue<int> next;
  depth[regions.at<int>(0, 0)] = 0;
  next.push(regions.at<int>(0, 0));
  while (!next.empty()) {
    const int region = next.front();
    next.pop();
    for (const int stroke : regionStrokes[region]) {
      if (strokeSeen[stroke]) continue;
      strokeSeen[stroke] = true;
      for (const int beyond : strokeRegions[stroke]) {
        if (depth[beyond] >= 0) continue;
        depth[beyond] = depth[region] + 1;
        next.push(beyond);
      }
    }
  }
  // A stroke is board where it borders the board (a stray mark outside it is not).
  std::vector<bool> strokeOnBoard(strokeCount, false);
  for (int stroke = 1; stroke < strokeCount; ++stroke) {
    for (const int region : strokeRegions[stroke]) strokeOnBoard[stroke] = strokeOnBoard[stroke] || depth[region] % 2 == 1;
  }
  cv::Mat board(framed.size(), CV_8U);
  for (int y = 0; y < framed.rows; ++y) {
    for (int x = 0; x < framed.cols; ++x) {
      const int stroke = strokes.at<int>(y, x);
      const bool on = stroke != 0 ? strokeOnBoard[stroke] : depth[regions.at<int>(y, x)] % 2 == 1;
      board.at<uint8_t>(y, x) = on ? 255 : 0;
    }
  }
  return board(cv::Rect(1, 1, lines.cols, lines.rows)).clone();
}

TFaceRaster PaintLayers(const cv::Mat& copper, const cv::Mat& mask, const cv::Mat& silk, const cv::Mat& drill,
                        double pixelsPerMm) {
  TFaceRaster raster(copper.cols / pixelsPerMm, copper.rows / pixelsPerMm, pixelsPerMm, kFaceMaskOverLaminate);
  for (int y = 0; y < std::min(raster.Height(), copper.rows); ++y) {
    uint8_t* row = raster.MutableRow(y);
    for (int x = 0; x < std::min(raster.Width(), copper.cols); ++x) {
      const bool metal = copper.at<uint8_t>(y, x) != 0;
      const bool open = mask.at<uint8_t>(y, x) != 0;
      TRgb colour = open ? (metal ? kFaceExposedCopper : kBareLaminate) : (metal ? kFaceMaskOverCopper : kFaceMaskOverLaminate);
      // Board houses print the legend on the mask only.
      if (silk.at<uint8_t>(y, x) != 0 && !open) colour = kFaceSilk;
      if (drill.at<uint8_t>(y, x) != 0) colour = kFaceHole;
      row[x * 3] = colour.r;
      row[x * 3 + 1] = colour.g;
      row[x * 3 + 2] = colour.b;
    }
  }
  return raster;
}

}  // namespace

TLayerBoard LoadLayerBoard(const std::string& folder) {
  const std::filesystem::path base(folder);
  std::ifstream described(base / "layers.json");
  const nlohmann::json description = nlohmann::json::parse(described, nullptr, false);
  if (!description.is_object() || !description.contains("pixelsPerMm") || !description["pixelsPerMm"].is_number() ||
      !(description["pixelsPerMm"].get<double>() > 0)) {
    throw std::runtime_error("cannot read the layers' resolution from " + (base / "layers.json").string());
  }
  const double pixelsPerMm = description["pixelsPerMm"].get<double>();
  const cv::Mat outline = ReadLayer(base / "outline.png", false, cv::Size());
  const cv::Mat board = BoardFromOutline(outline);
  std::vector<cv::Point> inside;
  cv::findNonZero(board, inside);
  if (inside.empty()) throw std::runtime_error("the outline in " + (base / "outline.png").string() + " encloses nothing");
  const cv::Rect box = cv::boundingRect(inside);
  const auto layer = [&](const char* name, bool optional) {
    return ReadLayer(base / name, optional, outline.size())(box).clone();
  };
  const cv::Mat drill = layer("drill.png", false);

  TBoardLayout layout;
  layout.widthMm = box.width / pixelsPerMm;
  layout.heightMm = box.height / pixelsPerMm;
  const cv::Mat onBoard = board(box).clone();
  cv::Mat distance;
  cv::distanceTransform(onBoard == 0, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  distance /= pixelsPerMm;
  layout.edge.mask = {box.width, box.height, pixelsPerMm, std::vector<uint8_t>(onBoard.reshape(1, 1)),
                      std::vector<float>(distance.reshape(1, 1))};
  // Each drilled hole's centre is its picture's centroid (pixel (i, j) covers [i, i + 1)
  // board pixels); its diameter that of a disc of its area. A slot counts as one hole.
  cv::Mat labels, stats, centroids;
  const int holes = cv::connectedComponentsWithStats(drill, labels, stats, centroids, 8, CV_32S);
  for (int hole = 1; hole < holes; ++hole) {
    const double area = stats.at<int>(hole, cv::CC_STAT_AREA);
    const double diameter = 2 * std::sqrt(area / std::numbers::pi) / pixelsPerMm;
    const TPoint centre{(centroids.at<double>(hole, 0) + 0.5) / pixelsPerMm,
                        (centroids.at<double>(hole, 1) + 0.5) / pixelsPerMm};
    if (OnBoard(layout, centre.x, centre.y)) layout.drills.push_back({centre, diameter, diameter});
  }
  return {layout,
          PaintLayers(layer("top-copper.png", false), layer("top-mask.png", false), layer("top-silk.png", true), drill,
                      pixelsPerMm),
          PaintLayers(layer("bottom-copper.png", false), layer("bottom-mask.png", false), layer("bottom-silk.png", true),
                      drill, pixelsPerMm)};
}
