// OpenCV as the build links it: a robust homography from exact point pairs and one gross
// outlier must come back to a thousandth of a pixel, with the outlier and only it
// rejected, for each robust method the alignment may use.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace {

// A tilted, turned and scaled view of a board, with a perspective term large enough that
// an affine fit could not match it.
const cv::Matx33d kTrueMapping{0.92, -0.21, 34.5,
                               0.17, 1.08, -12.25,
                               1.5e-4, -2.0e-4, 1.0};

cv::Point2d Map(const cv::Matx33d& mapping, cv::Point2d point) {
  const cv::Vec3d mapped = mapping * cv::Vec3d(point.x, point.y, 1.0);
  return {mapped[0] / mapped[2], mapped[1] / mapped[2]};
}

// Hole-like points spread over a 1000 x 800 photo, no three in a line.
const std::vector<cv::Point2d> kExactSources{{40, 55},   {960, 70},  {930, 760}, {75, 720},
                                             {510, 120}, {300, 430}, {720, 380}, {480, 640}};

struct TRobustMethod {
  const char* name;
  int flag;
};

class OpenCvHomographyTest : public ::testing::TestWithParam<TRobustMethod> {};

TEST_P(OpenCvHomographyTest, RecoversTheMappingAndRejectsTheOutlier) {
  std::vector<cv::Point2d> sources = kExactSources;
  std::vector<cv::Point2d> targets;
  for (const cv::Point2d& source : sources) {
    targets.push_back(Map(kTrueMapping, source));
  }
  // A pair that does not belong: its target lies 60 px from where the mapping puts it.
  const cv::Point2d outlierSource{620, 250};
  sources.push_back(outlierSource);
  targets.push_back(Map(kTrueMapping, outlierSource) + cv::Point2d(45, -40));

  cv::Mat inlierMask;
  const cv::Mat found = cv::findHomography(sources, targets, GetParam().flag, 3.0, inlierMask);
  ASSERT_EQ(found.size(), cv::Size(3, 3));
  ASSERT_EQ(found.type(), CV_64F);

  // OpenCV fits in single precision, so the mapping is compared where it matters: where it
  // puts points of the photo, its corners included, to a thousandth of a pixel.
  const cv::Matx33d recovered(found);
  std::vector<cv::Point2d> probes = kExactSources;
  probes.insert(probes.end(), {{0, 0}, {1000, 0}, {1000, 800}, {0, 800}, outlierSource});
  for (const cv::Point2d& probe : probes) {
    EXPECT_LE(cv::norm(Map(recovered, probe) - Map(kTrueMapping, probe)), 1e-3)
        << "at (" << probe.x << ", " << probe.y << ")";
  }
  ASSERT_EQ(inlierMask.total(), sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    const bool expectedInlier = i < kExactSources.size();
    EXPECT_EQ(inlierMask.at<uchar>(static_cast<int>(i)) != 0, expectedInlier) << "pair " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(RobustMethods, OpenCvHomographyTest,
                         ::testing::Values(TRobustMethod{"Ransac", cv::RANSAC},
                                           TRobustMethod{"UsacDefault", cv::USAC_DEFAULT},
                                           TRobustMethod{"UsacMagsac", cv::USAC_MAGSAC}),
                         [](const ::testing::TestParamInfo<TRobustMethod>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
