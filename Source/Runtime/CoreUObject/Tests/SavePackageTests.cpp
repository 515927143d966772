// The package saver against the loaders: packages of reflected objects saved to files, then
// loaded through LoadPackage and through the asynchronous loader, and the saver's refusals.
#include "AsyncLoadingTestHelpers.h"
#include "PackageWriterTestHelper.h"

#include "Internationalization/Text.h"
#include "Misc/CommandLine.h"
#include "Misc/StringAssetReference.h"
#include "Serialization/BulkData.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/MapProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/SavePackage.h"
#include "UObject/SoftObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/WeakObjectPtr.h"

// The value stored is Gleeful rather than the default Calm, so a load that dropped the enum
// property would fail the check instead of passing on the default.
enum class ESaveTestMood : uint8 { Calm, Cross, Gleeful };
DECLARE_SCRIPT_ENUM(ESaveTestMood)
IMPLEMENT_SCRIPT_ENUM(ESaveTestMood, u"/Script/SaveTest", 2, u"Calm", u"Cross", u"Gleeful");

// Three property kinds inside a script struct; the same struct is reached by value (Door.Top), as
// array elements (Door.Spares) and as a map value (HingesByMaker).
struct FSaveTestHinge {
    int32 Turns = 0;
    FString Maker;
    FName Finish;
};
DECLARE_SCRIPT_STRUCT(FSaveTestHinge)
IMPLEMENT_SCRIPT_STRUCT(FSaveTestHinge, u"/Script/SaveTest", SF_NoFlags) {
    Builder.Property(u"Turns", &FSaveTestHinge::Turns);
    Builder.Property(u"Maker", &FSaveTestHinge::Maker);
    Builder.Property(u"Finish", &FSaveTestHinge::Finish);
}

// A struct nesting a struct and an array of structs, so the saver writes tagged properties two
// levels deep.
struct FSaveTestDoor {
    FSaveTestHinge Top;
    TArray<FSaveTestHinge> Spares;
    float Width = 0.0f;
};
DECLARE_SCRIPT_STRUCT(FSaveTestDoor)
IMPLEMENT_SCRIPT_STRUCT(FSaveTestDoor, u"/Script/SaveTest", SF_NoFlags) {
    Builder.Property(u"Top", &FSaveTestDoor::Top);
    Builder.Property(u"Spares", &FSaveTestDoor::Spares);
    Builder.Property(u"Width", &FSaveTestDoor::Width);
}

