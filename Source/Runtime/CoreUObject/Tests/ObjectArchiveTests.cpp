// The object-aware archives: in-process copies through memory, the duplication reader's
// overread check and play-session ids, object references as paths (save games) and the memory counter.
#include "ObjectCopyTestHelpers.h"

#include "Misc/StringAssetReference.h"
#include "Serialization/MemoryWriter.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/ObjectSerialization.h"
#include "UObject/UniqueObjectIdTable.h"

namespace ObjectArchiveTest {

// Shares the copy-test base, whose Root outer and New helper build the nodes used below.
class ObjectArchiveTest : public ObjectCopyTest::ObjectCopyTestBase {};

// Writes a reference, a null, a numbered name, the none name and an asset pointer, then reads them
// back in the same order; the byte count below shows nothing else is stored between fields.
TEST_F(ObjectArchiveTest, ObjectWriterAndReaderCarryRawReferencesNamesAndAssetPaths) {
    UCopyTestNode* Target = New<UCopyTestNode>(Root, u"Target");
    TArray<uint8> Bytes;
    FObjectWriter Writer(Bytes);
    UObject* Reference = Target;
    UObject* Null = nullptr;
    FName Numbered(u"Hinge", 12);
    FName None;
    FAssetPtr Asset(Target);
    Writer << Reference << Null << Numbered << None;
    Writer.SerializeAssetPtr(Asset);
    EXPECT_EQ(Writer.GetArchiveName(), FString(u"FObjectWriter"));
    // A pointer is its 8 raw bytes; a name three int32 values.
    EXPECT_EQ(Bytes.Num(), 8 + 8 + 12 + 12 + 4 + (Target->GetPathString().Len() + 1));

    FObjectReader Reader(Bytes);
    UObject* ReadReference = nullptr;
    // Preset to non-null so the read proves a stored null overwrites it; ReadNone starts as a real
    // name for the same reason.
    UObject* ReadNull = Target;
    FName ReadNumbered;
    FName ReadNone(u"Something");
    FAssetPtr ReadAsset;
    Reader << ReadReference << ReadNull << ReadNumbered << ReadNone;
    Reader.SerializeAssetPtr(ReadAsset);
    EXPECT_EQ(Reader.GetArchiveName(), FString(u"FObjectReader"));
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(ReadReference, Target);
    EXPECT_EQ(ReadNull, nullptr);
    EXPECT_EQ(ReadNumbered, Numbered);
    EXPECT_EQ(ReadNumbered.GetNumber(), 12);
    EXPECT_TRUE(ReadNone.IsNone());
    // The path only: no weak pointer, tag 0 until it is resolved again.
    EXPECT_EQ(ReadAsset.GetUniqueID().ToString(), Target->GetPathString());
    EXPECT_EQ(ReadAsset.GetWeakPtr().GetObjectIndex(), -1);
    EXPECT_EQ(ReadAsset.GetTag(), 0);
}

// Constructing the writer with an object serializes that object's state into Bytes at once, and
// constructing the reader with another object loads it, so no explicit << calls are needed.
TEST_F(ObjectArchiveTest, ObjectStateCopiesThroughMemoryBetweenObjects) {
    UCopyTestNode* From = New<UCopyTestNode>(Root, u"From");
    UCopyTestNode* To = New<UCopyTestNode>(Root, u"To");
    UCopyTestNode* Other = New<UCopyTestNode>(Root, u"Other");
    From->Value = 42;
    From->Label = FName(u"Latch", 2);
    From->Ref = Other;
    From->Refs = {Other, nullptr, From};
    TArray<uint8> Bytes;
    FObjectWriter Writer(From, Bytes);
    FObjectReader Reader(To, Bytes);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(To->Value, 42);
    EXPECT_EQ(To->Label, FName(u"Latch", 2));
    EXPECT_EQ(To->Ref, Other);
    ASSERT_EQ(To->Refs.Num(), 3);
    EXPECT_EQ(To->Refs[0], Other);
    EXPECT_EQ(To->Refs[1], nullptr);
    // A plain copy maps nothing: the reference still names the source.
    EXPECT_EQ(To->Refs[2], From);
}

TEST_F(ObjectArchiveTest, DuplicationArchivesNameThemselvesAndMapOnlyKnownObjects) {
    UCopyTestNode* Source = New<UCopyTestNode>(Root, u"DupSource");
    UCopyTestNode* Copy = New<UCopyTestNode>(Root, u"DupCopy");
    UCopyTestNode* Outside = New<UCopyTestNode>(Root, u"DupOutside");
    FDuplicatedObjectAnnotation Map;
    TArray<uint8> Bytes;
    // The constructor records Source against Copy in Map and queues Source as not yet serialized;
    // the reader below shares Map, which is how a written Source comes back as Copy.
    FDuplicateDataWriter Writer(Map, Bytes, Source, Copy, RF_AllFlags, RF_NoFlags, nullptr, 0);
    EXPECT_EQ(Writer.GetArchiveName(), FString(u"FDuplicateDataWriter"));
    EXPECT_TRUE(Writer.IsSaving());
    EXPECT_TRUE(Writer.IsPersistent());
    EXPECT_NE(Writer.PortFlags & PPF_Duplicating, 0u);
    ASSERT_EQ(Writer.UnserializedObjects.Num(), 1);
    EXPECT_EQ(Writer.UnserializedObjects[0], Source);
    // An object outside the source's tree gets no copy.
    EXPECT_EQ(Writer.GetDuplicatedObject(Outside), nullptr);
    UObject* Refs[3] = {Source, Outside, nullptr};
    for (UObject*& Ref : Refs) Writer << Ref;
    // Three references at 8 bytes each, the null included.
    EXPECT_EQ(Writer.TotalSize(), 24);

    FDuplicateDataReader Reader(Map, Bytes, 0);
    EXPECT_EQ(Reader.GetArchiveName(), FString(u"FDuplicateDataReader"));
    EXPECT_TRUE(Reader.IsLoading());
    // Read[2] starts non-null to show that a stored null is written back.
    UObject* Read[3] = {nullptr, nullptr, Source};
    for (UObject*& Ref : Read) Reader << Ref;
    EXPECT_EQ(Read[0], Copy);
    // Outside has no entry in Map, so the reader returns the object itself rather than null.
    EXPECT_EQ(Read[1], Outside);
    EXPECT_EQ(Read[2], nullptr);
}

// The id table and play instance number are process-wide, so the test resets the guid table, the
// instance number and all object ids at the end; leaving them set would change later tests.
TEST_F(ObjectArchiveTest, DuplicationReaderGivesPlaySessionCopiesTheSessionsIds) {
    UCopyTestNode* Played = New<UCopyTestNode>(Root, u"DupPlayed");
    const FGuid SourceId(71, 72, 73, 74);
    const FGuid Unmapped(81, 82, 83, 84);
    FUniqueObjectIdTable::Get().SetObjectId(Played, SourceId);
    GPlayInstanceNumber = 6;
    // Writing the object's own id for a play session gives it the session's id.
    TArray<uint8> IdBytes;
    FMemoryWriter IdWriter(IdBytes);
    IdWriter.PortFlags = PPF_DuplicatingForPlay;
    // Serializing the object's own id under PPF_DuplicatingForPlay gives SourceId a session id,
    // which the next line reads back and requires to differ.
    UObject::SerializeObjectGuid(Played, IdWriter);
    const FGuid SessionId = RemapObjectGuidForPlayInstance(SourceId);
    ASSERT_NE(SessionId, SourceId);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    FGuid Written[2] = {SourceId, Unmapped};
    for (FGuid& Id : Written) Writer << Id;
    struct FCase {
        uint32 PortFlags;
        FGuid Expected[2];
    };
    // With the play flag only SourceId is remapped and Unmapped passes through unchanged; with no
    // flags both ids come back as written. Each case builds its own reader over the same bytes, so
    // both start at offset 0.
    const FCase Cases[] = {{PPF_DuplicatingForPlay, {SessionId, Unmapped}}, {0, {SourceId, Unmapped}}};
    for (const FCase& Case : Cases) {
        FDuplicatedObjectAnnotation Map;
        FDuplicateDataReader Reader(Map, Bytes, Case.PortFlags);
        for (const FGuid& Expected : Case.Expected) {
            // Starting from Played shows that the read replaces the pointer's id; the tag stays 0
            // because nothing resolves it.
            FLazyObjectPtr Lazy(Played);
            Reader.SerializeLazyObjectPtr(Lazy);
            EXPECT_EQ(Lazy.GetUniqueID(), Expected) << Case.PortFlags;
            EXPECT_EQ(Lazy.GetTag(), 0);
        }
    }
    ResetPlayInstanceGuidTable();
    GPlayInstanceNumber = -1;
    FUniqueObjectIdTable::Get().RemoveAllObjectIds();
}

TEST_F(ObjectArchiveTest, DuplicationReaderOverreadIsFatal) {
    // The threadsafe style runs the death-test child by re-executing the test binary instead of
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FDuplicatedObjectAnnotation Map;
    TArray<uint8> Bytes;
    Bytes.AddZeroed(4);
    // Four zeroed bytes cannot fill an int64, so the read overruns; the child must exit with code
    // 3 and a message naming no serialized object or property.
    EXPECT_EXIT(
        {
            FDuplicateDataReader Reader(Map, Bytes, 0);
            int64 TooLarge = 0;
            Reader << TooLarge;
        },
        testing::ExitedWithCode(3), "FDuplicateDataReader Overread. SerializedObject = None SerializedProperty = None");
}

class ObjectAsPathProxyTest : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    // Reads one stored path through a loading proxy.
    UObject* ReadPath(const FString& StoredPath, bool bLoadIfFindFails) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        FString Path = StoredPath;
        Writer << Path;
        FMemoryReader Inner(Bytes);
        FObjectAsPathProxyArchive Proxy(Inner, bLoadIfFindFails);
        // Result starts as Root, so a nullptr return shows the proxy wrote null rather than
        // leaving the value alone.
        UObject* Result = Root;
        Proxy << Result;
        return Result;
    }
};

