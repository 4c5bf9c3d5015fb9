// The file dialog's filter text becomes caption + glob groups matching any letter case.
#include <gtest/gtest.h>

#include "platform/file_filter.h"

namespace {

TEST(ParseFileFilter, MakesCaseInsensitiveGroups) {
  const auto groups = ParseFileFilter("Image Files:gif,png,jpg,bmp,tga,webp;All Files:*");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].caption, "Image Files");
  const std::vector<std::string> images = {"*.[gG][iI][fF]", "*.[pP][nN][gG]", "*.[jJ][pP][gG]",
                                           "*.[bB][mM][pP]", "*.[tT][gG][aA]", "*.[wW][eE][bB][pP]"};
  EXPECT_EQ(groups[0].patterns, images);
  EXPECT_EQ(groups[1].caption, "All Files");
  EXPECT_EQ(groups[1].patterns, std::vector<std::string>{"*"});
}

TEST(ParseFileFilter, SkipsMalformedGroupsAndBlanks) {
  const auto groups = ParseFileFilter(" Pictures : JPG , mp4 ,;no colon;Empty:;:png;");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].caption, "Pictures");
  EXPECT_EQ(groups[0].patterns, (std::vector<std::string>{"*.[jJ][pP][gG]", "*.[mM][pP]4"}));
}

}  // namespace
