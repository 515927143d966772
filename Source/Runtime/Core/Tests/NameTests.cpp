#include "UObject/NameTypes.h"

#include "Containers/String.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace NameTests {

std::u16string Repeat(char16_t Char, int32 Count) { return std::u16string(size_t(Count), Char); }

// The table's hash of an 8-bit text (or a wide one of plain ASCII), byte by byte as the table
// defines it, starting from State, so that tests can pick texts that land in one bucket or
// share a hash.
template <typename StringType>
uint32 AsciiNameHash(const StringType& Text, uint32 State = 0) {
    static const std::vector<uint32> Table = [] {
        std::vector<uint32> Result(256);
        for (uint32 Index = 0; Index < 256; ++Index) {
            uint32 Crc = Index << 24;
            for (int32 Bit = 0; Bit < 8; ++Bit) Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : (Crc << 1);
            Result[Index] = Crc;
        }
        return Result;
    }();
    uint32 Hash = State;
    for (auto Char : Text) {
        const uint32 Byte = uint32(std::make_unsigned_t<decltype(Char)>(Char));
        const uint32 Upper = (Byte >= 'a' && Byte <= 'z') ? Byte - 32 : Byte;
        Hash = (Hash >> 8) ^ Table[(Hash ^ Upper) & 0xFF];
    }
    return Hash;
}

// Prefix followed by four bytes that give the whole 8-bit text the hash Target, or an empty
// string when those bytes would not hash as themselves or would end the text early (a zero, or
// a-z, which the hash upper-cases). The hash is linear over GF(2) in the state and the bytes, so
// the four bytes are the solution of a 32 x 32 system.
std::string WithNameHash(const std::string& Prefix, uint32 Target) {
    // Only ever given bytes outside a-z (single bits or zeros), which hash as themselves.
    auto Step4 = [](uint32 State, uint32 Bytes) {
        return AsciiNameHash(std::string{char(Bytes), char(Bytes >> 8), char(Bytes >> 16), char(Bytes >> 24)}, State);
    };
    // Rows: for each bit of the result, which bits of the four bytes flip it, plus the wanted value.
    uint64 Rows[32] = {};
    const uint32 Wanted = Target ^ Step4(AsciiNameHash(Prefix), 0);
    for (int32 Bit = 0; Bit < 32; ++Bit) {
        const uint32 Column = Step4(0, 1u << Bit);
        for (int32 Row = 0; Row < 32; ++Row) Rows[Row] |= uint64((Column >> Row) & 1) << Bit;
    }
    for (int32 Row = 0; Row < 32; ++Row) Rows[Row] |= uint64((Wanted >> Row) & 1) << 32;
    for (int32 Bit = 0; Bit < 32; ++Bit) {
        int32 Pivot = Bit;
        while (Pivot < 32 && !((Rows[Pivot] >> Bit) & 1)) ++Pivot;
        if (Pivot == 32) return std::string();
        std::swap(Rows[Bit], Rows[Pivot]);
        for (int32 Row = 0; Row < 32; ++Row) {
            if (Row != Bit && ((Rows[Row] >> Bit) & 1)) Rows[Row] ^= Rows[Bit];
        }
    }
    std::string Text = Prefix;
    for (int32 Byte = 0; Byte < 4; ++Byte) {
        uint32 Value = 0;
        for (int32 Bit = 0; Bit < 8; ++Bit) Value |= uint32((Rows[Byte * 8 + Bit] >> 32) & 1) << Bit;
        if (Value == 0 || (Value >= 'a' && Value <= 'z')) return std::string();
        Text += char(Value);
    }
    return Text;
}

TEST(NameTest, NoneIsTheEmptyName) {
    EXPECT_EQ(FName(u"None").GetIndex(), 0);
    EXPECT_EQ(FName(u"none"), FName());
    EXPECT_EQ(FName("NONE"), FName());
    EXPECT_EQ(FName(u""), FName());
    EXPECT_EQ(FName(static_cast<const TCHAR*>(nullptr)), FName());
    EXPECT_EQ(FName().ToString(), FString(u"None"));
    EXPECT_TRUE(FName(u"none").IsNone());
}