// The writer does not load on a failed find and the reader does; Target exists, so the lookup
// finds it either way.
TEST_F(ObjectAsPathProxyTest, ReferencesTravelAsPathsAndComeBackByLookup) {
    UCopyTestNode* Target = New<UCopyTestNode>(Root, u"Saved");
    TArray<uint8> Bytes;
    FMemoryWriter Inner(Bytes);
    FObjectAsPathProxyArchive Writer(Inner, false);
    UObject* Reference = Target;
    UObject* Null = nullptr;
    int32 Plain = 99;
    // Plain values pass straight through the proxy to the inner memory archive.
    Writer << Reference << Null << Plain;

    // The stored form is the path text.
    FMemoryReader Check(Bytes);
    FString StoredPath;
    // The first field decodes as an FString equal to the path, showing the reference is stored as
    // text.
    Check << StoredPath;
    EXPECT_EQ(StoredPath, Target->GetPathString());

    FMemoryReader InnerReader(Bytes);
    FObjectAsPathProxyArchive Reader(InnerReader, true);
    UObject* ReadReference = nullptr;
    UObject* ReadNull = Target;
    int32 ReadPlain = 0;
    Reader << ReadReference << ReadNull << ReadPlain;
    EXPECT_EQ(ReadReference, Target);
    EXPECT_EQ(ReadNull, nullptr);
    EXPECT_EQ(ReadPlain, 99);
}

