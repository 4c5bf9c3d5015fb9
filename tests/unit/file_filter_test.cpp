// The file dialog's filter text becomes caption + extension groups; GTK's globs match
// any letter case.
#include <gtest/gtest.h>

#include "platform/file_filter.h"

namespace {

// Parsing keeps groups and extensions in their written order, and a lone star passes through both
// parser and glob unchanged.
TEST(ParseFileFilter, SplitsCaptionsAndExtensions) {
  const auto groups = ParseFileFilter("Image Files:gif,png,jpg,bmp,tga,webp;All Files:*");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].caption, "Image Files");
  EXPECT_EQ(groups[0].extensions, (std::vector<std::string>{"gif", "png", "jpg", "bmp", "tga", "webp"}));
  EXPECT_EQ(groups[1].caption, "All Files");
  EXPECT_EQ(groups[1].extensions, std::vector<std::string>{"*"});
}

// Blanks are trimmed, letter case is kept and the empty entry after the last comma is dropped. A
// group needs a colon, a caption and at least one extension to survive.
TEST(ParseFileFilter, SkipsMalformedGroupsAndBlanks) {
  const auto groups = ParseFileFilter(" Pictures : JPG , mp4 ,;no colon;Empty:;:png;");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].caption, "Pictures");
  EXPECT_EQ(groups[0].extensions, (std::vector<std::string>{"JPG", "mp4"}));
}

// Only letters become bracket pairs; the digit stays bare.
TEST(CaseInsensitiveGlob, MatchesEveryLetterInEitherCase) {
  EXPECT_EQ(CaseInsensitiveGlob("jpg"), "*.[jJ][pP][gG]");
  EXPECT_EQ(CaseInsensitiveGlob("WebP"), "*.[wW][eE][bB][pP]");
  EXPECT_EQ(CaseInsensitiveGlob("mp4"), "*.[mM][pP]4");
  EXPECT_EQ(CaseInsensitiveGlob("*"), "*");
}

}  // namespace
