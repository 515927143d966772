/*
 * Checks the byte records an FText is written to and read back from, at the current package
 * version and at older ones. SaveText and LoadText wrap a memory writer and reader set to a chosen
 * version, and RoundTrip chains the two. AppendString, together with AppendInt32 from the archive
 * helpers, builds records by hand so that layouts, version branches and malformed input can be fed
 * straight to the reader. Most tests save first and then load, or hand-build bytes and load them,
 * then compare the display string, history kind, flags and the archive's error and gather state.
 */
#include "ArchiveTestHelpers.h"
#include "Internationalization/Text.h"
#include "Internationalization/TextHistory.h"
#include "Misc/DateTime.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace ArchiveTestHelpers;

// bPersistent goes to the writer, and the tests below show it changes which flags are written;
// Version selects the layout the writer emits.
TArray<uint8> SaveText(FText& Text, bool bPersistent = false, int32 Version = FArchiveVersions::PackageFileVersion) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, bPersistent);
    Writer.SetPackageFileVersion(Version);
    Writer << Text;
    return Bytes;
}

// bOutGather and bOutError are optional; when given, they receive the reader's localisation-gather
// flag and error state after the single text has been read.
FText LoadText(const TArray<uint8>& Bytes, int32 Version = FArchiveVersions::PackageFileVersion, bool* bOutGather = nullptr,
               bool* bOutError = nullptr) {
    FMemoryReader Reader(Bytes);
    Reader.SetPackageFileVersion(Version);
    FText Text;
    Reader << Text;
    if (bOutGather) *bOutGather = Reader.RequiresLocalizationGather();
    if (bOutError) *bOutError = Reader.IsError();
    return Text;
}

// The text is saved and loaded at the current version with a non-persistent writer.
FText RoundTrip(FText Text) { return LoadText(SaveText(Text)); }

// Writes a string the way these records expect it: an int32 count that includes the terminator,
// then every byte including the final NUL. For example, "EUR" becomes count 4 followed by
// 'E','U','R',0, so 8 bytes in all.
void AppendString(TArray<uint8>& Out, const char* Ansi) {
    const int32 Count = int32(std::char_traits<char>::length(Ansi));
    AppendInt32(Out, Count + 1);
    for (int32 Index = 0; Index <= Count; ++Index) Out.Add(uint8(Ansi[Index]));
}

// A text without history is stored as four flag bytes and the kind byte 0xFF. When such a record
// is loaded, the shared empty display string is reused and the stored flags are kept, so flag
// value 2 reads back as culture invariant.
TEST(TextSerializationTest, TextWithoutHistoryIsFiveBytes) {
    FText Empty;
    EXPECT_EQ(ToVector(SaveText(Empty)), (std::vector<int>{0, 0, 0, 0, 0xFF}));

    const FText Loaded = LoadText(Bytes({2, 0, 0, 0, 0xFF}));
    EXPECT_EQ(&Loaded.ToString(), &FText::GetEmpty().ToString());
    EXPECT_FALSE(Loaded.GetHistory().IsValid());
    EXPECT_TRUE(Loaded.IsCultureInvariant());
}

// A history kind the reader does not know empties the text and drops its history. Reading stops
// after the flags and kind, which is why Tell is 5 and the trailing byte stays unread, and the
// archive is not put into an error state.
TEST(TextSerializationTest, UnknownKindEmptiesTheTextAndStops) {
    TArray<uint8> Bytes;
    AppendInt32(Bytes, 0);
    Bytes.Add(42);
    Bytes.Add(0x77); // left unread
    FMemoryReader Reader(Bytes);
    FText Text = FText::FromString(FString(u"was here"));
    Reader << Text;
    EXPECT_TRUE(Text.IsEmpty());
    EXPECT_FALSE(Text.GetHistory().IsValid());
    EXPECT_EQ(Reader.Tell(), 5);
    EXPECT_FALSE(Reader.IsError());

}

