#include "PackageWriterTestHelper.h"

#include "Logging/MessageLog.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Misc/CommandLine.h"
#include "UObject/Package.h"

#include <functional>

namespace LinkerCreationTests {

using namespace PackageWriterTest;

// A package with two exports of the class Thing, the second inside the first.
FTestPackage MakeTwoExportPackage() {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    const int32 Outer = P.AddExport(Class, 0, u"House", 0x1);
    P.AddExport(Class, Outer, u"Door", 0x1 | 0x40000);
    return P;
}

} // namespace LinkerCreationTests

using namespace LinkerCreationTests;
using namespace PackageWriterTest;

using LinkerCreation = LinkerTestBase;

TEST_F(LinkerCreation, ReadsTablesAndFillsThePackage) {
    FTestPackage P = MakeTwoExportPackage();
    P.Summary.FolderName = u"Maps";
    P.Summary.ChunkIDs.Add(7);
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/TwoExports", P.Build(), 0, &Package);
    ASSERT_NE(Linker, nullptr);
    EXPECT_TRUE(Linker->HasFinishedInitialization());
    EXPECT_EQ(GetPackageLinkerField(Package), Linker);
    EXPECT_EQ(Linker->LinkerRoot, Package);
    ASSERT_EQ(Linker->ImportMap.Num(), 2);
    ASSERT_EQ(Linker->ExportMap.Num(), 2);
    EXPECT_EQ(Linker->NameMap.Num(), P.Names.Num());
    EXPECT_EQ(Linker->ImportMap[1].ObjectName, FName(u"LinkerTestObject"));
    EXPECT_EQ(Linker->ImportMap[1].OuterIndex, -1);
    EXPECT_EQ(Linker->ExportMap[1].ObjectName, FName(u"Door"));
    EXPECT_EQ(Linker->ExportMap[1].OuterIndex, 1);
    EXPECT_EQ(Linker->ExportMap[1].ObjectFlags, 0x40001u);
    EXPECT_EQ(Linker->ExportMap[0].SerialOffset, Linker->Summary.TotalHeaderSize);
    EXPECT_TRUE(FLinkerRegistry::Get().HasLoader(Linker));
    // The package takes the file's flags, folder, chunk ids and GUID.
    EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlagFilterEditorOnly));
    EXPECT_EQ(Package->FolderName, FName(u"Maps"));
    ASSERT_EQ(Package->ChunkIDs.Num(), 1);
    EXPECT_EQ(Package->Guid, FGuid(1, 2, 3, 4));
    EXPECT_EQ(Package->FileSize, Linker->TotalSize());
    // A finished linker answers at once.
    EXPECT_EQ(Linker->Tick(0.0f, true, false), FLinkerLoad::LINKER_Loaded);
}

TEST_F(LinkerCreation, ExportHashChainsFindEveryExport) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    for (int32 i = 0; i < 300; ++i) P.AddExport(Class, 0, *FString::Printf(u"Thing%d", i));
    FLinkerLoad* Linker = Load(u"/Game/Hashed", P.Build());
    ASSERT_NE(Linker, nullptr);
    int32 Chained = 0;
    for (int32 Bucket = 0; Bucket < 256; ++Bucket) {
        for (int32 j = Linker->ExportHash[Bucket]; j != -1; j = Linker->ExportMap[j].HashNext) ++Chained;
    }
    EXPECT_EQ(Chained, 300);
}

TEST_F(LinkerCreation, TimeSlicedTicksResumeWhereTheyStopped) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    for (int32 i = 0; i < 450; ++i) P.AddExport(Class, 0, *FString::Printf(u"Item%d", i));
    const TArray<uint8> Bytes = P.Build();
    UPackage* Package = MakePackage(u"/Game/Sliced");
    FLinkerLoad* Linker = new FLinkerLoad(Package, *WriteFile(u"Sliced", Bytes), 0);
    Linkers.Add(Linker);
    // No time at all: every tick stops at the first clock check after some progress.
    int32 Ticks = 0;
    FLinkerLoad::ELinkerStatus Status = FLinkerLoad::LINKER_TimedOut;
    while (Status == FLinkerLoad::LINKER_TimedOut && Ticks < 10000) {
        Status = Linker->Tick(-1.0f, true, false);
        ++Ticks;
    }
    EXPECT_EQ(Status, FLinkerLoad::LINKER_Loaded);
    EXPECT_GT(Ticks, 5);
    ASSERT_EQ(Linker->ExportMap.Num(), 450);
    for (int32 i = 0; i < 450; ++i) EXPECT_EQ(Linker->ExportMap[i].ObjectName, FName(*FString::Printf(u"Item%d", i)));

    // With a generous whole slice one tick does everything.
    UPackage* Second = MakePackage(u"/Game/Sliced2");
    FLinkerLoad* Whole = new FLinkerLoad(Second, *WriteFile(u"Sliced2", Bytes), 0);
    Linkers.Add(Whole);
    EXPECT_EQ(Whole->Tick(100.0f, true, true), FLinkerLoad::LINKER_Loaded);
}