TEST(NameTest, CaseInsensitiveWithFirstSpellingKept) {
    const FName Lower(u"actor");
    EXPECT_EQ(Lower.GetIndex(), int32(NAME_Actor));
    EXPECT_EQ(Lower.ToString(), FString(u"Actor"));
    EXPECT_TRUE(Lower.ToString().Equals(FString(u"Actor"), ESearchCase::CaseSensitive));

    const FName First(u"MixedCaseFirstSeen");
    const FName Second(u"MIXEDCASEFIRSTSEEN");
    EXPECT_EQ(First, Second);
    EXPECT_TRUE(Second.ToString().Equals(FString(u"MixedCaseFirstSeen"), ESearchCase::CaseSensitive));
}

TEST(NameTest, CaseFoldingIsCLocaleOnly) {
    // Only a-z fold: accented capitals are different text.
    EXPECT_NE(FName(u"Caf\u00e9Fold"), FName(u"CAF\u00c9FOLD"));
    EXPECT_EQ(FName(u"Caf\u00e9Fold"), FName(u"CAF\u00e9FOLD"));
}

TEST(NameTest, NumberSuffixes) {
    struct FCase {
        const char16_t* Text;
        const char16_t* Plain; // entry text
        int32 Number;
    };
    const FCase Cases[] = {
        {u"Actor_0", u"Actor", 1},
        {u"Actor_12", u"Actor", 13},
        {u"Light_5", u"Light", 6},
        {u"Light_05", u"Light_05", 0},
        {u"Actor_012", u"Actor_012", 0},
        {u"Actor_", u"Actor_", 0},
        {u"Actor12", u"Actor12", 0},
        {u"Actor-5", u"Actor-5", 0},
        {u"Actor_2147483648", u"Actor_2147483648", 0},
        {u"Actor_99999999999999999999999", u"Actor_99999999999999999999999", 0},
        {u"Actor_2147483647", u"Actor", int32(0x80000000u)},
        {u"12", u"12", 0},
        {u"A__3", u"A_", 4},
    };
    for (const FCase& Case : Cases) {
        const FName Name(Case.Text);
        EXPECT_EQ(Name.GetPlainNameString(), FString(Case.Plain)) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Name.GetNumber(), Case.Number) << ToUtf8ForTest(Case.Text);
        EXPECT_TRUE(Name.ToString().Equals(FString(Case.Text), ESearchCase::CaseSensitive)) << ToUtf8ForTest(Case.Text);
    }
    EXPECT_EQ(FName(u"Light_5").GetIndex(), FName(u"Light").GetIndex());
    EXPECT_EQ(FName(u"Light_5").Compare(FName(u"Light_4")), 1);
}

TEST(NameTest, EmptyBaseGivesTheEmptyName) {
    const FName Name(u"_7");
    EXPECT_EQ(Name.GetIndex(), 0);
    EXPECT_EQ(Name.GetNumber(), 0);
}

TEST(NameTest, ExplicitNumberKeepsTheTextWhole) {
    const FName Name(u"Foo_3", 5);
    EXPECT_EQ(Name.GetPlainNameString(), FString(u"Foo_3"));
    EXPECT_EQ(Name.GetNumber(), 5);
    EXPECT_EQ(Name.ToString(), FString(u"Foo_3_4"));
    // Number 0 still splits.
    EXPECT_EQ(FName(u"Foo_3", 0).GetNumber(), 4);
}

TEST(NameTest, PlainConstructionDoesNotSplit) {
    EXPECT_EQ(FName::FromPlainWide(u"Plain_5").GetNumber(), 0);
    EXPECT_EQ(FName::FromPlainAnsi("Plain_5").GetPlainNameString(), FString(u"Plain_5"));
    EXPECT_EQ(FName::FromPlainAnsi(""), FName());
}

