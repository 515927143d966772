/*
 * Tests the base package map through a minimal subclass, since the base class is abstract. The
 * checks cover its class registration, how names are bit-packed, and how malformed input is
 * refused. They also check that the base writes nothing for object references and that a writer
 * with no map dies. The fixture makes a fresh map per test, and RoundTrip pairs a writer and a
 * reader over the same bits. A last test covers the global record of the most recent remote call
 * validation failure.
 */
#include "ObjectTestHelpers.h"

#include "UObject/CoreNet.h"
#include "UObject/NativeClass.h"

using namespace ObjectTest;

// The package map class is abstract; the networking layer's maps derive from it as this one
// does, keeping the base behaviour.
class UPackageMapNetTestMap : public UPackageMap {
    DECLARE_OBJECT_CLASS(UPackageMapNetTestMap, UPackageMap)
};
// Registers the test map class under "/Script/ObjectTest"; the body is empty because the base
// behaviour is kept.
IMPLEMENT_OBJECT_CLASS(UPackageMapNetTestMap, u"/Script/ObjectTest", CLF_None) {}

namespace {

class PackageMapNetworkTests : public ObjectTestBase {
protected:
    // Each test gets its own map under the transient package, added to Owned with the fixture's
    // other objects.
    void SetUp() override {
        ObjectTestBase::SetUp();
        Map = NewObject<UPackageMapNetTestMap>(GetTransientPackageObject());
        Owned.Add(Map);
    }
    // Writes Name through a bit writer over the map, reads it back through a bit reader.
    FName RoundTrip(FName Name, int64* OutBits = nullptr) {
        FPackageMapBitWriter Writer(Map, 0, true);
        Writer << Name;
        EXPECT_FALSE(Writer.IsError());
        if (OutBits) *OutBits = Writer.GetNumBits();
        // The reader is limited to exactly the bits written, so the AtEnd check below fails if
        // reading takes fewer bits than writing produced.
        FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
        FName Read;
        Reader << Read;
        EXPECT_FALSE(Reader.IsError());
        EXPECT_TRUE(Reader.AtEnd());
        return Read;
    }
    // Takes the low bit of the first byte, which is where the writer puts the hard-coded flag it
    // writes first.
    static uint8 FirstBit(FName Name, UPackageMap* InMap) {
        FPackageMapBitWriter Writer(InMap, 0, true);
        Writer << Name;
        return Writer.GetData()[0] & 1;
    }
    UPackageMapNetTestMap* Map = nullptr;
};

} // namespace

// Checks the registered class record: short name, path under "/Script/CoreUObject", config name
// Engine, UObject as parent, and fixed class and object flag masks.
TEST_F(PackageMapNetworkTests, ClassIsRegisteredAsTheIntrinsicPackageMap) {
    UClass* Class = UPackageMap::StaticClass();
    EXPECT_EQ(Class->GetFName(), FName(u"PackageMap"));
    EXPECT_TRUE(Class->GetPathString().Equals(u"/Script/CoreUObject.PackageMap"));
    EXPECT_TRUE(Class->HasAllClassFlags(0x10000009));
    EXPECT_EQ(Class->ConfigName, FName(u"Engine"));
    EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
    EXPECT_TRUE(Class->HasAllFlags(EObjectFlags(0xC7)));
}

TEST_F(PackageMapNetworkTests, HardcodedNamesTravelAsTheirIndexAndOthersAsTextAndNumber) {
    struct FCase {
        FName Name;
        uint8 ExpectedHardcodedBit;
        FName Expected;
    };
    // A hard-coded name with a number added; only the index travels, so it reads back with the
    // default number.
    FName Numbered(NAME_Vector);
    Numbered.SetNumber(5);
    // A name that is not hard-coded and carries number 8; it must travel as text plus number and
    // keep both.
    const FName Runtime(u"PackageMapProbeName", 8);
    const FCase Cases[] = {
        {FName(NAME_InterpCurveQuat), 1, FName(NAME_InterpCurveQuat)}, // index 410: the last hard-coded
        {FName(NAME_AI), 0, FName(NAME_AI)},                           // 450: hard-coded in the table, sent as text
        {FName(), 1, FName()},
        {Numbered, 1, FName(NAME_Vector)},                             // the number is not sent
        {Runtime, 0, Runtime},                                         // text and number
        {FName(u"Trailing_3"), 0, FName(u"Trailing_3")},
    };
    // The number is compared on its own as well, so a lost or added number is reported even where
    // the names compare equal.
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(ToUtf8ForTest(*Case.Name.ToString()));
        EXPECT_EQ(FirstBit(Case.Name, Map), Case.ExpectedHardcodedBit);
        const FName Read = RoundTrip(Case.Name);
        EXPECT_EQ(Read, Case.Expected);
        EXPECT_EQ(Read.GetNumber(), Case.Expected.GetNumber());
    }
    // A hard-coded name costs the flag bit and the bounded index (9 bits below 411) only.
    int64 Bits = 0;
    RoundTrip(FName(NAME_InterpCurveQuat), &Bits);
    EXPECT_EQ(Bits, 10);
}

