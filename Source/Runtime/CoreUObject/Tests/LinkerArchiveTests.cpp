#include "PackageWriterTestHelper.h"

#include "Misc/SecureHash.h"
#include "UObject/NativeClass.h"
#include "UObject/Package.h"

namespace PackageWriterTest {
IMPLEMENT_OBJECT_CLASS(ULinkerTestObject, u"/Script/LinkerTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ULinkerOtherTestObject, u"/Script/LinkerTest", CLF_None) {}
} // namespace PackageWriterTest

namespace LinkerArchiveTests {

using namespace PackageWriterTest;

TArray<uint8> BodyOf(FTestPackage& P, int32 Value, int32 RefIndex, FName Label) {
    TArray<uint8> Body;
    FTestPackage::PutInt(Body, Value);
    FTestPackage::PutInt(Body, RefIndex);
    P.PutName(Body, Label);
    return Body;
}

} // namespace LinkerArchiveTests

using namespace LinkerArchiveTests;
using namespace PackageWriterTest;

using LinkerArchive = LinkerTestBase;

TEST_F(LinkerArchive, BodiesDecodeNamesAndObjectReferences) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    // House refers to Door, Door to the class import; Door's label is an empty-name entry with a
    // number, which reads as the empty name.
    const int32 House = P.AddExport(Class, 0, u"House");
    const int32 Door = P.AddExport(Class, House, u"Door");
    P.Bodies[0] = BodyOf(P, 42, Door, FName(u"Knob", 4));
    P.Bodies[1] = BodyOf(P, 7, Class, FName());
    P.Bodies[1][8 + 4] = 5; // number 5 on the None entry
    FLinkerLoad* Linker = Load(u"/Game/Bodies", P.Build());
    ASSERT_NE(Linker, nullptr);

    Linker->LoadAllExports(true);
    auto* HouseObject = static_cast<ULinkerTestObject*>(Linker->ExportMap[0].Object);
    auto* DoorObject = static_cast<ULinkerTestObject*>(Linker->ExportMap[1].Object);
    ASSERT_NE(HouseObject, nullptr);
    ASSERT_NE(DoorObject, nullptr);
    EXPECT_EQ(HouseObject->GetClass(), World->Thing);
    EXPECT_EQ(HouseObject->GetOuter(), Linker->LinkerRoot);
    EXPECT_EQ(DoorObject->GetOuter(), HouseObject);
    EXPECT_EQ(HouseObject->Value, 42);
    EXPECT_EQ(HouseObject->Ref, DoorObject);
    EXPECT_EQ(HouseObject->Label, FName(u"Knob", 4));
    EXPECT_EQ(DoorObject->Value, 7);
    EXPECT_EQ(DoorObject->Ref, World->Thing);
    EXPECT_TRUE(DoorObject->Label.IsNone());
    EXPECT_EQ(DoorObject->SerializeCalls, 1);
    for (ULinkerTestObject* Object : {HouseObject, DoorObject}) {
        EXPECT_FALSE(Object->HasAnyFlags(RF_NeedLoad));
        EXPECT_TRUE(Object->HasAllFlags(EObjectFlags(RF_LoadCompleted | RF_WasLoaded | RF_NeedPostLoad | RF_Public)));
        EXPECT_EQ(GetLinkerOfObject(Object), Linker);
    }
    EXPECT_EQ(GetLinkerIndexOfObject(DoorObject), 1);
    EXPECT_TRUE(Linker->LinkerRoot->bHasBeenFullyLoaded);
    // Once made, an export is only handed out again; a body already read is not read twice.
    EXPECT_EQ(Linker->CreateExport(1), DoorObject);
    Linker->ReadExportBody(DoorObject);
    EXPECT_EQ(DoorObject->SerializeCalls, 1);
    // Detaching cuts every object loose.
    Linker->DetachLinker();
    EXPECT_EQ(GetLinkerOfObject(DoorObject), nullptr);
    EXPECT_EQ(GetPackageLinkerField(static_cast<UPackage*>(HouseObject->GetOuter())), nullptr);
}