TEST_F(LinkerCreation, ByteSwappedAndUnversionedFilesLoad) {
    // Written in the other byte order: every multi-byte value reversed, the tag included.
    {
        FTestPackage P = MakeTwoExportPackage();
        P.bByteSwapped = true;
        FLinkerLoad* Linker = Load(u"/Game/Swapped", P.Build());
        ASSERT_NE(Linker, nullptr);
        EXPECT_EQ(Linker->Summary.Tag, PACKAGE_FILE_TAG);
        EXPECT_TRUE(Linker->IsByteSwapping());
        ASSERT_EQ(Linker->ExportMap.Num(), 2);
        EXPECT_EQ(Linker->ExportMap[1].OuterIndex, 1);
        EXPECT_EQ(Linker->ImportMap[1].ObjectName, FName(u"LinkerTestObject"));
    }
    {
        FTestPackage P = MakeTwoExportPackage();
        P.Summary.bUnversioned = true;
        FLinkerLoad* Linker = Load(u"/Game/Unversioned", P.Build());
        ASSERT_NE(Linker, nullptr);
        EXPECT_TRUE(Linker->Summary.bUnversioned);
        EXPECT_EQ(Linker->Summary.FileVersion, FArchiveVersions::PackageFileVersion);
        EXPECT_EQ(Linker->ExportMap.Num(), 2);
    }
}

// Damaged or hostile files: each is refused (no linker, the package left without one), the
// refusal reaches the load-error log, and nothing is read outside the file.
TEST_F(LinkerCreation, RefusesDamagedFiles) {
    struct FCase {
        const char* Name;
        std::function<void(FTestPackage&)> Edit;                        // before building
        std::function<void(TArray<uint8>&, const FPackageLayout&)> Damage; // after building
    };
    const FCase Cases[] = {
        {"empty file", nullptr, [](TArray<uint8>& B, const FPackageLayout&) { B.Empty(); }},
        {"shorter than the opening", nullptr, [](TArray<uint8>& B, const FPackageLayout&) { B.SetNum(20); }},
        {"wrong tag", nullptr, [](TArray<uint8>& B, const FPackageLayout&) { PatchInt(B, 0, 0x12345678); }},
        {"version too old", [](FTestPackage& P) { P.Summary.FileVersion = 213; }, nullptr},
        {"version too new", [](FTestPackage& P) { P.Summary.FileVersion = 452; }, nullptr},
        {"newer licensee version", [](FTestPackage& P) { P.Summary.LicenseeVersion = 1; }, nullptr},
        {"editor-only data present", [](FTestPackage& P) { P.Summary.PackageFlags = 0; }, nullptr},
        {"truncated in the summary", nullptr, [](TArray<uint8>& B, const FPackageLayout&) { B.SetNum(60); }},
        {"truncated in the tables",
         nullptr, [](TArray<uint8>& B, const FPackageLayout& L) { B.SetNum(int32(L.ExportOffset + 10)); }},
        {"truncated in a body",
         nullptr, [](TArray<uint8>& B, const FPackageLayout& L) { B.SetNum(int32(L.BodyOffsets[1] + 2)); }},
        {"negative name count", [](FTestPackage& P) {}, nullptr},
        {"name count beyond the file", nullptr, nullptr},
        {"export count beyond the file", nullptr, nullptr},
        {"import offset beyond the file", nullptr, nullptr},
        {"name index out of range in an import", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ImportOffset + 8, 9999); }},
        {"negative name index in an export", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset + 12, -5); }},
        {"name entry longer than a name", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.NameOffset, 5000); }},
        {"name entry with a huge UTF-16 count", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.NameOffset, -0x7FFFFFF0); }},
        {"import outer beyond the imports", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ImportOffset + 28 + 16, -40); }},
        {"import outer naming an export", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ImportOffset + 28 + 16, 1); }},
        {"import outer chain loops", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ImportOffset + 16, -2); }},
        {"export outer chain loops", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset + 8, 2); }},
        {"export class beyond the tables", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset, 77); }},
        {"export body beyond the file", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset + 28, 1 << 30); }},
        {"negative export body size", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset + 24, -1); }},
        // The most negative index has no positive counterpart: negated, it stays negative and
        // would pass a "-index <= count" test.
        {"import outer at the most negative index", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ImportOffset + 28 + 16, INT32_MIN); }},
        {"export class at the most negative index", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset, INT32_MIN); }},
        {"export super at the most negative index", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset + 4, INT32_MIN); }},
        {"export outer at the most negative index", nullptr,
         [](TArray<uint8>& B, const FPackageLayout& L) { PatchInt(B, L.ExportOffset + 8, INT32_MIN); }},
    };
    int32 CaseIndex = 0;
    for (const FCase& Case : Cases) {
        FTestPackage P = MakeTwoExportPackage();
        P.Bodies[1].SetNum(16);
        if (Case.Edit) Case.Edit(P);
        FPackageLayout Layout;
        TArray<uint8> Bytes = P.Build(&Layout);
        // Summary field positions: tag, legacy, old engine, version, licensee, custom count,
        // header size, folder (4 bytes when empty), flags, then name count and offset, export
        // count and offset, import count and offset.
        const int64 NameCountPos = 4 * 7 + 4 + 4;
        const std::string Name = Case.Name;
        if (Name == "negative name count") PatchInt(Bytes, NameCountPos, -3);
        if (Name == "name count beyond the file") PatchInt(Bytes, NameCountPos, 0x7FFFFFFF);
        if (Name == "export count beyond the file") PatchInt(Bytes, NameCountPos + 8, 50000000);
        if (Name == "import offset beyond the file") PatchInt(Bytes, NameCountPos + 20, 1 << 29);
        if (Case.Damage) Case.Damage(Bytes, Layout);

        FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
        const int32 MessagesBefore = Sink().Lines.Num();
        const FString PackageName = FString::Printf(u"/Game/Damaged%d", CaseIndex++);
        UPackage* Package = nullptr;
        FLinkerLoad* Linker = Load(*PackageName, Bytes, 0, &Package);
        EXPECT_EQ(Linker, nullptr) << Case.Name;
        EXPECT_EQ(GetPackageLinkerField(Package), nullptr) << Case.Name;
        EXPECT_GT(Sink().Lines.Num(), MessagesBefore) << Case.Name;
    }
}

