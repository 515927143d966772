// Regular expressions over engine strings.
#include "Containers/String.h"
#include "Internationalization/Regex.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexTest, FindsMatchesAndGroups) {
    const FRegexPattern Pattern(FString(u"<(\\w+)>"));
    ASSERT_TRUE(Pattern.IsValid());
    FRegexMatcher Matcher(Pattern, FString(u"a <b>text</> and <Img>"));
    EXPECT_EQ(Matcher.GetMatchStart(), -1); // before the first match
    ASSERT_TRUE(Matcher.FindNext());
    EXPECT_EQ(Matcher.GetMatchStart(), 2);
    EXPECT_EQ(Matcher.GetMatchEnd(), 5);
    EXPECT_EQ(Matcher.GetGroupStart(1), 3);
    EXPECT_EQ(Matcher.GetGroupEnd(1), 4);
    EXPECT_EQ(Matcher.GetGroupStart(2), -1); // no such group
    ASSERT_TRUE(Matcher.FindNext());
    EXPECT_EQ(Matcher.GetMatchStart(), 17);
    EXPECT_FALSE(Matcher.FindNext());

    // Case-sensitive. The matcher keeps its pattern alive after the pattern handle is gone.
    FRegexMatcher Upper(FRegexPattern(FString(u"I[Mm]G")), FString(u"<Img> <IMG>"));
    ASSERT_TRUE(Upper.FindNext());
    EXPECT_EQ(Upper.GetMatchStart(), 7);
    EXPECT_FALSE(Upper.FindNext());

    // The region restarts the search inside it.
    Matcher.SetRegion(0, 10);
    EXPECT_EQ(Matcher.GetRegionStart(), 0);
    EXPECT_EQ(Matcher.GetRegionEnd(), 10);
    ASSERT_TRUE(Matcher.FindNext());
    EXPECT_EQ(Matcher.GetMatchStart(), 2);
    EXPECT_FALSE(Matcher.FindNext());
}

TEST(RegexTest, InvalidPatternMatchesNothing) {
    const FRegexPattern Broken(FString(u"(unclosed"));
    EXPECT_FALSE(Broken.IsValid());
    FRegexMatcher Matcher(Broken, FString(u"(unclosed"));
    EXPECT_FALSE(Matcher.FindNext());
    EXPECT_EQ(Matcher.GetMatchStart(), -1);
    EXPECT_EQ(Matcher.GetRegionEnd(), -1);
    Matcher.SetRegion(0, 1);
}

} // namespace