TEST(NameTest, FindModeDoesNotAdd) {
    const int32 Before = FName::GetNameTable().Num();
    EXPECT_EQ(FName(u"NeverAddedByAnyoneQx", ENameFindMode::Find), FName());
    EXPECT_EQ(FName("NeverAddedByAnyoneQx_3", ENameFindMode::Find), FName());
    EXPECT_EQ(FName::GetNameTable().Num(), Before);
    const FName Added(u"FindAfterAddQx");
    const FName Found(u"findafteraddqx_2", ENameFindMode::Find);
    EXPECT_EQ(Found.GetIndex(), Added.GetIndex());
    EXPECT_EQ(Found.GetNumber(), 3);
}

TEST(NameTest, WideAndAnsiEntriesStayApart) {
    const FName Wide(u"Na\u00efve");
    const FNameEntry* WideEntry = FName::GetEntry(Wide);
    EXPECT_TRUE(WideEntry->IsWide());
    EXPECT_EQ(Wide.ToString(), FString(u"Na\u00efve"));
    EXPECT_NE(FName(u"Naive").GetIndex(), Wide.GetIndex());

    // 8-bit text is always stored as 8 bits; bytes above 127 print as '?'.
    const FName Ansi("Na\xefve");
    EXPECT_FALSE(FName::GetEntry(Ansi)->IsWide());
    EXPECT_NE(Ansi.GetIndex(), Wide.GetIndex());
    EXPECT_EQ(Ansi.ToString(), FString(u"Na?ve"));

    // Wide text of plain ASCII becomes the same 8-bit entry as 8-bit text.
    EXPECT_EQ(FName(u"AsciiEither"), FName("asciieither"));
    EXPECT_FALSE(FName::GetEntry(FName(u"AsciiEither"))->IsWide());
}

TEST(NameTest, ToStringReplacesAndSizesExactly) {
    FString Out(u"previous content that is long");
    FName(u"Light_5").ToString(Out);
    EXPECT_EQ(Out, FString(u"Light_5"));
    EXPECT_EQ(Out.GetCharArray().Max(), 5 + 6);

    FString Appended(u"x:");
    FName(u"Light_5").AppendString(Appended);
    EXPECT_EQ(Appended, FString(u"x:Light_5"));
}

TEST(NameTest, CompareOrdersTextsIgnoringCaseAndNumbers) {
    EXPECT_EQ(FName(u"Apple_1").Compare(FName(u"Apple")), 2);
    EXPECT_EQ(FName(u"Apple").Compare(FName(u"Apple_1")), -2);
    EXPECT_LT(FName(u"apple_9").Compare(FName(u"Banana")), 0);
    EXPECT_GT(FName(u"BANANA").Compare(FName(u"apple_9")), 0);
    EXPECT_LT(FName(u"Apple").Compare(FName(u"ApplePie")), 0);
    // 8-bit against wide: the 8-bit text is widened byte by byte first.
    EXPECT_LT(FName(u"Apple").Compare(FName(u"\u00c0pple")), 0);
    EXPECT_GT(FName(u"\u00c0pple").Compare(FName(u"zebra")), 0);
}

TEST(NameTest, HardcodedNamesHaveFixedIndices) {
    struct FCase {
        EName Index;
        const char16_t* Text;
    };
    const FCase Cases[] = {{NAME_None, u"None"}, {NAME_ByteProperty, u"ByteProperty"},
                           {NAME_Int16Property, u"Int16Property"}, {NAME_Vector, u"Vector"},
                           {NAME_TRUE, u"TRUE"}, {NAME_All, u"All"}, {NAME_Error, u"Error"},
                           {NAME_PerformanceCapture, u"PerformanceCapture"}, {NAME_EditorKeyBindings, u"EditorKeyBindings"}};
    for (const FCase& Case : Cases) {
        EXPECT_EQ(FName(Case.Text).GetIndex(), int32(Case.Index)) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(FName(Case.Index).ToString(), FString(Case.Text));
    }
    EXPECT_EQ(FName(u"vector"), FName(NAME_Vector));
}