TEST_F(LinkerCreation, RefusalsAreSilentWithoutTheSwitchAndErrorsWhenWarningsAreErrors) {
    FTestPackage P = MakeTwoExportPackage();
    P.Summary.FileVersion = 100;
    const TArray<uint8> Bytes = P.Build();
    FCommandLine::Set(u"");
    EXPECT_EQ(Load(u"/Game/Silent", Bytes), nullptr);
    EXPECT_EQ(Sink().Lines.Num(), 0);

    FCommandLine::Set(u"-TREATLOADWARNINGSASERRORS");
    EXPECT_EQ(Load(u"/Game/AsError", Bytes), nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 1);
    EXPECT_TRUE(Sink().Lines[0].StartsWith(u"Error")) << LinkerTestText(Sink().Lines[0]);
    EXPECT_TRUE(Sink().Lines[0].Contains(u"Failed to load '")) << LinkerTestText(Sink().Lines[0]);
}

TEST_F(LinkerCreation, FindOrCreatePackageLinkerReportsAndChecksTheGuid) {
    FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
    // A package without a file, unless missing files are allowed.
    UPackage* Missing = MakePackage(u"/Game/NoSuchPackageAnywhere");
    EXPECT_EQ(FindOrCreatePackageLinker(Missing, nullptr, 0), nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 1);
    EXPECT_TRUE(Sink().Lines[0].Contains(u"Can't find file for asset '/Game/NoSuchPackageAnywhere' while loading NULL."))
        << LinkerTestText(Sink().Lines[0]);
    EXPECT_EQ(FindOrCreatePackageLinker(Missing, nullptr, LoadFlag_AllowMissing), nullptr);
    EXPECT_EQ(Sink().Lines.Num(), 1);
    // Neither package nor file name.
    EXPECT_EQ(FindOrCreatePackageLinker(nullptr, nullptr, 0), nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 2);
    EXPECT_TRUE(Sink().Lines[1].Contains(u"Failed to load 'NULL': Can't resolve asset name")) << LinkerTestText(Sink().Lines[1]);

    // A linker that exists is checked against the expected GUID.
    FTestPackage P = MakeTwoExportPackage();
    UPackage* Package = nullptr;
    FLinkerLoad* Linker = Load(u"/Game/Guided", P.Build(), 0, &Package);
    ASSERT_NE(Linker, nullptr);
    const FGuid Right(1, 2, 3, 4), Wrong(9, 9, 9, 9);
    EXPECT_EQ(FindOrCreatePackageLinker(Package, nullptr, 0, nullptr, &Right), Linker);
    EXPECT_EQ(FindOrCreatePackageLinker(Package, nullptr, 0, nullptr, &Wrong), nullptr);
    EXPECT_TRUE(Sink().Lines.Last().Contains(u"Asset '/Game/Guided' version mismatch")) << LinkerTestText(Sink().Lines.Last());
}