// A persistent save clears ConvertedFromString in both the written flags and the text itself. A
// non-persistent save keeps the flag in both places. Stored[0] is the low byte of the int32 flags.
TEST(TextSerializationTest, ConvertedFromStringIsNeverStored) {
    FText Persistent = FText::FromString(FString(u"x"));
    Persistent.MarkConvertedFromString();
    const TArray<uint8> Stored = SaveText(Persistent, true);
    EXPECT_EQ(Persistent.GetFlags() & ETextFlags::ConvertedFromString, 0); // cleared in memory too
    EXPECT_EQ(Stored[0], uint8(ETextFlags::CultureInvariant));

    FText Transient = FText::FromString(FString(u"x"));
    Transient.MarkConvertedFromString();
    const TArray<uint8> InMemory = SaveText(Transient, false);
    EXPECT_NE(Transient.GetFlags() & ETextFlags::ConvertedFromString, 0);
    EXPECT_EQ(InMemory[0], uint8(ETextFlags::CultureInvariant | ETextFlags::ConvertedFromString));
}

// A localised literal loads back onto the same shared table string, while a culture-invariant text
// gets a new string object with equal characters and a Plain history.
TEST(TextSerializationTest, PlainTextsRoundTrip) {
    const FText Literal = FText::CreateLocalizedLiteral(u"Close", u"SerializationTest", u"Close");
    const FText LoadedLiteral = RoundTrip(Literal);
    EXPECT_EQ(&LoadedLiteral.ToString(), &Literal.ToString()); // the table's shared string
    EXPECT_EQ(LoadedLiteral.GetFlags(), int32(ETextFlags::LocalizedLiteral));
    EXPECT_EQ(TextU16(LoadedLiteral.BuildInvariantString()), u"Close");

    const FText Invariant = FText::FromString(FString(u"loose"));
    const FText LoadedInvariant = RoundTrip(Invariant);
    EXPECT_EQ(TextU16(LoadedInvariant), u"loose");
    EXPECT_NE(&LoadedInvariant.ToString(), &Invariant.ToString());
    EXPECT_TRUE(LoadedInvariant.IsCultureInvariant());
    EXPECT_EQ(LoadedInvariant.GetHistory()->GetKind(), ETextHistoryKind::Plain);

    // Layout: flags, kind 0, namespace, key, source.
    FText Copy = Literal;
    // The expected record is the LocalizedLiteral flags, kind 0, then namespace, key and source,
    // each written as AppendString writes it.
    TArray<uint8> Expected;
    AppendInt32(Expected, ETextFlags::LocalizedLiteral);
    Expected.Add(0);
    AppendString(Expected, "SerializationTest");
    AppendString(Expected, "Close");
    AppendString(Expected, "Close");
    EXPECT_EQ(ToVector(SaveText(Copy)), ToVector(Expected));
}