TEST(NameTest, ReservedRangeAndFirstRuntimeIndex) {
    FName(u"SomethingAddedAtRunTime");
    const FNameTable& Table = FName::GetNameTable();
    ASSERT_GT(Table.Num(), FName::FirstRuntimeNameIndex);
    EXPECT_EQ(Table.GetEntry(24), nullptr);
    EXPECT_EQ(Table.GetEntry(602), nullptr);
    int32 Registered = 0;
    for (int32 Index = 0; Index < FName::FirstRuntimeNameIndex; ++Index) {
        if (const FNameEntry* Entry = Table.GetEntry(Index)) {
            ++Registered;
            EXPECT_EQ(Entry->GetIndex(), Index);
        }
    }
    EXPECT_EQ(Registered, 148);
    // Run-time names start right after the reserved range.
    ASSERT_NE(Table.GetEntry(FName::FirstRuntimeNameIndex), nullptr);
    EXPECT_GE(FName(u"AnotherRunTimeName").GetIndex(), FName::FirstRuntimeNameIndex);
}

TEST(NameTest, SplitNumberSuffixCutsTheBase) {
    TCHAR Base[8];
    int32 Number = -1;
    EXPECT_TRUE(FName::SplitNumberSuffix(u"LongBaseName_42", Base, 8, Number));
    EXPECT_EQ(FString(Base), FString(u"LongBas"));
    EXPECT_EQ(Number, 42);
    EXPECT_FALSE(FName::SplitNumberSuffix(u"NoSuffix", Base, 8, Number));
}

TEST(NameTest, LongTexts) {
    // A split base is cut to 1023 characters.
    const std::u16string LongBase = Repeat(u'b', 1500) + u"_3";
    const FName Split(LongBase.c_str());
    EXPECT_EQ(Split.GetPlainNameString().Len(), NAME_SIZE - 1);
    EXPECT_EQ(Split.GetNumber(), 4);
    // Text longer than an entry block is still stored whole.
    const std::u16string Huge = Repeat(u'h', 70000);
    const FName HugeName(Huge.c_str());
    EXPECT_EQ(HugeName.ToString().Len(), 70000);
    EXPECT_EQ(FName(Repeat(u'H', 70000).c_str()), HugeName);
}

TEST(NameTest, EntrySize) {
    EXPECT_EQ(FNameEntry::GetSize(u"abc"), 16 + 4);
    EXPECT_EQ(FNameEntry::GetSize(u"ab\u00e9"), 16 + 8);
}

TEST(NameTest, ConcurrentAdditionsGiveOneIndexPerText) {
    FName(u"None"); // the table starts before a second thread exists, as at start-up
    constexpr int32 ThreadCount = 4;
    constexpr int32 TextCount = 3000;
    std::vector<std::u16string> Texts;
    for (int32 Index = 0; Index < TextCount; ++Index) {
        std::u16string Text = u"Concurrent";
        for (int32 Value = Index; Value; Value /= 26) Text += char16_t(u'a' + Value % 26);
        Text += (Index % 3 == 0) ? u"\u00e9" : u"x";
        Texts.push_back(Text);
    }
    std::vector<std::vector<int32>> Indices(ThreadCount, std::vector<int32>(TextCount));
    std::atomic<int32> Ready{0};
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < ThreadCount; ++Thread) {
        Threads.emplace_back([&, Thread] {
            ++Ready;
            while (Ready.load() < ThreadCount) {
            }
            for (int32 Step = 0; Step < TextCount; ++Step) {
                const int32 Index = (Step * 7919 + Thread * 1009) % TextCount; // 7919 is coprime with TextCount
                Indices[Thread][Index] = FName(Texts[Index].c_str()).GetIndex();
            }
        });
    }
    for (std::thread& Thread : Threads) Thread.join();
    std::set<int32> Distinct;
    for (int32 Index = 0; Index < TextCount; ++Index) {
        for (int32 Thread = 1; Thread < ThreadCount; ++Thread) ASSERT_EQ(Indices[Thread][Index], Indices[0][Index]);
        Distinct.insert(Indices[0][Index]);
        EXPECT_EQ(FName::GetNameTable().GetEntry(Indices[0][Index])->GetPlainString(), FString(Texts[Index].c_str()));
    }
    EXPECT_EQ(int32(Distinct.size()), TextCount);
}