// The same package through each way of reading the file: a plain file reader, the whole file
// in memory, the asynchronous reader, and a preloaded buffer (the file is gone before the
// linker is made, so the bytes can only come from the preload).
TEST_F(LinkerCreation, EveryReaderYieldsTheSameTables) {
    FTestPackage P = MakeTwoExportPackage();
    const TArray<uint8> Bytes = P.Build();
    for (uint32 Flags : {0u, uint32(LoadFlag_MemoryReader), uint32(LoadFlag_Async)}) {
        FLinkerLoad* Linker = Load(*FString::Printf(u"/Game/Reader%u", Flags), Bytes, Flags);
        ASSERT_NE(Linker, nullptr) << Flags;
        ASSERT_EQ(Linker->ExportMap.Num(), 2) << Flags;
        EXPECT_EQ(Linker->ExportMap[1].ObjectName, FName(u"Door")) << Flags;
    }

    // Files under the temporary root (the saved folder) so that no root needs mounting.
    const FString File = FPackageName::LongPackageNameToFilename(FString(u"/Temp/LinkerPreloaded"),
                                                                 FPackageName::GetAssetPackageExtension());
    WritePackageFile(File, Bytes);
    FLinkerLoad::PreloadPackageFile(u"/Temp/LinkerPreloaded");
    FString Found;
    ASSERT_TRUE(FPackageName::PackageFileExists(FString(u"/Temp/LinkerPreloaded"), nullptr, &Found));
    FAsyncIOSystemBase::Get()->BlockUntilIdleAndFlushHandles();
    GetFileManager().Delete(*Found);
    UPackage* Package = MakePackage(u"/Temp/LinkerPreloaded");
    FLinkerLoad* Linker = FLinkerLoad::CreateLinker(Package, *Found, 0);
    ASSERT_NE(Linker, nullptr);
    Linkers.Add(Linker);
    EXPECT_EQ(Linker->ExportMap.Num(), 2);

    // By name alone: the file is found under its root, the package object made for it.
    const FString Second = FPackageName::LongPackageNameToFilename(FString(u"/Temp/LinkerByName"),
                                                                   FPackageName::GetAssetPackageExtension());
    WritePackageFile(Second, Bytes);
    Files.Add(Second);
    FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
    FLinkerLoad* ByName = FindOrCreatePackageLinker(nullptr, u"/Temp/LinkerByName", 0);
    ASSERT_NE(ByName, nullptr);
    Linkers.Add(ByName);
    EXPECT_EQ(ByName->LinkerRoot->GetFName(), FName(u"/Temp/LinkerByName"));
    EXPECT_EQ(FindOrCreatePackageLinker(ByName->LinkerRoot, nullptr, 0), ByName);
}

TEST_F(LinkerCreation, NativePackagesHaveNoLinkerAndNoError) {
    FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
    EXPECT_EQ(FindOrCreatePackageLinker(World->ScriptPackage, nullptr, 0), nullptr);
    EXPECT_EQ(Sink().Lines.Num(), 0);
}

// A linker whose tables were refused hands out nothing, even when asked directly.
TEST_F(LinkerCreation, RefusedTablesAreNeverUsed) {
    FTestPackage P = MakeTwoExportPackage();
    FPackageLayout Layout;
    TArray<uint8> Bytes = P.Build(&Layout);
    PatchInt(Bytes, Layout.ImportOffset + 16, -2); // import 0 inside import 1 inside import 0
    UPackage* Package = MakePackage(u"/Game/Refused");
    FLinkerLoad* Linker = new FLinkerLoad(Package, *WriteFile(u"Refused", Bytes), 0);
    Linkers.Add(Linker);
    EXPECT_EQ(Linker->Tick(0.0f, false, false), FLinkerLoad::LINKER_Failed);
    EXPECT_EQ(GetPackageLinkerField(Package), nullptr);
    EXPECT_EQ(Linker->CreateImport(0), nullptr);
    EXPECT_EQ(Linker->VerifyImport(0), 0);
    EXPECT_EQ(Linker->CreateExport(1), nullptr);
    EXPECT_FALSE(FLinkerRegistry::Get().HasLoader(Linker));
}