// Asset pointers are written as the object they point to; reading rebuilds the pointer from the
// found object with the current tag.
TEST_F(ObjectAsPathProxyTest, AssetPointersTravelAsObjectsAndAreRebuiltOnLoading) {
    UCopyTestNode* Target = New<UCopyTestNode>(Root, u"AssetTarget");
    TArray<uint8> Bytes;
    FMemoryWriter Inner(Bytes);
    FObjectAsPathProxyArchive Writer(Inner, false);
    FAssetPtr Set(Target);
    FAssetPtr Empty;
    Writer.SerializeAssetPtr(Set);
    Writer.SerializeAssetPtr(Empty);

    FMemoryReader InnerReader(Bytes);
    FObjectAsPathProxyArchive Reader(InnerReader, false);
    FAssetPtr ReadSet;
    // Preset to Target so the test sees the stored null empty it.
    FAssetPtr ReadEmpty(Target);
    Reader.SerializeAssetPtr(ReadSet);
    Reader.SerializeAssetPtr(ReadEmpty);
    EXPECT_EQ(ReadSet.Get(), Target);
    EXPECT_EQ(ReadSet.GetUniqueID().ToString(), Target->GetPathString());
    EXPECT_EQ(ReadSet.GetTag(), FAssetPtr::GetCurrentTag());
    // A null object empties the pointer: no path, no weak pointer, tag 0.
    EXPECT_FALSE(ReadEmpty.GetUniqueID().IsValid());
    EXPECT_EQ(ReadEmpty.GetWeakPtr().GetObjectIndex(), -1);
    EXPECT_EQ(ReadEmpty.GetTag(), 0);
}