// Nests three kinds of format: named arguments inside a pair-based format inside an ordered
// format. Reloading the outer text therefore rebuilds all of them from the stored recipe. The Big
// argument is 1 << 40 = 1099511627776.
TEST(TextSerializationTest, FormattedTextsStoreTheirRecipe) {
    // The culture without digit grouping, so the large argument shows its bare digits.
    const FScopedTestCulture Culture(u"en-US-POSIX");
    // A fresh key keeps the localisation entry applied below from matching anything an earlier
    // test or run has already localised.
    const FString Key = UniqueTestKey(u"Who");
    FTextNamedArgs Named;
    Named.Add(FString(u"Who"), FTextArgValue(FText::CreateLocalizedLiteral(u"the warden", u"SerializationTest", *Key)));
    Named.Add(FString(u"Count"), FTextArgValue(int32(3)));
    Named.Add(FString(u"Ratio"), FTextArgValue(0.5f));
    Named.Add(FString(u"Big"), FTextArgValue(uint64(1) << 40));
    const FText NamedText = FText::Format(FText::FromString(FString(u"{Who}: {Count}, {Ratio}, {Big}")), Named);

    TArray<FFormatTextArgument> Pairs;
    Pairs.Add(FFormatTextArgument{FText::FromString(FString(u"Inner")), NamedText});
    const FText PairedText = FText::Format(FText::FromString(FString(u"[{Inner}]")), Pairs);
    const FText OrderedText = FText::Format(FText::FromString(FString(u"{0}/{1}")), PairedText, FText::AsNumber(2.25));

    const FText Loaded = RoundTrip(OrderedText);
    EXPECT_EQ(TextU16(Loaded), u"[the warden: 3, 0.5, 1099511627776]/2.25");
    EXPECT_EQ(Loaded.GetHistory()->GetKind(), ETextHistoryKind::OrderedFormat);
    // The loaded history counts as built at the manager's current text revision.
    EXPECT_EQ(Loaded.GetHistory()->GetBuiltRevision(), FTextLocalizationManager::Get().GetTextRevision());
    EXPECT_TRUE(Loaded.IsTransient());

    // The loaded recipe still follows the localisation.
    FTextLoad(1).Entry(0, u"SerializationTest", *Key, SourceHash(u"the warden"), u"le gardien").Apply();
    EXPECT_EQ(TextU16(Loaded), u"[le gardien: 3, 0.5, 1099511627776]/2.25");
}

TEST(TextSerializationTest, NumberTextWithOptions) {
    FNumberFormatOptions Options;
    Options.MinimumFractionalDigits = 2;
    Options.RoundingMode = ERoundingMode::ToNegativeInfinity;
    FText Number = FText::AsNumber(int32(7), &Options);
    // The expected size is 4 + 1 + 9 + 4 + 21 + 4 = 43. The options take 21 bytes: an int32 for
    // the grouping flag, one rounding byte and four int32 digit counts, as NumberOptionsRecord
    // reads them. The empty culture name is only a zero count.
    const TArray<uint8> Bytes = SaveText(Number);
    // flags, kind 4, value (type 0 + 8 bytes), has-options, options (4+1+16), culture name "".
    EXPECT_EQ(Bytes.Num(), 4 + 1 + 9 + 4 + 21 + 4);
    const FText Loaded = LoadText(Bytes);
    // MinimumFractionalDigits of 2 turns the integer 7 into "7.00".
    EXPECT_EQ(TextU16(Loaded), u"7.00");
    EXPECT_EQ(Loaded.GetHistory()->GetKind(), ETextHistoryKind::Number);
}

TEST(TextSerializationTest, CurrencyRecordAndItsOlderForm) {
    const FScopedTestCulture Culture(u"en");
    FNumberFormatOptions Options;
    Options.MaximumFractionalDigits = 0;
    FText Amount = FText::AsCurrency(12.5, FString(u"EUR"), &Options);
    // Only the start of the record is compared: the Transient flags, kind 6 and then the currency
    // code, which comes first at this version.
    const TArray<uint8> Bytes = SaveText(Amount);
    TArray<uint8> Expected;
    AppendInt32(Expected, ETextFlags::Transient);
    Expected.Add(6);
    AppendString(Expected, "EUR");
    EXPECT_EQ(std::vector<int>(Bytes.GetData(), Bytes.GetData() + Expected.Num()), ToVector(Expected));

    const FText Loaded = LoadText(Bytes);
    EXPECT_EQ(Loaded.GetHistory()->GetKind(), ETextHistoryKind::Currency);
    EXPECT_EQ(TextU16(Loaded), TextU16(Amount));

    // Before version 389 no code is stored: the record starts with the value.
    TArray<uint8> Old;
    AppendInt32(Old, 0);
    Old.Add(6);
    Old.Add(uint8(ETextArgType::Int));
    for (int32 Index = 0; Index < 8; ++Index) Old.Add(Index == 0 ? 3 : 0);
    AppendInt32(Old, 0); // no options
    AppendInt32(Old, 0); // no culture name
    bool bError = true;
    const FText LoadedOld = LoadText(Old, 388, nullptr, &bError);
    EXPECT_FALSE(bError);
    EXPECT_EQ(TextU16(LoadedOld), TextU16(FText::AsCurrency(int32(3), FString())));
}

