// The export's size and file names; its pixels are checked against the view on real
// OpenGL in the integration tests.
#include <gtest/gtest.h>

#include "app/export/export.h"

namespace {

// A request whose faces show `density` picture pixels per rectangle pixel along each axis.
TExportRequest RequestAtDensity(double densityA, double densityB) {
  TExportRequest request;
  request.rectangleWidth = 1004;
  request.rectangleHeight = 578;
  const double densities[] = {densityA, densityB};
  for (int s = 0; s < 2; ++s) {
    TPlaneMapping mapping;
    mapping.nx = {densities[s], 0};
    mapping.ny = {0, densities[s]};
    request.rectangleToPicture[s] = mapping;
  }
  return request;
}

TEST(Export, SizeFollowsTheMoreDetailedPictureWithinTheLimit) {
  const struct {
    double a, b;
    int width, height;
  } cases[] = {
      {0.4, 0.2, 1004, 578},   // never below the view's own size
      {1.0, 2.5, 2510, 1445},  // the denser face decides
      {3.0, 1.0, 3012, 1734},
      {100, 1, 10543, 6069},   // 64 megapixels at most
  };
  for (const auto& c : cases) {
    const TExportSize size = ExportSize(RequestAtDensity(c.a, c.b));
    EXPECT_EQ(size.width, c.width) << c.a << " " << c.b;
    EXPECT_EQ(size.height, c.height) << c.a << " " << c.b;
    EXPECT_LE(int64_t{size.width} * size.height, kMaxExportPixels);
  }
}

TEST(Export, FacesAreNamedBesideTheView) {
  EXPECT_EQ(ExportPaths("/work/board.png", false), std::vector<std::string>{"/work/board.png"});
  EXPECT_EQ(ExportPaths("/work/board.png", true),
            (std::vector<std::string>{"/work/board.png", "/work/board-A.png", "/work/board-B.png"}));
}

}  // namespace