// A member of every stored property kind, and a bulk payload after the tagged properties.
class USaveTestThing : public UObject {
    DECLARE_OBJECT_CLASS(USaveTestThing, UObject)
public:
    // The base call writes or reads the tagged properties first and the payload follows. Since one
    // method both saves and loads, that order holds on both sides; swapping it would read payload
    // bytes as tags.
    void SerializeToArchive(FArchive& Ar) override {
        UObject::SerializeToArchive(Ar);
        Payload.Serialize(Ar, this);
    }
    bool bLit = false;
    int8 Small = 0;
    int16 Short = 0;
    uint16 UShort = 0;
    int32 Count = 0;
    uint32 UCount = 0;
    int64 Big = 0;
    uint64 UBig = 0;
    uint8 Byte = 0;
    float Ratio = 0.0f;
    double Precise = 0.0;
    ESaveTestMood Mood = ESaveTestMood::Calm;
    FString Label;
    FName Tag;
    FText Caption;
    // Fill sets elements 0 and 2 only, so ExpectFilled can also check that the untouched middle
    // element loads as 0.
    int32 Fixed[3] = {0, 0, 0};
    UObject* Ref = nullptr;
    USaveTestThing* Sibling = nullptr;
    UClass* Kind = nullptr;
    FWeakObjectPtr Weak;
    FAssetPtr Asset;
    FLazyObjectPtr Lazy;
    FSaveTestDoor Door;
    TArray<int32> Numbers;
    TArray<FString> Words;
    TArray<UObject*> Refs;
    TMap<FName, int32> Counts;
    TMap<FString, FSaveTestHinge> HingesByMaker;
    FByteBulkData Payload;
};
// Every member except Payload is registered here. Payload is written only by SerializeToArchive,
// outside the tagged properties.
IMPLEMENT_OBJECT_CLASS(USaveTestThing, u"/Script/SaveTest", CLF_None) {
    Builder.Property(u"bLit", &USaveTestThing::bLit);
    Builder.Property(u"Small", &USaveTestThing::Small);
    Builder.Property(u"Short", &USaveTestThing::Short);
    Builder.Property(u"UShort", &USaveTestThing::UShort);
    Builder.Property(u"Count", &USaveTestThing::Count);
    Builder.Property(u"UCount", &USaveTestThing::UCount);
    Builder.Property(u"Big", &USaveTestThing::Big);
    Builder.Property(u"UBig", &USaveTestThing::UBig);
    Builder.Property(u"Byte", &USaveTestThing::Byte);
    Builder.Property(u"Ratio", &USaveTestThing::Ratio);
    Builder.Property(u"Precise", &USaveTestThing::Precise);
    Builder.Property(u"Mood", &USaveTestThing::Mood);
    Builder.Property(u"Label", &USaveTestThing::Label);
    Builder.Property(u"Tag", &USaveTestThing::Tag);
    Builder.Property(u"Caption", &USaveTestThing::Caption);
    Builder.Property(u"Fixed", &USaveTestThing::Fixed);
    Builder.Property(u"Ref", &USaveTestThing::Ref);
    Builder.Property(u"Sibling", &USaveTestThing::Sibling);
    Builder.Property(u"Kind", &USaveTestThing::Kind);
    Builder.Property(u"Weak", &USaveTestThing::Weak);
    Builder.Property(u"Asset", &USaveTestThing::Asset);
    Builder.Property(u"Lazy", &USaveTestThing::Lazy);
    Builder.Property(u"Door", &USaveTestThing::Door);
    Builder.Property(u"Numbers", &USaveTestThing::Numbers);
    Builder.Property(u"Words", &USaveTestThing::Words);
    Builder.Property(u"Refs", &USaveTestThing::Refs);
    Builder.Property(u"Counts", &USaveTestThing::Counts);
    Builder.Property(u"HingesByMaker", &USaveTestThing::HingesByMaker);
}