TEST(NameTest, TextsSharingAHashStayApart) {
    // Pairs of different texts with one full hash, so only the text comparison tells them apart:
    // one a prefix of the other (entries in a 64 KB block and in a block of their own, ending on
    // and off an 8-byte boundary), and texts of one length that differ before their last bytes.
    struct FCase {
        std::string FirstPrefix;
        std::string SecondPrefix;
        bool bSameLength; // both completed to one hash; otherwise the first is taken as it is
    };
    const std::string Huge(70000, 'H');
    const FCase Cases[] = {
        {"PrefixEntry", "PrefixEntry", false},
        {"PrefixEntry8", "PrefixEntry8", false},
        {Huge, Huge, false},
        {Huge + "HHHHH", Huge + "HHHHH", false},
        {"SameLengthNameA", "SameLengthNameB", true},
        {"Shorter", "Shorted", true},
    };
    for (const FCase& Case : Cases) {
        std::string First;
        std::string Second;
        for (std::string Filler; (First.empty() || Second.empty()) && Filler.size() < 16; Filler += 'Q') {
            First = Case.bSameLength ? WithNameHash(Case.FirstPrefix + Filler, 0x5EED1E55u) : Case.FirstPrefix;
            Second = WithNameHash(Case.SecondPrefix + Filler, AsciiNameHash(First));
        }
        ASSERT_FALSE(First.empty() || Second.empty());
        ASSERT_EQ(AsciiNameHash(Second), AsciiNameHash(First));
        if (Case.bSameLength) { ASSERT_EQ(First.size(), Second.size()); }
        const std::string Label = Case.FirstPrefix.substr(0, 16) + " / " + Case.SecondPrefix.substr(0, 16);
        // The second text goes in first in one half of the cases, so either may be the entry
        // that the other's look-up compares against.
        const bool bSecondFirst = Case.FirstPrefix.size() % 2 == 1;
        const FName SecondName = bSecondFirst ? FName::FromPlainAnsi(Second.c_str()) : FName();
        const FName FirstName = FName::FromPlainAnsi(First.c_str());
        const FName Added = bSecondFirst ? SecondName : FName::FromPlainAnsi(Second.c_str());
        EXPECT_NE(FirstName.GetIndex(), Added.GetIndex()) << Label;
        EXPECT_EQ(FName(First.c_str(), ENameFindMode::Find).GetIndex(), FirstName.GetIndex()) << Label;
        EXPECT_EQ(FName(Second.c_str(), ENameFindMode::Find).GetIndex(), Added.GetIndex()) << Label;
        EXPECT_EQ(FName::GetEntry(FirstName)->GetPlainString().Len(), int32(First.size())) << Label;
        EXPECT_EQ(FName::GetEntry(Added)->GetPlainString().Len(), int32(Second.size())) << Label;
    }
}