// A damaged body is reported and read as nothing; it never ends the process or reads beyond
// the body's data.
TEST_F(LinkerArchive, DamagedBodiesAreReportedNotFatal) {
    struct FCase {
        const char* Name;
        int32 RefIndex;
        int32 NameIndex;
        int32 ExtraBytes;
    };
    const FCase Cases[] = {
        {"name index beyond the table", 0, 5000, 0},
        {"negative name index", 0, -1, 0},
        {"object index beyond the tables", 900, 0, 0},
        {"object index below the imports", -900, 0, 0},
        {"body longer than what the object reads", 0, 0, 8},
    };
    FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
    int32 CaseIndex = 0;
    for (const FCase& Case : Cases) {
        FTestPackage P;
        const int32 Class = AddThingClassImports(P);
        P.AddExport(Class, 0, u"Broken");
        TArray<uint8> Body;
        FTestPackage::PutInt(Body, 99);
        FTestPackage::PutInt(Body, Case.RefIndex);
        FTestPackage::PutInt(Body, Case.NameIndex);
        FTestPackage::PutInt(Body, 0);
        for (int32 i = 0; i < Case.ExtraBytes; ++i) Body.Add(0xEE);
        P.Bodies[0] = Body;
        const int32 Before = Sink().Lines.Num();
        FLinkerLoad* Linker = Load(*FString::Printf(u"/Game/BrokenBody%d", CaseIndex++), P.Build());
        ASSERT_NE(Linker, nullptr) << Case.Name;
        Linker->LoadAllExports(true);
        auto* Object = static_cast<ULinkerTestObject*>(Linker->ExportMap[0].Object);
        ASSERT_NE(Object, nullptr) << Case.Name;
        EXPECT_EQ(Object->Ref, nullptr) << Case.Name;
        EXPECT_TRUE(Object->Label.IsNone()) << Case.Name;
        EXPECT_TRUE(Linker->ExportMap[0].bExportLoadFailed) << Case.Name;
        ASSERT_GT(Sink().Lines.Num(), Before) << Case.Name;
        EXPECT_TRUE(Sink().Lines.Last().Contains(u"corrupt")) << LinkerTestText(Sink().Lines.Last());
    }
}

TEST_F(LinkerArchive, CreationReusesMissesAndFilters) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    const int32 Missing = AddThingClassImports(P, u"NoSuchClass");
    P.AddExport(Class, 0, u"Existing");
    P.AddExport(Missing, 0, u"Classless");
    const int32 Orphan = P.AddExport(Missing, 0, u"LostOuter");
    P.AddExport(Class, Orphan, u"Child");
    P.AddExport(Class, 0, u"ServerSkipped");
    FPackageLayout Layout;
    TArray<uint8> Bytes = P.Build(&Layout);
    PatchInt(Bytes, Layout.ExportOffset + 4 * Layout.ExportEntrySize + 40, 1); // bNotForServer

    const bool bWasServer = GRunsAsServer;
    GRunsAsServer = true;
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/Reuse", Bytes, 0, &Package);
    GRunsAsServer = bWasServer;
    ASSERT_NE(Linker, nullptr);
    // An object already at the export's path with the export's class is taken over.
    UObject* Existing = Make(World->Thing, Package, u"Existing");
    EXPECT_EQ(Linker->CreateExport(0), Existing);
    EXPECT_EQ(GetLinkerOfObject(Existing), Linker);
    // A class that cannot be found: null, not failed for good (retried later).
    EXPECT_EQ(Linker->CreateExport(1), nullptr);
    EXPECT_FALSE(Linker->ExportMap[1].bExportLoadFailed);
    // An outer that cannot be made: failed for good.
    EXPECT_EQ(Linker->CreateExport(3), nullptr);
    EXPECT_TRUE(Linker->ExportMap[3].bExportLoadFailed);
    // A server process never makes exports marked not-for-server.
    EXPECT_EQ(Linker->CreateExport(4), nullptr);
    EXPECT_EQ(Linker->ExportMap[1].Object, nullptr);
    EXPECT_EQ(Linker->ExportMap[4].Object, nullptr);
    Linker->DetachLinker();
    EXPECT_EQ(GetLinkerOfObject(Existing), nullptr);
}

TEST_F(LinkerArchive, TransientClassInstanceWarnsOnceAndIsStillMade) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P, u"LinkerOtherTestObject");
    P.AddExport(Class, 0, u"Ephemeral");
    FLinkerLoad* Linker = Load(u"/Game/Transient", P.Build());
    ASSERT_NE(Linker, nullptr);
    World->OtherThing->ClassFlags |= 0x8;
    UObject* Object = Linker->CreateExport(0);
    World->OtherThing->ClassFlags &= ~0x8u;
    EXPECT_NE(Object, nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 1);
    EXPECT_TRUE(Sink().Lines[0].Contains(u"Attempting to load an instance of a transient class from disk")) <<
        LinkerTestText(Sink().Lines[0]);
}