namespace SavePackageTests {

using namespace PackageWriterTest;
using AsyncLoadingTest::FCallbackRecord;
using AsyncLoadingTest::RecordingCallback;

FSaveTestHinge Hinge(int32 Turns, const TCHAR* Maker, const TCHAR* Finish) {
    FSaveTestHinge H;
    H.Turns = Turns;
    H.Maker = Maker;
    H.Finish = FName(Finish);
    return H;
}

class SavePackage : public AsyncLoadingTest::FPlugContentTest {
protected:
    // Runs once for the suite before any test, so every save and load sees the flagged packages.
    static void SetUpTestSuite() {
        FPlugContentTest::SetUpTestSuite();
        // Made by code: imports of its classes resolve in memory.
        static_cast<UPackage*>(USaveTestThing::StaticClass()->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
        // UClass's package is flagged too: the Kind value is itself a class object, so its import
        // has to resolve in memory like the others.
        static_cast<UPackage*>(UClass::StaticClass()->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
    }
    void TearDown() override {
        // Pending async loads are flushed before queued linkers are deleted, so no load can still
        // be reading a linker when it is freed.
        FlushAsyncLoading();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        FPlugContentTest::TearDown();
    }

    // The tests save to this file and then load the package "/Plug/<Short>", which is found at the
    // same file. For example, "SaveSyncRoot" gives "<content path>/SaveSyncRoot.uasset".
    static FString PlugFile(const TCHAR* Short) {
        return FString(Content->Path.string().c_str()) + u"/" + Short + u".uasset";
    }
    // A package object in memory, to be saved and then destroyed (the loads make their own).
    UPackage* NewSource(const TCHAR* Name) {
        UPackage* Package = ObjectTest::NewTestPackage(Name);
        // Registered in Owned so DestroySources deletes it along with the objects made inside it.
        Owned.Add(Package);
        return Package;
    }
    USaveTestThing* NewThing(UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_Public) {
        return static_cast<USaveTestThing*>(Make(USaveTestThing::StaticClass(), Outer, Name, Flags));
    }
    // Destroys what the test made so far, innermost first, so that loads make the objects anew.
    void DestroySources() {
        // Owned is in creation order and an outer is always made before its inners. Walking from
        // the end deletes each inner before its outer.
        for (int32 i = Owned.Num() - 1; i >= 0; --i) delete Owned[i];
        Owned.Empty();
    }
    void Save(UPackage* Package, const TCHAR* Short) {
        // The global qualifier is needed because the fixture class, also named SavePackage, hides
        // the free function inside its members.
        const FSavePackageResult Result = ::SavePackage(Package, *PlugFile(Short));
        // On failure the test stops here, with the saver's error text shown; a success must also
        // leave the error empty.
        ASSERT_TRUE(Result) << LinkerTestText(Result.Error);
        EXPECT_TRUE(Result.Error.IsEmpty());
    }
    static USaveTestThing* Find(UObject* Outer, const TCHAR* Name) {
        // A null class matches any class with that name directly under Outer. The result is null
        // when nothing is found, and the cast is not checked.
        return static_cast<USaveTestThing*>(StaticFindObjectFast(nullptr, Outer, FName(Name)));
    }

    // Filled by RecordingCallback: one record per callback call, carrying the tag, result and
    // package.
    TArray<FCallbackRecord> Calls;
};

// Fills Thing with a value in every property, references to Sibling (same package) and Outside
// (another package), and a payload of PayloadBytes bytes.
void Fill(USaveTestThing* Thing, USaveTestThing* Sibling, UObject* Outside, int32 PayloadBytes) {
    Thing->bLit = true;
    Thing->Small = -7;
    Thing->Short = -300;
    // Values sit beyond the next smaller signed range: 60000 needs all 16 unsigned bits,
    // 4000000000 needs all 32, and -2^40 and max-5 need 64 bits. A property written at a narrower
    // width would come back changed.
    Thing->UShort = 60000;
    Thing->Count = -123456;
    Thing->UCount = 4000000000u;
    Thing->Big = -(int64(1) << 40);
    Thing->UBig = ~uint64(0) - 5;
    Thing->Byte = 200;
    Thing->Ratio = 0.25f;
    Thing->Precise = 1.0 / 3.0;
    Thing->Mood = ESaveTestMood::Gleeful;
    // The accented characters make the string non-ASCII, so the wide form of the string has to
    // round-trip.
    Thing->Label = FString(u"Wide \u00e9t\u00e9 label");
    // Built with a number argument, so the number part of the name has to survive the save as well
    // as the text.
    Thing->Tag = FName(u"Brass", 4);
    Thing->Caption = FText::FromString(FString(u"A caption"));
    Thing->Fixed[0] = 1;
    Thing->Fixed[2] = 3;
    Thing->Ref = Outside;
    Thing->Sibling = Sibling;
    Thing->Kind = USaveTestThing::StaticClass();
    Thing->Weak = FWeakObjectPtr(Sibling);
    // The path names an object that is never saved; only the stored path string is compared after
    // loading.
    Thing->Asset = FAssetPtr(FStringAssetReference(FString(u"/Plug/Elsewhere.Thing")));
    Thing->Lazy.SetUniqueID(FGuid(9, 8, 7, 6));
    Thing->Door.Top = Hinge(5, u"Smith", u"Matte");
    Thing->Door.Spares.Add(Hinge(1, u"Jones", u"Gloss"));
    Thing->Door.Spares.Add(Hinge(2, u"Jones", u"Gloss"));
    Thing->Door.Width = 0.9f;
    Thing->Numbers = {4, 8, 15, 16, 23, 42};
    // The empty middle string and the null middle reference check that empty elements keep their
    // place in the array.
    Thing->Words = {FString(u"one"), FString(), FString(u"three")};
    Thing->Refs = {Sibling, nullptr, Outside};
    Thing->Counts.Add(FName(u"Nails"), 12);
    Thing->Counts.Add(FName(u"Screws"), 30);
    Thing->HingesByMaker.Add(FString(u"Smith"), Hinge(7, u"Smith", u"Rough"));
    // Locked for writing, then resized, and the pointer is taken from Realloc. Each byte is i*7+1
    // truncated to 8 bits; for example, i=40 gives 281, stored as 25. ExpectFilled recomputes the
    // same formula.
    uint8* Bytes = static_cast<uint8*>(Thing->Payload.Lock(LOCK_READ_WRITE));
    Bytes = static_cast<uint8*>(Thing->Payload.Realloc(PayloadBytes));
    for (int32 i = 0; i < PayloadBytes; ++i) Bytes[i] = uint8(i * 7 + 1);
    Thing->Payload.Unlock();
}

// Every value Fill wrote, read back from a loaded object.
void ExpectFilled(USaveTestThing* Thing, USaveTestThing* Sibling, UObject* Outside, int32 PayloadBytes) {
    EXPECT_TRUE(Thing->bLit);
    EXPECT_EQ(Thing->Small, -7);
    EXPECT_EQ(Thing->Short, -300);
    EXPECT_EQ(Thing->UShort, 60000);
    EXPECT_EQ(Thing->Count, -123456);
    EXPECT_EQ(Thing->UCount, 4000000000u);
    EXPECT_EQ(Thing->Big, -(int64(1) << 40));
    EXPECT_EQ(Thing->UBig, ~uint64(0) - 5);
    EXPECT_EQ(Thing->Byte, 200);
    EXPECT_EQ(Thing->Ratio, 0.25f);
    EXPECT_EQ(Thing->Precise, 1.0 / 3.0);
    EXPECT_EQ(Thing->Mood, ESaveTestMood::Gleeful);
    EXPECT_TRUE(Thing->Label.Equals(u"Wide \u00e9t\u00e9 label")) << LinkerTestText(Thing->Label);
    EXPECT_EQ(Thing->Tag, FName(u"Brass", 4));
    EXPECT_TRUE(Thing->Caption.ToString().Equals(u"A caption")) << LinkerTestText(Thing->Caption.ToString());
    EXPECT_EQ(Thing->Fixed[0], 1);
    // Fill never writes this element, so it must still hold its default.
    EXPECT_EQ(Thing->Fixed[1], 0);
    EXPECT_EQ(Thing->Fixed[2], 3);
    EXPECT_EQ(Thing->Ref, Outside);
    EXPECT_EQ(Thing->Sibling, Sibling);
    EXPECT_EQ(Thing->Kind, USaveTestThing::StaticClass());
    EXPECT_EQ(Thing->Weak.Get(), Sibling);
    EXPECT_TRUE(Thing->Asset.GetUniqueID().ToString().Equals(u"/Plug/Elsewhere.Thing"));
    EXPECT_EQ(Thing->Lazy.GetUniqueID(), FGuid(9, 8, 7, 6));
    EXPECT_EQ(Thing->Door.Top.Turns, 5);
    EXPECT_TRUE(Thing->Door.Top.Maker.Equals(u"Smith"));
    EXPECT_EQ(Thing->Door.Top.Finish, FName(u"Matte"));
    // These are asserts because the index reads below would overrun a shorter array.
    ASSERT_EQ(Thing->Door.Spares.Num(), 2);
    EXPECT_EQ(Thing->Door.Spares[1].Turns, 2);
    EXPECT_EQ(Thing->Door.Spares[1].Finish, FName(u"Gloss"));
    EXPECT_EQ(Thing->Door.Width, 0.9f);
    EXPECT_EQ(Thing->Numbers, (TArray<int32>{4, 8, 15, 16, 23, 42}));
    ASSERT_EQ(Thing->Words.Num(), 3);
    EXPECT_TRUE(Thing->Words[0].Equals(u"one"));
    EXPECT_TRUE(Thing->Words[1].IsEmpty());
    EXPECT_TRUE(Thing->Words[2].Equals(u"three"));
    EXPECT_EQ(Thing->Refs, (TArray<UObject*>{Sibling, nullptr, Outside}));
    ASSERT_EQ(Thing->Counts.Num(), 2);
    ASSERT_NE(Thing->Counts.Find(FName(u"Screws")), nullptr);
    EXPECT_EQ(*Thing->Counts.Find(FName(u"Screws")), 30);
    const FSaveTestHinge* Smith = Thing->HingesByMaker.Find(FString(u"Smith"));
    ASSERT_NE(Smith, nullptr);
    EXPECT_EQ(Smith->Turns, 7);
    EXPECT_EQ(Smith->Finish, FName(u"Rough"));
    ASSERT_EQ(Thing->Payload.GetElementCount(), PayloadBytes);
    const uint8* Bytes = static_cast<const uint8*>(Thing->Payload.LockReadOnly());
    bool bSame = true;
    // The match is folded into one flag, so a mismatched payload reports once rather than once per
    // byte.
    for (int32 i = 0; i < PayloadBytes; ++i) bSame = bSame && Bytes[i] == uint8(i * 7 + 1);
    Thing->Payload.Unlock();
    EXPECT_TRUE(bSame);
}

TEST_F(SavePackage, EveryPropertyKindAndReferencesAcrossPackagesSurviveLoadPackage) {
    UPackage* Leaf = NewSource(u"/Plug/SaveSyncLeaf");
    // The leaf is saved first, so the root's import of Lamp points at a file that already exists
    // when the root is loaded.
    USaveTestThing* Lamp = NewThing(Leaf, u"Lamp");
    Lamp->Count = 77;
    Save(Leaf, u"SaveSyncLeaf");

    UPackage* Root = NewSource(u"/Plug/SaveSyncRoot");
    USaveTestThing* Room = NewThing(Root, u"Room");
    // Fill only fills Room, so Chair's own back-reference is set after it.
    USaveTestThing* Chair = NewThing(Room, u"Chair"); // an inner: its outer is an export
    Fill(Room, Chair, Lamp, 300);
    Chair->Sibling = Room;
    Save(Root, u"SaveSyncRoot");
    // With the sources gone, LoadPackage cannot find them in memory and must build every object
    // from the files.
    DestroySources();

    UPackage* Loaded = LoadPackage(nullptr, u"/Plug/SaveSyncRoot", 0);
    ASSERT_NE(Loaded, nullptr);
    USaveTestThing* LoadedRoom = Find(Loaded, u"Room");
    ASSERT_NE(LoadedRoom, nullptr);
    USaveTestThing* LoadedChair = Find(LoadedRoom, u"Chair");
    ASSERT_NE(LoadedChair, nullptr);
    EXPECT_EQ(LoadedChair->Sibling, LoadedRoom);
    // The import made the leaf package load and resolved to its object.
    UObject* LoadedLeaf = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/SaveSyncLeaf"));
    ASSERT_NE(LoadedLeaf, nullptr);
    USaveTestThing* LoadedLamp = Find(LoadedLeaf, u"Lamp");
    ASSERT_NE(LoadedLamp, nullptr);
    // 77 exists only in the leaf's file, so this shows the import caused a real load of the leaf
    // package.
    EXPECT_EQ(LoadedLamp->Count, 77);
    ExpectFilled(LoadedRoom, LoadedChair, LoadedLamp, 300);
}

TEST_F(SavePackage, TheAsynchronousLoaderReadsWhatTheSaverWrote) {
    UPackage* Leaf = NewSource(u"/Plug/SaveAsyncLeaf");
    USaveTestThing* Lamp = NewThing(Leaf, u"Lamp");
    Save(Leaf, u"SaveAsyncLeaf");
    UPackage* Root = NewSource(u"/Plug/SaveAsyncRoot");
    USaveTestThing* Room = NewThing(Root, u"Room");
    // Unlike the synchronous test, Chair here is a top-level export beside Room rather than its
    // inner.
    USaveTestThing* Chair = NewThing(Root, u"Chair");
    Fill(Room, Chair, Lamp, 64);
    Save(Root, u"SaveAsyncRoot");
    DestroySources();

    LoadPackageAsync(FString(u"/Plug/SaveAsyncRoot"), RecordingCallback(Calls, u"root"));
    // Flushing drives the request to completion, so the callback has run exactly once before the
    // checks.
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    ASSERT_NE(Calls[0].Package, nullptr);
    USaveTestThing* LoadedRoom = Find(Calls[0].Package, u"Room");
    USaveTestThing* LoadedChair = Find(Calls[0].Package, u"Chair");
    UObject* LoadedLeaf = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/SaveAsyncLeaf"));
    ASSERT_TRUE(LoadedRoom && LoadedChair && LoadedLeaf);
    ExpectFilled(LoadedRoom, LoadedChair, Find(LoadedLeaf, u"Lamp"), 64);
    for (UObject* Object : {static_cast<UObject*>(LoadedRoom), static_cast<UObject*>(LoadedChair)}) {
        // Neither object may still carry a pending-load flag once the flush returns.
        EXPECT_FALSE(Object->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading)));
    }
}

// Regression: a request without a callback for a package already waiting for the game thread
// made a second record that took over the first one's linker; the first then closed the linker
// under the second (a read of freed memory, caught by the address sanitizer).
TEST_F(SavePackage, ARequestForAPackageWaitingForTheGameThreadSharesItsRecord) {
    UPackage* Source = NewSource(u"/Plug/SaveWaiting");
    NewThing(Source, u"Lamp")->Count = 5;
    Save(Source, u"SaveWaiting");
    DestroySources();

    LoadPackageAsync(FString(u"/Plug/SaveWaiting"), RecordingCallback(Calls, u"first"));
    // The loading work alone (no game-thread part): the finished record waits for the game thread.
    const FName Name(u"/Plug/SaveWaiting");
    // The loading work alone (no game-thread part): the finished record is no longer found among
    // the active packages.
    FAsyncLoadingThread::Get().TickLoadingWork(false, false, 0.0f);
    ASSERT_EQ(FAsyncLoadingThread::Get().FindActivePackage(Name), nullptr);
    ASSERT_TRUE(Calls.IsEmpty());
    // A request with no callback, followed by one with a callback, both aimed at the package that
    // is already waiting.
    LoadPackageAsync(FString(u"/Plug/SaveWaiting"), FAsyncLoadCallback());
    LoadPackageAsync(FString(u"/Plug/SaveWaiting"), RecordingCallback(Calls, u"joined"));
    // After another tick the package is still not active: both requests joined the waiting record
    // instead of starting a load of their own.
    FAsyncLoadingThread::Get().TickLoadingWork(false, false, 0.0f);
    EXPECT_EQ(FAsyncLoadingThread::Get().FindActivePackage(Name), nullptr);
    FlushAsyncLoading();
    // Queued linkers are deleted only after the flush, so the shared linker is closed once, by its
    // one record.
    FLinkerRegistry::Get().DeleteQueuedLinkers();

    // Two records, not three, because the request without a callback records nothing. Both
    // callbacks receive the same package object.
    ASSERT_EQ(Calls.Num(), 2);
    EXPECT_EQ(Calls[0].Tag, FString(u"first"));
    EXPECT_EQ(Calls[1].Tag, FString(u"joined"));
    ASSERT_NE(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[1].Package, Calls[0].Package);
    USaveTestThing* Lamp = Find(Calls[0].Package, u"Lamp");
    ASSERT_NE(Lamp, nullptr);
    EXPECT_EQ(Lamp->Count, 5);
    EXPECT_FALSE(IsLoadingAsync());
}

TEST_F(SavePackage, TransientObjectsAreLeftOutAndReferencesToThemReadAsNull) {
    UPackage* Source = NewSource(u"/Plug/SaveTransient");
    USaveTestThing* Kept = NewThing(Source, u"Kept");
    // Scratch is transient, so both it and its inner ScratchInner are left out; Loose is transient
    // and lives in the transient package.
    USaveTestThing* Scratch = NewThing(Source, u"Scratch", EObjectFlags(RF_Public | RF_Transient));
    NewThing(Scratch, u"ScratchInner");
    USaveTestThing* Loose = NewThing(GetTransientPackageObject(), u"SaveLooseTransient", RF_Transient);
    Kept->Sibling = Scratch;
    Kept->Ref = Loose;
    Kept->Count = 3;
    TArray<uint8> Bytes;
    const FSavePackageResult Result = SavePackageToMemory(Source, Bytes);
    ASSERT_TRUE(Result) << LinkerTestText(Result.Error);
    // Only Kept is exported, so the two references to transient objects become null rather than
    // imports.
    EXPECT_EQ(Result.ExportCount, 1);
    EXPECT_EQ(Result.FileSize, Bytes.Num());
    DestroySources();

    // The bytes are loaded under a different package name than the one they were saved from.
    FLinkerLoad* Linker = Load(u"/Plug/SaveTransientLoaded", Bytes);
    ASSERT_NE(Linker, nullptr);
    ASSERT_EQ(Linker->ExportMap.Num(), 1);
    Linker->LoadAllExports(true);
    auto* Loaded = static_cast<USaveTestThing*>(Linker->ExportMap[0].Object);
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Count, 3);
    EXPECT_EQ(Loaded->Sibling, nullptr);
    EXPECT_EQ(Loaded->Ref, nullptr);
}