// Loading itself is tested over real package files with the load entry points.
TEST_F(ObjectAsPathProxyTest, OnlyContentPathsAreLoadedWhenMissing) {
    // The accepted cases sit under /Game, name an object after the dot and may add a subobject
    // after a colon.
    for (const TCHAR* Path : {u"/Game/Maps/Level.Level", u"/Game/Props/Door.Door:Hinge"}) {
        EXPECT_TRUE(FObjectAsPathProxyArchive::IsLoadablePath(FString(Path))) << ObjectCopyTestText(Path);
    }
    // Stored text that is not a content path never reaches the loader.
    const TCHAR* Refused[] = {
        u"/Game/../../etc/passwd", u"/Game/Maps/..\\..\\Secret.Secret", u"C:/Windows/System32/config.x",
        u"../Game/Maps/Level.Level", u"/Script/MissingModule.Thing", u"/Temp/Untitled_1.Untitled_1",
        u"/Config/Engine.Engine", u"/Game//Maps/Level.Level", u"/Game/Maps/Level.Sub/Escape", u"Level",
        u"/NotMounted/Maps/Level.Level", u"/Game/Maps/Le vel.Level",
    };
    // Each refused path must fail IsLoadablePath and also yield null end to end through ReadPath
    // with loading allowed. The list covers parent-directory steps, backslashes, a drive letter, a
    // relative start, other roots, a doubled slash, a slash after the object name, a bare name, an
    // unmounted root and a space.
    for (const TCHAR* Path : Refused) {
        EXPECT_FALSE(FObjectAsPathProxyArchive::IsLoadablePath(FString(Path))) << ObjectCopyTestText(Path);
        EXPECT_EQ(ReadPath(Path, true), nullptr) << ObjectCopyTestText(Path);
    }
    // The empty path is a null reference.
    EXPECT_EQ(ReadPath(FString(), true), nullptr);
}

// CountBytes adds its first argument to the used total and its second to the allocated total: 10 +
// 3 = 13 and 16 + 4 = 20.
TEST_F(ObjectArchiveTest, CountMemSumsUsedAndAllocatedBytes) {
    FArchiveCountMem Counter;
    EXPECT_EQ(Counter.GetArchiveName(), FString(u"FArchiveCountMem"));
    Counter.CountBytes(10, 16);
    Counter.CountBytes(3, 4);
    EXPECT_EQ(Counter.GetNum(), SIZE_T(13));
    EXPECT_EQ(Counter.GetMax(), SIZE_T(20));
}

} // namespace ObjectArchiveTest