// Kind 5 with an integer value loads without error and keeps a Percent history, but builds an
// empty display string.
TEST(TextSerializationTest, PercentWithIntegerValueBuildsNothing) {
    TArray<uint8> Record;
    AppendInt32(Record, 0);
    Record.Add(5);
    Record.Add(uint8(ETextArgType::Int));
    for (int32 Index = 0; Index < 8; ++Index) Record.Add(Index == 0 ? 1 : 0);
    AppendInt32(Record, 0);
    AppendInt32(Record, 0);
    bool bError = true;
    const FText Loaded = LoadText(Record, FArchiveVersions::PackageFileVersion, nullptr, &bError);
    EXPECT_FALSE(bError);
    EXPECT_EQ(Loaded.GetHistory()->GetKind(), ETextHistoryKind::Percent);
    EXPECT_TRUE(Loaded.IsEmpty());
}

// Date, time and date-time records must keep their history kind and display string through a round
// trip, and the explicit French culture must survive on the date.
TEST(TextSerializationTest, DateRecordsAndTheirTimeZones) {
    const FScopedTestCulture Culture(u"en");
    const FCulturePtr French = FInternationalization::Get()->GetImplementation().FindOrMakeCulture(FString(u"fr"), false);
    // The test date is 27 July 2015 at 13:45:10.
    const FDateTime When(2015, 7, 27, 13, 45, 10);
    const FString Zone = GetInvariantTimeZoneName();
    FText Texts[] = {FText::AsDate(When, EDateTimeStyle::Long, Zone, French), FText::AsTime(When, EDateTimeStyle::Short, Zone),
                     FText::AsDateTime(When, EDateTimeStyle::Full, EDateTimeStyle::Medium, Zone)};
    for (FText& Text : Texts) {
        const FText Loaded = RoundTrip(Text);
        EXPECT_EQ(Loaded.GetHistory()->GetKind(), Text.GetHistory()->GetKind());
        EXPECT_EQ(TextU16(Loaded), TextU16(Text));
    }
    // The date kind keeps its explicit culture through the record.
    EXPECT_EQ(TextU16(Texts[0]), u"27 juillet 2015");

    // A date record of version 421 has no time zone: ticks, style byte, then the culture name.
    TArray<uint8> Old;
    AppendInt32(Old, 0);
    Old.Add(7);
    int64 Ticks = When.GetTicks();
    for (int32 Index = 0; Index < 8; ++Index) Old.Add(uint8(Ticks >> (8 * Index)));
    Old.Add(uint8(EDateTimeStyle::Short));
    AppendString(Old, "fr");
    bool bError = true;
    const FText LoadedOld = LoadText(Old, 421, nullptr, &bError);
    EXPECT_FALSE(bError);
    EXPECT_EQ(TextU16(LoadedOld), TextU16(FText::AsDate(When, EDateTimeStyle::Short, FString(), French)));

    // An unknown culture name leaves the history on the current culture.
    TArray<uint8> Unknown;
    AppendInt32(Unknown, 0);
    Unknown.Add(8);
    for (int32 Index = 0; Index < 8; ++Index) Unknown.Add(uint8(Ticks >> (8 * Index)));
    Unknown.Add(uint8(EDateTimeStyle::Short));
    AppendString(Unknown, "Etc/Unknown");
    AppendString(Unknown, "qq_ZZ");
    const FText LoadedUnknown = LoadText(Unknown);
    EXPECT_EQ(TextU16(LoadedUnknown), u"1:45\u202fPM");
}