TEST_F(SavePackage, UnsaveableReferencesAndUnwritableFilesFailWithTheirReason) {
    UPackage* Source = NewSource(u"/Plug/SaveRefused");
    USaveTestThing* Thing = NewThing(Source, u"Thing");
    // Unlike Loose in the transient test, Stray lacks RF_Transient, so the saver refuses the
    // reference instead of writing null.
    USaveTestThing* Stray = NewThing(GetTransientPackageObject(), u"SaveStray");
    Thing->Ref = Stray;
    const FString Target = PlugFile(u"SaveRefused");
    FSavePackageResult Result = ::SavePackage(Source, *Target);
    EXPECT_FALSE(Result);
    // The error names both the referencing object and the object it points to, along with the
    // reason.
    EXPECT_TRUE(Result.Error.Contains(u"SaveRefused.Thing")) << LinkerTestText(Result.Error);
    EXPECT_TRUE(Result.Error.Contains(u"SaveStray")) << LinkerTestText(Result.Error);
    EXPECT_TRUE(Result.Error.Contains(u"in no package and is not transient")) << LinkerTestText(Result.Error);
    // A refused save must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(Content->Path / "SaveRefused.uasset"));

    Thing->Ref = nullptr;
    // A path under /proc cannot be created, which exercises the file-writing failure separately
    // from the reference check.
    Result = ::SavePackage(Source, u"/proc/no-such-dir/SaveRefused.uasset");
    EXPECT_FALSE(Result);
    EXPECT_TRUE(Result.Error.Contains(u"cannot be written")) << LinkerTestText(Result.Error);

    // The transient package itself is refused, and so is a package flagged as compiled in.
    Result = ::SavePackage(GetTransientPackageObject(), *Target);
    EXPECT_FALSE(Result);
    EXPECT_FALSE(Result.Error.IsEmpty());
    Result = ::SavePackage(static_cast<UPackage*>(USaveTestThing::StaticClass()->GetOuter()), *Target);
    EXPECT_FALSE(Result);
    EXPECT_TRUE(Result.Error.Contains(u"made by code")) << LinkerTestText(Result.Error);
}