TEST_F(LinkerArchive, EntryPathsAndScriptHash) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    const int32 A = P.AddExport(Class, 0, u"A");
    const int32 B = P.AddExport(Class, A, u"B");
    P.AddExport(Class, B, u"C");
    FLinkerLoad* Linker = Load(u"/Game/Paths", P.Build());
    ASSERT_NE(Linker, nullptr);
    FString Path;
    Linker->AppendEntryPath(Path, 1);
    EXPECT_EQ(Path, FString(u"A"));
    Path.Empty();
    Linker->AppendEntryPath(Path, 3);
    EXPECT_EQ(Path, FString(u"A.B.C"));
    EXPECT_EQ(Linker->GetExportPathName(2), FString(u"/Game/Paths.A.B:C"));
    EXPECT_EQ(Linker->GetExportFullName(0, u"Root"), FString(u"LinkerTestObject Root.A"));
    EXPECT_EQ(Linker->GetImportPathName(1), FString(u"/Script/LinkerTest.LinkerTestObject"));
    EXPECT_EQ(Linker->GetImportFullName(1), FString(u"Class /Script/LinkerTest.LinkerTestObject"));

    uint8 Expected[20];
    FSHA1::HashBuffer("abc", 3, Expected);
    Linker->UpdateScriptHash("ignored", 7); // no hash started yet
    Linker->StartScriptHash();
    Linker->UpdateScriptHash("ab", 2);
    Linker->UpdateScriptHash("", 0);
    Linker->UpdateScriptHash("c", 1);
    uint8 Hash[20];
    Linker->GetScriptHash(Hash);
    EXPECT_EQ(0, memcmp(Hash, Expected, 20));
}

// Exports nested thousands deep (each inside the one before) and imports likewise: loading
// stops at a bounded depth with a report instead of exhausting the stack.
TEST_F(LinkerArchive, DeeplyNestedReferencesAreBounded) {
    FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    int32 Outer = 0;
    for (int32 i = 0; i < 3000; ++i) Outer = P.AddExport(Class, Outer, *FString::Printf(u"Level%d", i));
    int32 ImportOuter = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Game/DeepImports");
    for (int32 i = 0; i < 3000; ++i) ImportOuter = P.AddImport(u"/Script/LinkerTest", u"Thing", ImportOuter, u"Deep");
    FLinkerLoad* Linker = Load(u"/Game/Deep", P.Build());
    ASSERT_NE(Linker, nullptr);
    EXPECT_EQ(Linker->CreateExport(2999), nullptr);
    EXPECT_EQ(Linker->CreateImport(-ImportOuter - 1), nullptr);
    Linker->VerifyImport(-ImportOuter - 1); // stops at the bound as well
    EXPECT_GT(Sink().Lines.Num(), 0);
    EXPECT_NE(Linker->CreateExport(0), nullptr);
}

// Two entries of one path, and an export placed inside another package at the path of that
// package's own export: the object is handed out to both but owned by its first entry, so
// detaching either linker finds a consistent object table.
TEST_F(LinkerArchive, EntriesOfOnePathShareTheFirstOwnersObject) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    P.AddExport(Class, 0, u"Twice");
    P.AddExport(Class, 0, u"Twice");
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/Twice", P.Build(), 0, &Package);
    ASSERT_NE(Linker, nullptr);
    UObject* First = Linker->CreateExport(0);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(Linker->CreateExport(1), First);
    EXPECT_EQ(GetLinkerIndexOfObject(First), 0);

    FTestPackage Intruder;
    const int32 IntruderClass = AddThingClassImports(Intruder);
    const int32 Victim = Intruder.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Game/Twice");
    Intruder.AddExport(IntruderClass, Victim, u"Twice");
    FLinkerLoad* Other = Load(u"/Game/Intruder", Intruder.Build());
    ASSERT_NE(Other, nullptr);
    EXPECT_EQ(Other->CreateExport(0), First);
    EXPECT_EQ(GetLinkerOfObject(First), Linker);
    Other->DetachLinker();
    Linker->DetachLinker();
    EXPECT_EQ(GetLinkerOfObject(First), nullptr);
}

// A package cannot have the loader make objects of abstract classes, nor rebuild native objects
// that happen to stand at an export's path.
TEST_F(LinkerArchive, AbstractClassesAndNativeObjectsAreNotBuiltOver) {
    FTestPackage P;
    const int32 Core = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Script/CoreUObject");
    const int32 ObjectClass = P.AddImport(u"/Script/CoreUObject", u"Class", Core, u"Object");
    const int32 Thing = AddThingClassImports(P);
    P.AddExport(ObjectClass, Core, u"Class"); // where the native class "Class" stands
    P.AddExport(Thing, 0, u"Abstracted");
    FLinkerLoad* Linker = Load(u"/Game/OverNative", P.Build());
    ASSERT_NE(Linker, nullptr);
    EXPECT_EQ(Linker->CreateExport(0), nullptr);
    EXPECT_TRUE(Linker->ExportMap[0].bExportLoadFailed);
    EXPECT_EQ(UClass::StaticClass()->GetClass(), UClass::StaticClass());
    EXPECT_EQ(GetLinkerOfObject(UClass::StaticClass()), nullptr);

    World->Thing->ClassFlags |= CLF_Abstract;
    UObject* Made = Linker->CreateExport(1);
    World->Thing->ClassFlags &= ~uint32(CLF_Abstract);
    EXPECT_EQ(Made, nullptr);
    EXPECT_TRUE(Linker->ExportMap[1].bExportLoadFailed);
}