TEST(TextSerializationTest, OlderRecords) {
    // The version-300 layout is source, namespace and key strings followed by int32 flags. The
    // loaded text shares the localised-literal table's string for that namespace and key.
    TArray<uint8> V300;
    AppendString(V300, "Old source");
    AppendString(V300, "SerializationTest.Old");
    AppendString(V300, "Key");
    AppendInt32(V300, 0);
    const FText Loaded300 = LoadText(V300, 300);
    EXPECT_EQ(TextU16(Loaded300), u"Old source");
    const FText Literal = FText::CreateLocalizedLiteral(u"Old source", u"SerializationTest.Old", u"Key");
    EXPECT_EQ(&Literal.ToString(), &Loaded300.ToString());

    // In the version-200 layout the source string comes before the flags. Loading keeps the flags
    // and the source used by BuildInvariantString, but the display string stays empty.
    TArray<uint8> V200;
    AppendString(V200, "Oldest");
    AppendInt32(V200, int32(ETextFlags::CultureInvariant));
    const FText Loaded200 = LoadText(V200, 200);
    EXPECT_TRUE(Loaded200.IsEmpty()); // the display string stays as it was
    EXPECT_TRUE(Loaded200.IsCultureInvariant());
    EXPECT_EQ(TextU16(Loaded200.BuildInvariantString()), u"Oldest");

    // Saving for an old version writes only the flags.
    FText Any = FText::FromString(FString(u"x"));
    EXPECT_EQ(SaveText(Any, false, 300).Num(), 4);
}

// A float argument is written as type byte 2 followed by the four bytes of 1.0f, low byte first.
TEST(TextSerializationTest, ArgumentValueRecords) {
    FTextArgValue Float(1.0f);
    EXPECT_EQ(ToVector(SaveWith([&](FArchive& Ar) { Ar << Float; })), (std::vector<int>{2, 0, 0, 0x80, 0x3F}));

    // Type byte 7 is not one the reader knows. It sets the type to 7 and consumes only that byte,
    // so 0xAA is left unread.
    TArray<uint8> Unknown = Bytes({7, 0xAA});
    FMemoryReader Reader(Unknown);
    FTextArgValue Value(FText::FromString(FString(u"gone")));
    Reader << Value;
    EXPECT_EQ(int32(Value.GetType()), 7);
    EXPECT_EQ(Reader.Tell(), 1);

    FTextArgValue Text(FText::FromString(FString(u"t")));
    const TArray<uint8> TextBytes = SaveWith([&](FArchive& Ar) { Ar << Text; });
    // The size is 20: one type byte followed by the text's own 19-byte record.
    EXPECT_EQ(TextBytes.Num(), 1 + 4 + 1 + 4 + 4 + 4 + 2);
    FMemoryReader TextReader(TextBytes);
    FTextArgValue LoadedText;
    TextReader << LoadedText;
    ASSERT_NE(LoadedText.GetTextValue(), nullptr);
    EXPECT_EQ(TextU16(*LoadedText.GetTextValue()), u"t");
}

// The record is the grouping flag as an int32, then one rounding byte, then four int32 digit
// counts. Setting bUseGrouping to false beforehand shows that loading overwrites it.
TEST(TextSerializationTest, NumberOptionsRecord) {
    TArray<uint8> Stored;
    AppendInt32(Stored, 5);  // any non-zero is true
    // The byte 0xFF is read as a signed value, so the rounding mode becomes -1.
    Stored.Add(0xFF);        // rounding -1, sign-extended
    for (int32 Value : {2, 3, 4, 5}) AppendInt32(Stored, Value);
    FMemoryReader Reader(Stored);
    FNumberFormatOptions Options;
    Options.bUseGrouping = false;
    Reader << Options;
    EXPECT_TRUE(Options.bUseGrouping);
    EXPECT_EQ(int32(Options.RoundingMode), -1);
    // Of the four counts 2, 3, 4 and 5, the first is the minimum integral digits and the last is
    // the maximum fractional digits.
    EXPECT_EQ(Options.MinimumIntegralDigits, 2);
    EXPECT_EQ(Options.MaximumFractionalDigits, 5);
}