TEST_F(SavePackage, TheSameObjectsGiveTheSameTablesAndBodies) {
    UPackage* Source = NewSource(u"/Plug/SaveStable");
    // Made out of path order: exports come out sorted by path, outers before inners.
    USaveTestThing* Zed = NewThing(Source, u"Zed");
    USaveTestThing* Able = NewThing(Source, u"Able");
    NewThing(Zed, u"Inner")->Sibling = Able;
    TArray<uint8> First;
    TArray<uint8> Second;
    ASSERT_TRUE(SavePackageToMemory(Source, First));
    ASSERT_TRUE(SavePackageToMemory(Source, Second));
    // The same objects saved twice must give the same size before the byte comparison below.
    ASSERT_EQ(First.Num(), Second.Num());
    DestroySources();

    FLinkerLoad* Linker = Load(u"/Plug/SaveStableLoaded", First);
    ASSERT_NE(Linker, nullptr);
    ASSERT_EQ(Linker->ExportMap.Num(), 3);
    // Able sorts before Zed by path, and Inner follows Zed because its path lies under Zed's.
    EXPECT_EQ(Linker->ExportMap[0].ObjectName, FName(u"Able"));
    EXPECT_EQ(Linker->ExportMap[1].ObjectName, FName(u"Zed"));
    EXPECT_EQ(Linker->ExportMap[2].ObjectName, FName(u"Inner"));
    // An export reference here is one more than its array index, so 2 names Zed at index 1, which
    // is Inner's outer.
    EXPECT_EQ(Linker->ExportMap[2].OuterIndex, 2);
    // Only the summary's save identity differs between the two saves.
    const int64 BodiesStart = Linker->Summary.TotalHeaderSize;
    // Everything from the end of the header to the end of the file must match byte for byte
    // between the two saves.
    EXPECT_EQ(FMemoryOps::Memcmp(First.GetData() + BodiesStart, Second.GetData() + BodiesStart,
                                 SIZE_T(First.Num() - BodiesStart)),
              0);
}

} // namespace SavePackageTests
