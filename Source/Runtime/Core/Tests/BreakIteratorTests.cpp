// Character, word and line boundaries over copies of the caller's text.
#include "Internationalization/BreakIterator.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Restarts with First and calls Next until it returns -1, so earlier moves of the iterator do not
// matter; the iterator ends past its last boundary.
std::vector<int32> Forward(FBreakIterator& Iterator) {
    std::vector<int32> Boundaries;
    for (int32 Position = Iterator.First(); Position != -1; Position = Iterator.Next()) Boundaries.push_back(Position);
    return Boundaries;
}

TEST(BreakIteratorTest, KindsFindTheirBoundaries) {
    const TSharedRef<FBreakIterator> Characters = FBreakIterator::CreateCharacterBreakIterator();
    // A letter with a combining accent and a pair of surrogates are one character each.
    Characters->SetText(FString(u"e\u0301x\U0001F600"));
    // The text is five UTF-16 units: e at 0, the accent at 1, x at 2 and the surrogate pair at 3
    // and 4, so the boundaries are 0, 2, 3 and 5.
    EXPECT_EQ(Forward(*Characters), (std::vector<int32>{0, 2, 3, 5}));

    const TSharedRef<FBreakIterator> Words = FBreakIterator::CreateWordBreakIterator();
    Words->SetText(FString(u"The warden's house."));
    // Each word and each run between words ends at a boundary: The at 3, the space at 4, warden's
    // with its apostrophe at 12, the space at 13, house at 18 and the full stop at 19.
    EXPECT_EQ(Forward(*Words), (std::vector<int32>{0, 3, 4, 12, 13, 18, 19}));
    EXPECT_EQ(Words->Following(5), 12);
    // Following and Preceding give the nearest boundary strictly after or before the offset, and
    // -1 when there is none, as for offset 0.
    EXPECT_EQ(Words->Preceding(5), 4);
    EXPECT_EQ(Words->Preceding(0), -1);
    EXPECT_EQ(Words->Last(), 19);
    EXPECT_EQ(Words->Next(), -1);
    // The failed Next leaves the position at 19, so Previous steps back to 18.
    EXPECT_EQ(Words->Previous(), 18);
    EXPECT_EQ(Words->Current(), 18);

    const TSharedRef<FBreakIterator> Lines = FBreakIterator::CreateLineBreakIterator();
    Lines->SetText(FText::FromString(FString(u"open the door")));
    // Each space stays with the word before it: open ends at 5 and the at 9.
    EXPECT_EQ(Forward(*Lines), (std::vector<int32>{0, 5, 9, 13}));

    Lines->ClearText();
    EXPECT_EQ(Forward(*Lines), (std::vector<int32>{0}));
    EXPECT_EQ(Lines->Next(), -1);
}

TEST(BreakIteratorTest, WorksOnItsOwnCopy) {
    const TSharedRef<FBreakIterator> Words = FBreakIterator::CreateWordBreakIterator();
    {
        // The length only reserves room: the text runs to its terminating zero.
        TCHAR* Text = new TCHAR[12];
        const TCHAR Source[] = u"north wing";
        for (int32 Index = 0; Index < 11; ++Index) Text[Index] = Source[Index];
        // The 2 does not limit the text: the boundaries still reach 10. They are read after the
        // buffer is freed, so SetText must keep its own copy.
        Words->SetText(Text, 2);
        delete[] Text;
    }
    EXPECT_EQ(Forward(*Words), (std::vector<int32>{0, 5, 6, 10}));
}

TEST(BreakIteratorTest, FollowsTheStartUpCultureNotTheCurrentOne) {
    const TSharedRef<FBreakIterator> Before = FBreakIterator::CreateLineBreakIterator();
    Before->SetText(FString(u"a b"));
    // Expected comes from an iterator made before the culture object exists, so the test compares
    // against the start-up rules rather than fixed numbers.
    const std::vector<int32> Expected = Forward(*Before);
    const FScopedTestCulture Thai(u"th");
    const TSharedRef<FBreakIterator> After = FBreakIterator::CreateLineBreakIterator();
    After->SetText(FString(u"a b"));
    EXPECT_EQ(Forward(*After), Expected);
}

} // namespace