// In both cases the target name starts as "Before", so the None checks prove that a refused read
// clears the name rather than leaving the old value.
TEST_F(PackageMapNetworkTests, ReceivedNamesThatNameNothingAreRefused) {
    {
        // Hard-coded flag and index 24, a slot that holds no name.
        FBitWriter Writer(0, true);
        Writer.WriteBit(true);
        // Uses the same bound of 411 as the reader's index, so the bits line up exactly with what
        // a real writer would send.
        Writer.WriteInt(24, 411);
        FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
        FName Read(u"Before");
        Reader << Read;
        EXPECT_TRUE(Reader.IsError());
        EXPECT_TRUE(Read.IsNone());
    }
    {
        // Text form cut off before its number.
        FBitWriter Writer(0, true);
        Writer.WriteBit(false);
        FString Text(u"Cut");
        // Only the string is written, with no number after it, so the reader runs out of bits
        // partway through the name.
        Writer << Text;
        FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
        FName Read(u"Before");
        Reader << Read;
        EXPECT_TRUE(Reader.IsError());
        EXPECT_TRUE(Read.IsNone());
    }
}

TEST_F(PackageMapNetworkTests, BaseMapWritesNoObjectDataAndAnArchiveThatMovesNothingIsLeftAlone) {
    FPackageMapBitWriter Writer(Map, 0, true);
    UObject* Object = Map;
    // The base map writes no bits for an object and leaves the pointer as it was.
    Writer << Object;
    EXPECT_EQ(Writer.GetNumBits(), 0);
    EXPECT_EQ(Object, Map);
    FNetworkGUID Guid(7);
    // Fails and leaves the GUID at 7, so callers cannot read a result from it.
    EXPECT_FALSE(Map->SerializeObjectReference(Writer, UObject::StaticClass(), Object, &Guid));
    EXPECT_EQ(Guid.Value, 7u);
    EXPECT_FALSE(Map->WriteObjectReference(Writer, nullptr, FNetworkGUID(3), FString(u"Thing")));
    EXPECT_EQ(Writer.GetNumBits(), 0);

    // A default-constructed archive, which this test treats as one that moves nothing; the name
    // call succeeds without changing the name.
    FArchive Idle;
    FName Name(u"Untouched");
    EXPECT_TRUE(Map->SerializeNetworkName(Idle, Name));
    EXPECT_EQ(Name, FName(u"Untouched"));
}

// The writer is built without a map; writing a name must abort with a message containing "without
// a package map".
TEST_F(PackageMapNetworkTests, WriterWithoutAMapRefusesNamesFatally) {
    EXPECT_DEATH(
        {
            FPackageMapBitWriter Writer(0, true);
            FName Name(u"Anything");
            Writer << Name;
        },
        "without a package map");
}

TEST(RemoteCallFailureTests, RecordNamesTheRefusingValidationUntilReset) {
    // Resets first so a failure recorded by an earlier test in the process cannot decide the first
    // check.
    ResetLastRemoteCallFailure();
    EXPECT_EQ(GetLastRemoteCallFailure(), nullptr);
    static const TCHAR* const Failure = u"ServerAcknowledgePossession_Validate";
    SetRemoteCallValidationFailure(Failure);
    // Compares pointers: the record keeps the very pointer passed, not a copy of the text.
    EXPECT_EQ(GetLastRemoteCallFailure(), Failure);
    ResetLastRemoteCallFailure();
    EXPECT_EQ(GetLastRemoteCallFailure(), nullptr);
}
