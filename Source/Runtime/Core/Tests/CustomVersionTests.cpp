/*
 * Tests how archives track custom versions. A saving archive records only keys declared with
 * UsingCustomVersion, and a container serializes as a count followed by a key, version and name
 * for each entry. A loading archive answers from the global registry until it is given its own
 * container. The namespace-scope registration gives TestKey version 7 for the whole run, and the
 * saving and registry cases rely on it.
 */
#include "Serialization/CustomVersion.h"

#include "ArchiveTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace CustomVersionTests {

using namespace ArchiveTestHelpers;

const FGuid TestKey(0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u);
const FCustomVersionRegistration TestRegistration(TestKey, 7, u"TestFormat");

TEST(CustomVersionTest, SavingRecordsOnlyDeclaredKeys) {
    TArray<uint8> Out;
    FMemoryWriter Writer(Out);
    FCustomVersionContainer Empty = Writer.GetCustomVersions();
    EXPECT_EQ(Empty.GetAllVersions().Num(), 0);

    Writer.UsingCustomVersion(TestKey);
    // Declaring the same key twice still yields one entry, so the count written below is 1.
    Writer.UsingCustomVersion(TestKey);
    FCustomVersionContainer Declared = Writer.GetCustomVersions();
    Declared.Serialize(Writer);
    // Count, the key's four words, the version, then the friendly name as a string.
    TArray<uint8> Expected;
    AppendInt32(Expected, 1);
    for (uint32 Word : {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}) AppendInt32(Expected, int32(Word));
    AppendInt32(Expected, 7);
    // 11 is the ten characters of TestFormat plus the terminating zero added after them.
    AppendInt32(Expected, 11);
    for (char Char : std::string("TestFormat")) Expected.Add(uint8(Char));
    Expected.Add(0);
    EXPECT_EQ(ToVector(Out), ToVector(Expected));

    FMemoryReader Reader(Out);
    FCustomVersionContainer Loaded;
    Loaded.Serialize(Reader);
    EXPECT_FALSE(Reader.IsError());
    ASSERT_NE(Loaded.GetVersion(TestKey), nullptr);
    EXPECT_EQ(Loaded.GetVersion(TestKey)->Version, 7);
    EXPECT_EQ(Loaded.GetVersion(TestKey)->FriendlyName, FString(u"TestFormat"));
}

TEST(CustomVersionTest, UnusedKeyIsAlwaysZero) {
    TArray<uint8> Out;
    FMemoryWriter Writer(Out);
    // The unused key reads 0 without ever being set. SetCustomVersion neither changes that nor
    // stores an entry, and a key the writer has never seen reads -1.
    EXPECT_EQ(Writer.CustomVer(UnusedCustomVersionKey), 0);
    Writer.SetCustomVersion(UnusedCustomVersionKey, 5, FString(u"x"));
    EXPECT_EQ(Writer.CustomVer(UnusedCustomVersionKey), 0);
    EXPECT_EQ(Writer.GetCustomVersions().GetAllVersions().Num(), 0);
    EXPECT_EQ(Writer.CustomVer(FGuid(9, 9, 9, 9)), -1);
}

TEST(CustomVersionTest, LoadingAnswersFromRegistryUntilGivenAContainer) {
    const TArray<uint8> Nothing;
    FMemoryReader Reader(Nothing);
    EXPECT_EQ(Reader.CustomVer(TestKey), 7);
    // Once a container is set the registry is no longer consulted, so an empty container answers
    // -1.
    Reader.SetCustomVersions(FCustomVersionContainer());
    EXPECT_EQ(Reader.CustomVer(TestKey), -1);
    // Reset brings back the registry's view.
    Reader.Reset();
    Reader.bLoading = true;
    EXPECT_EQ(Reader.CustomVer(TestKey), 7);

    // Copies carry their own container.
    FArchive Source;
    Source.SetCustomVersion(TestKey, 3, FString(u"Copied"));
    // The copy keeps the value from when it was made, and the later change to Source does not
    // reach it.
    FArchive Copy(Source);
    Source.SetCustomVersion(TestKey, 4, FString(u"Changed"));
    EXPECT_EQ(Copy.CustomVer(TestKey), 3);
}

TEST(CustomVersionTest, OldEnumForm) {
    TArray<uint8> Stored;
    AppendInt32(Stored, 1);
    AppendInt32(Stored, 7);
    AppendInt32(Stored, 3);
    FMemoryReader Reader(Stored);
    FCustomVersionContainer Loaded;
    // In the enum layout each entry is an integer tag followed by a version. Tag 7 becomes the key
    // FGuid(0, 0, 0, 7), with a name built from the tag.
    Loaded.Serialize(Reader, ECustomVersionSerializationFormat::Enums);
    const FCustomVersion* Entry = Loaded.GetVersion(FGuid(0, 0, 0, 7));
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->Version, 3);
    EXPECT_EQ(Entry->FriendlyName, FString(u"Old enum-based tag: 7"));
    EXPECT_EQ(Entry->ReferenceCount, 1);
}

TEST(CustomVersionTest, ImpossibleCountIsRefused) {
    TArray<uint8> Stored;
    // A count of 0x10000000 (268,435,456 entries) is refused: the reader is flagged and the
    // container's earlier entry is gone.
    AppendInt32(Stored, 0x10000000);
    AppendInt32(Stored, 0);
    FMemoryReader Reader(Stored);
    FCustomVersionContainer Loaded;
    Loaded.SetVersion(TestKey, 1, FString());
    Loaded.Serialize(Reader);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Loaded.GetAllVersions().Num(), 0);
}

TEST(CustomVersionTest, RegistrationsAreCounted) {
    const FGuid Key(0xABCu, 1, 2, 3);
    auto First = std::make_unique<FCustomVersionRegistration>(Key, 1, u"First");
    auto Second = std::make_unique<FCustomVersionRegistration>(Key, 2, u"Second");
    // Two registrations of one key share one entry, with a count of 2, and the later version wins.
    // Dropping one keeps the later name, and dropping both removes the entry.
    const FCustomVersion* Entry = FCustomVersionContainer::GetRegistered().GetVersion(Key);
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->ReferenceCount, 2);
    EXPECT_EQ(Entry->Version, 2);
    Second.reset();
    Entry = FCustomVersionContainer::GetRegistered().GetVersion(Key);
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->ReferenceCount, 1);
    EXPECT_EQ(Entry->FriendlyName, FString(u"Second"));
    First.reset();
    EXPECT_EQ(FCustomVersionContainer::GetRegistered().GetVersion(Key), nullptr);
}

TEST(CustomVersionDeathTest, UnregisteredKeyIsFatalWhenSaving) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TArray<uint8> Out;
    FMemoryWriter Writer(Out);
    // The threadsafe style reruns the test binary for the death check, and both exit code 3 and
    // the text "never registered" must appear.
    EXPECT_EXIT(Writer.UsingCustomVersion(FGuid(5, 5, 5, 5)), testing::ExitedWithCode(3), "never registered");
}

} // namespace CustomVersionTests