// The record is a count of 2, then two name and value pairs, each value being type byte 0 with
// eight bytes. The names "Name" and "NAME" land on a single entry, which "name" also finds.
TEST(TextSerializationTest, NamedArgumentsRecord) {
    TArray<uint8> Stored;
    AppendInt32(Stored, 2);
    AppendString(Stored, "Name");
    Stored.Append(Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0}));
    AppendString(Stored, "NAME");
    Stored.Append(Bytes({0, 2, 0, 0, 0, 0, 0, 0, 0}));
    FMemoryReader Reader(Stored);
    FTextNamedArgs Args;
    Reader << Args;
    // A name stored twice keeps its later value, as adding it twice would.
    ASSERT_EQ(Args.Num(), 1);
    EXPECT_EQ(Args.Find(FString(u"name"))->GetIntValue(), 2);

    // A count of 1 << 30 is refused. The archive reports an error and the map left by the previous
    // read is emptied.
    TArray<uint8> Huge;
    AppendInt32(Huge, 1 << 30);
    FMemoryReader HugeReader(Huge);
    HugeReader << Args;
    EXPECT_TRUE(HugeReader.IsError());
    EXPECT_EQ(Args.Num(), 0);
}

// Each text is saved and then loaded, and both archives must report the same gather flag. Blank or
// culture-invariant texts do not set it, and neither does a format built only from invariant
// texts. A format whose pattern is a localised literal does set it, because the pattern goes
// through the archive as well.
TEST(TextSerializationTest, LocalizationGatherFlag) {
    struct FCase {
        FText Text;
        bool bGather;
    };
    const FCase Cases[] = {
        {FText::CreateLocalizedLiteral(u"Gather me", u"SerializationTest", u"Gather"), true},
        {FText::CreateLocalizedLiteral(u"   ", u"SerializationTest", u"Blank"), false},
        {FText::FromString(FString(u"invariant")), false},
        // A transient result is not gathered, but its recipe's texts go through the archive too.
        {FText::Format(FText::FromString(FString(u"{0}")), FText::FromString(FString(u"x"))), false},
        {FText::Format(FText::CreateLocalizedLiteral(u"{0}", u"SerializationTest", u"Pattern"), FText()), true},
        {FText(), false},
    };
    for (const FCase& Case : Cases) {
        FText Text = Case.Text;
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        Writer << Text;
        EXPECT_EQ(Writer.RequiresLocalizationGather(), Case.bGather) << ToUtf8ForTest(*Case.Text.ToString());
        bool bGatherOnLoad = false;
        LoadText(Bytes, FArchiveVersions::PackageFileVersion, &bGatherOnLoad);
        EXPECT_EQ(bGatherOnLoad, Case.bGather);
    }
}

// Each level is 15 bytes: Transient flags, the OrderedFormat kind, a pattern written as flags plus
// 0xFF, an argument count of 1 and the Text type byte. The next level's record then follows as
// that argument. At a depth of 100 the load succeeds, and at 1000 the reader reports an error.
TEST(TextSerializationTest, DeepNestingIsRefused) {
    // An ordered format whose only argument is again such a format, Depth deep, ending in a
    // text without history: a complete record.
    const auto Nested = [](int32 Depth) {
        TArray<uint8> Stored;
        for (int32 Level = 0; Level < Depth; ++Level) {
            AppendInt32(Stored, ETextFlags::Transient);
            Stored.Add(ETextHistoryKind::OrderedFormat);
            AppendInt32(Stored, 0); // pattern: flags, no history
            Stored.Add(0xFF);
            AppendInt32(Stored, 1); // one argument, a text
            Stored.Add(ETextArgType::Text);
        }
        AppendInt32(Stored, 0);
        Stored.Add(0xFF);
        return Stored;
    };
    bool bError = true;
    LoadText(Nested(100), FArchiveVersions::PackageFileVersion, nullptr, &bError);
    EXPECT_FALSE(bError);
    LoadText(Nested(1000), FArchiveVersions::PackageFileVersion, nullptr, &bError);
    EXPECT_TRUE(bError);
}

} // namespace