TEST(NameTest, LookupsWhileAddingSeeOnlyCompleteNames) {
    FName(u"None"); // the table starts before a second thread exists, as at start-up
    ASSERT_EQ(AsciiNameHash(std::u16string(u"abc")), 0xCDC14898u);
    // All texts share two buckets, so the look-up side of those buckets is regrown many times
    // while the readers scan it.
    constexpr int32 PerBucket = 300;
    constexpr uint32 Buckets[2] = {0x123, 0xABC};
    std::vector<std::u16string> Texts;
    int32 Taken[2] = {0, 0};
    for (int32 Candidate = 0; Taken[0] < PerBucket || Taken[1] < PerBucket; ++Candidate) {
        std::u16string Text = u"Publish";
        for (int32 Value = Candidate; Value; Value /= 26) Text += char16_t(u'a' + Value % 26);
        const uint32 Bucket = AsciiNameHash(Text) & 0xFFF;
        for (int32 Which = 0; Which < 2; ++Which) {
            if (Bucket == Buckets[Which] && Taken[Which] < PerBucket) {
                ++Taken[Which];
                Texts.push_back(Text);
            }
        }
    }
    const int32 TextCount = int32(Texts.size());
    std::vector<std::u16string> UpperTexts;
    for (const std::u16string& Text : Texts) {
        std::u16string Upper = Text;
        for (char16_t& Char : Upper) Char = (Char >= u'a' && Char <= u'z') ? Char - 32 : Char;
        UpperTexts.push_back(Upper);
    }

    constexpr int32 ReaderCount = 3;
    std::vector<int32> Indices(size_t(TextCount), -1); // each written before Published passes it
    std::atomic<int32> Published{0};
    std::atomic<int32> Ready{0};
    std::atomic<int32> MissedPublished{0}; // a published text that a look-up did not find
    std::atomic<int32> WrongEntry{0};      // a found name whose index or entry is not its text's
    std::vector<std::thread> Readers;
    for (int32 Reader = 0; Reader < ReaderCount; ++Reader) {
        Readers.emplace_back([&, Reader] {
            uint32 Random = 2654435761u * uint32(Reader + 1);
            ++Ready;
            for (;;) {
                const int32 Seen = Published.load(std::memory_order_acquire);
                if (Seen == TextCount) break;
                Random = Random * 1664525u + 1013904223u;
                // Mostly texts near the writer's position, where the slots are newest.
                const int32 Pick = (Random >> 8) % 4 ? Seen + int32((Random >> 16) % 8) - 4 : int32((Random >> 12) % TextCount);
                if (Pick < 0 || Pick >= TextCount) continue;
                const FName Found(UpperTexts[size_t(Pick)].c_str(), ENameFindMode::Find);
                if (Found.IsNone()) {
                    if (Pick < Seen) ++MissedPublished;
                    continue;
                }
                const FNameEntry* Entry = FName::GetNameTable().GetEntry(Found.GetIndex());
                if ((Pick < Seen && Found.GetIndex() != Indices[size_t(Pick)]) || !Entry || Entry->GetIndex() != Found.GetIndex() ||
                    !(Entry->GetPlainString() == FString(Texts[size_t(Pick)].c_str()))) {
                    ++WrongEntry;
                }
            }
        });
    }
    while (Ready.load() < ReaderCount) {
    }
    for (int32 Index = 0; Index < TextCount; ++Index) {
        Indices[size_t(Index)] = FName(Texts[size_t(Index)].c_str()).GetIndex();
        Published.store(Index + 1, std::memory_order_release);
    }
    for (std::thread& Reader : Readers) Reader.join();
    EXPECT_EQ(MissedPublished.load(), 0);
    EXPECT_EQ(WrongEntry.load(), 0);
    for (int32 Index = 0; Index < TextCount; ++Index) {
        EXPECT_EQ(FName(UpperTexts[size_t(Index)].c_str(), ENameFindMode::Find).GetIndex(), Indices[size_t(Index)]);
    }
}

// A hard-coded index is stored without a look-up, so a text can end up twice; look-ups then
// resolve it to the newer entry, as the bucket chain (newest first) does.
TEST(NameDeathTest, TextAddedAgainAtAHardcodedIndexResolvesToTheNewerEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const FName Older(u"ShadowedTextQx");
            int32 Index = 24; // a reserved index that no hard-coded name takes
            FName::FindOrAddAnsiEntry("shadowedtextqx", ENameFindMode::Add, true, Index);
            const FName Newer(u"ShadowedTextQx");
            std::exit(Older.GetIndex() >= FName::FirstRuntimeNameIndex && Newer.GetIndex() == 24 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(NameDeathTest, DuplicatedHardcodedIndexIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int32 Index = NAME_Actor;
            FName::FindOrAddWideEntry(u"Impostor", ENameFindMode::Add, true, Index);
        },
        testing::ExitedWithCode(3), "Hardcoded name .* was duplicated");
}

} // namespace NameTests