TEST_F(LinkerCreation, ClassExportsThatCannotBindFailWithALoadErrorNamingThem) {
    // A class read from a file binds through its super; one that claims native code, or has no
    // class above it, fails to load instead of ending the process.
    struct FCase {
        const char* Name;
        uint32 Flags;
        int32 SuperKind; // 0 none, 1 the Thing class, 2 a package (no class)
        const TCHAR* Problem;
    };
    const FCase Cases[] = {
        {"no super", 0x1, 0, u"has no super class"},
        {"flagged native", 0x1 | 0x4, 1, u"is flagged native"},
        {"flagged native without super", 0x4, 0, u"is flagged native"},
        {"a package as super", 0x1, 2, u"has no super class"},
    };
    int32 CaseIndex = 0;
    for (const FCase& Case : Cases) {
        FTestPackage P;
        const int32 Thing = AddThingClassImports(P);
        const int32 Supers[] = {0, Thing, -1};
        P.AddExport(0, 0, u"Evil", Case.Flags, TArray<uint8>(), Supers[Case.SuperKind]);
        const FString PackageName = FString::Printf(u"/Game/Unbindable%d", CaseIndex++);
        FLinkerLoad* Linker = Load(*PackageName, P.Build());
        ASSERT_NE(Linker, nullptr) << Case.Name;
        FCommandLine::Set(u"-TREATLOADWARNINGSASERRORS");
        Sink().Lines.Empty();
        EXPECT_EQ(Linker->CreateExport(0), nullptr) << Case.Name;
        EXPECT_TRUE(Linker->ExportMap[0].bExportLoadFailed) << Case.Name;
        ASSERT_EQ(Sink().Lines.Num(), 1) << Case.Name;
        const FString& Line = Sink().Lines[0];
        EXPECT_TRUE(Line.Contains(u"Failed to load '")) << LinkerTestText(Line);
        EXPECT_TRUE(Line.Contains(PackageName + u".Evil " + Case.Problem)) << LinkerTestText(Line);
        EXPECT_EQ(FindObjectInHashTables(nullptr, Linker->LinkerRoot, FName(u"Evil"), false, false, RF_NoFlags), nullptr)
            << Case.Name;
    }
}

TEST_F(LinkerCreation, ObjectsOfAClassCutFromItsNativeSuperFailToLoad) {
    // The class is bound under the native Thing and takes its constructor; its body then names
    // no super struct, which leaves it unlinked, too small for that constructor. Its objects
    // fail to load instead of ending the process.
    FTestPackage P;
    const int32 Thing = AddThingClassImports(P);
    const int32 Kind = P.AddExport(0, 0, u"CutKind", 0x1, TArray<uint8>(), Thing);
    const int32 Default = P.AddExport(Kind, 0, u"Default__CutKind", 0x1 | RF_ClassDefaultObject);
    const int32 Instance = P.AddExport(Kind, 0, u"CutThing", 0x1);
    TArray<uint8>& Body = P.Bodies[Kind - 1];
    for (int32 Field = 0; Field < 8; ++Field) FTestPackage::PutInt(Body, 0); // id .. class flags; no super
    FTestPackage::PutInt(Body, Thing);                                       // within
    P.PutName(Body, FName(u"Engine"));
    for (int32 Field = 0; Field < 3; ++Field) FTestPackage::PutInt(Body, 0); // generated by, interfaces
    P.PutName(Body, FName());
    FTestPackage::PutInt(Body, 0);
    FTestPackage::PutInt(Body, Default);
    FLinkerLoad* Linker = Load(u"/Game/CutKind", P.Build());
    ASSERT_NE(Linker, nullptr);
    ASSERT_NE(Linker->CreateExport(Kind - 1), nullptr);
    EXPECT_EQ(Linker->CreateExport(Default - 1), nullptr);
    EXPECT_EQ(Linker->CreateExport(Instance - 1), nullptr);
    EXPECT_TRUE(Linker->ExportMap[Instance - 1].bExportLoadFailed);
}
