// The synchronous load entry points over real package files in a content folder of the test's
// own: packages, objects and classes by path, the load bracket's read-then-post-load order, nested
// loads, and the failures that reach "LoadErrors".
#include "AsyncLoadingTestHelpers.h"
#include "PackageWriterTestHelper.h"

#include "Misc/CommandLine.h"
#include "Misc/PackageName.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/ObjectInitializer.h"

namespace LoadEntryPointsTest {

using namespace PackageWriterTest;

// What every loaded object of this file saw when it post-loaded.
struct FPostLoadRecord {
    FName Name;
    // Whether the object it refers to had read its body by then.
    bool bRefWasRead = false;
    bool bWasLoading = false;
};
TArray<FPostLoadRecord>& PostLoads() {
    static TArray<FPostLoadRecord> Records;
    return Records;
}

class ULoadEntryTestObject : public ULinkerTestObject {
    DECLARE_OBJECT_CLASS(ULoadEntryTestObject, ULinkerTestObject)
public:
    void PostLoad() override {
        ULinkerTestObject::PostLoad();
        FPostLoadRecord Record;
        Record.Name = GetFName();
        Record.bRefWasRead = Ref == nullptr || static_cast<ULinkerTestObject*>(Ref)->SerializeCalls > 0;
        Record.bWasLoading = IsLoading();
        PostLoads().Add(Record);
    }
};

// One export of the entry test class: Value, a reference (package index, 0 for none), a label.
struct FExportDesc {
    const TCHAR* Name;
    int32 Value;
    int32 Ref;
};

// A package of entry test objects; AddImports may add imports first (their indices are what
// the descriptions' Ref fields name).
TArray<uint8> BuildPackage(std::initializer_list<FExportDesc> Descs, void (*AddImports)(FTestPackage&) = nullptr) {
    FTestPackage P;
    if (AddImports) AddImports(P);
    const int32 Class = AddThingClassImports(P, u"LoadEntryTestObject");
    for (const FExportDesc& Desc : Descs) {
        TArray<uint8> Body;
        FTestPackage::PutInt(Body, Desc.Value);
        FTestPackage::PutInt(Body, Desc.Ref);
        P.PutName(Body, FName(u"Loaded"));
        P.AddExport(Class, 0, Desc.Name, 0x1, Body);
    }
    return P.Build();
}

class LoadEntryPoints : public AsyncLoadingTest::FPlugContentTest {
protected:
    void SetUp() override {
        FPlugContentTest::SetUp();
        PostLoads().Empty();
    }
    void TearDown() override {
        FlushAsyncLoading();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        FPlugContentTest::TearDown();
    }
    // Writes "/Plug/<Relative>.uasset" (folders made as needed).
    void WritePlugPackage(const std::string& Relative, const TArray<uint8>& Bytes) {
        const std::filesystem::path Path = Content->Path / (Relative + ".uasset");
        std::filesystem::create_directories(Path.parent_path());
        WritePackageFile(FString(Path.string().c_str()), Bytes);
    }
    static ULoadEntryTestObject* Find(UObject* Outer, const TCHAR* Name) {
        return static_cast<ULoadEntryTestObject*>(StaticFindObjectFast(nullptr, Outer, FName(Name)));
    }
};

TEST_F(LoadEntryPoints, LoadPackageReadsEveryObjectBeforeAnyPostLoadsAndClosesItsLinker) {
    // "Lamp" refers to "Bulb", which lies after it in the file.
    WritePlugPackage("EntryLamp", BuildPackage({{u"Lamp", 1, 2}, {u"Bulb", 2, 0}}));
    UPackage* Package = LoadPackage(nullptr, u"/Plug/EntryLamp", 0);
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(Package->GetFName(), FName(u"/Plug/EntryLamp"));
    EXPECT_TRUE(Package->HasAnyFlags(RF_WasLoaded));
    EXPECT_TRUE(Package->bHasBeenFullyLoaded);
    EXPECT_EQ(Package->FileName, FName(u"/Plug/EntryLamp"));
    EXPECT_FALSE(IsLoading());

    ULoadEntryTestObject* Lamp = Find(Package, u"Lamp");
    ULoadEntryTestObject* Bulb = Find(Package, u"Bulb");
    ASSERT_NE(Lamp, nullptr);
    ASSERT_NE(Bulb, nullptr);
    EXPECT_EQ(Lamp->Value, 1);
    EXPECT_EQ(Lamp->Ref, Bulb);
    EXPECT_EQ(Bulb->Value, 2);
    // Post-load ran once each, in file order, after both bodies were read, with routing set.
    ASSERT_EQ(PostLoads().Num(), 2);
    EXPECT_EQ(PostLoads()[0].Name, FName(u"Lamp"));
    EXPECT_EQ(PostLoads()[1].Name, FName(u"Bulb"));
    for (const FPostLoadRecord& Record : PostLoads()) {
        EXPECT_TRUE(Record.bRefWasRead);
        EXPECT_TRUE(Record.bWasLoading);
    }
    EXPECT_FALSE(Lamp->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad)));
    EXPECT_EQ(FObjectThreadContext::Get().LoadedObjects.Num(), 0);
    EXPECT_FALSE(FObjectThreadContext::Get().IsRoutingPostLoad);
    // The outermost load closes the package's linker at once.
    EXPECT_EQ(GetPackageLinkerField(Package), nullptr);

    // Loaded already: nothing is read or post-loaded again.
    EXPECT_EQ(LoadPackage(nullptr, u"/Plug/EntryLamp", 0), Package);
    EXPECT_EQ(Lamp->SerializeCalls, 1);
    EXPECT_EQ(PostLoads().Num(), 2);
}

TEST_F(LoadEntryPoints, ObjectsOfNestedLoadsPostLoadWhenTheOutermostLoadEnds) {
    WritePlugPackage("EntryLeaf", BuildPackage({{u"Leaf", 7, 0}}));
    WritePlugPackage("EntryBranch", BuildPackage({{u"Branch", 3, -2}}, [](FTestPackage& P) {
                         const int32 Leaf = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Plug/EntryLeaf");
                         P.AddImport(u"/Script/LinkerTest", u"LoadEntryTestObject", Leaf, u"Leaf");
                     }));
    BeginLoad();
    UPackage* Branch = LoadPackage(nullptr, u"/Plug/EntryBranch", 0);
    ASSERT_NE(Branch, nullptr);
    // Inside an open load the linker stays until the outer load ends, and nothing post-loads.
    FLinkerLoad* Linker = GetPackageLinkerField(Branch);
    EXPECT_NE(Linker, nullptr);
    EXPECT_TRUE(FObjectThreadContext::Get().DelayedLinkerClose.Contains(Linker));
    EXPECT_EQ(PostLoads().Num(), 0);
    EndLoad();

    EXPECT_EQ(GetPackageLinkerField(Branch), nullptr);
    EXPECT_EQ(FObjectThreadContext::Get().DelayedLinkerClose.Num(), 0);
    ULoadEntryTestObject* BranchObject = Find(Branch, u"Branch");
    ASSERT_NE(BranchObject, nullptr);
    auto* Leaf = static_cast<ULoadEntryTestObject*>(BranchObject->Ref);
    ASSERT_NE(Leaf, nullptr);
    EXPECT_EQ(Leaf->Value, 7);
    // Both packages' objects post-loaded once, each after what it refers to was read.
    ASSERT_EQ(PostLoads().Num(), 2);
    for (const FPostLoadRecord& Record : PostLoads()) EXPECT_TRUE(Record.bRefWasRead);
}

TEST_F(LoadEntryPoints, ObjectsAndClassesByPath) {
    WritePlugPackage("Maps/EntryLevel", BuildPackage({{u"EntryLevel", 11, 0}, {u"Extra", 12, 0}}));
    struct FCase {
        const TCHAR* Path;
        const TCHAR* Expected; // null: nothing found
    } Cases[] = {
        {u"/Plug/Maps/EntryLevel", u"EntryLevel"}, // no '.': the object named after the package
        {u"/Plug/Maps/EntryLevel.Extra", u"Extra"},
        {u"/Plug/Maps/EntryLevel.Missing", nullptr},
        {u"/Plug/Maps/NoSuchPackage.Thing", nullptr},
    };
    for (const FCase& Case : Cases) {
        UObject* Found = StaticLoadObject(ULoadEntryTestObject::StaticClass(), nullptr, Case.Path);
        if (Case.Expected) {
            ASSERT_NE(Found, nullptr) << LinkerTestText(Case.Path);
            EXPECT_EQ(Found->GetFName(), FName(Case.Expected));
            EXPECT_EQ(Found->GetOutermostObject()->GetFName(), FName(u"/Plug/Maps/EntryLevel"));
        } else {
            EXPECT_EQ(Found, nullptr) << LinkerTestText(Case.Path);
        }
    }
    // Relative to an outer.
    UObject* Package = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/Maps/EntryLevel"));
    EXPECT_EQ(StaticLoadObject(ULoadEntryTestObject::StaticClass(), Package, u"Extra"), Find(Package, u"Extra"));

    // Classes must derive from the base asked for.
    EXPECT_EQ(StaticLoadClassOfBase(ULinkerTestObject::StaticClass(), nullptr, u"/Script/LinkerTest.LoadEntryTestObject"),
              ULoadEntryTestObject::StaticClass());
    EXPECT_EQ(StaticLoadClassOfBase(ULinkerTestObject::StaticClass(), nullptr, u"/Script/CoreUObject.Package"), nullptr);
    EXPECT_EQ(StaticLoadClassOfBase(UObject::StaticClass(), nullptr, u"/Script/LinkerTest.NoSuchClass"), nullptr);
}

TEST_F(LoadEntryPoints, AssetPathsFollowRedirectorsAndSurviveARedirectorLoop) {
    UPackage* Package = MakePackage(u"/Plug/EntryRedirects");
    UObject* Target = Make(World->Thing, Package, u"Target");
    auto* Old = static_cast<UObjectRedirector*>(Make(World->Redirector, Package, u"Old"));
    auto* Older = static_cast<UObjectRedirector*>(Make(World->Redirector, Package, u"Older"));
    Old->DestinationObject = Target;
    Older->DestinationObject = Old;
    EXPECT_EQ(LoadObjectByAssetPath(FString(u"/Plug/EntryRedirects.Older")), Target);
    EXPECT_EQ(LoadObjectByAssetPath(FString()), nullptr);

    auto* PingA = static_cast<UObjectRedirector*>(Make(World->Redirector, Package, u"PingA"));
    auto* PingB = static_cast<UObjectRedirector*>(Make(World->Redirector, Package, u"PingB"));
    PingA->DestinationObject = PingB;
    PingB->DestinationObject = PingA;
    EXPECT_EQ(LoadObjectByAssetPath(FString(u"/Plug/EntryRedirects.PingA")), nullptr);
}

TEST_F(LoadEntryPoints, BadInputIsReportedThroughTheLoadErrorLog) {
    FCommandLine::Set(u"-NoAsyncLoadingThread -SavePackagesThatHaveFailedLoads");
    TArray<uint8> Refused = BuildPackage({{u"Broken", 1, 0}});
    PatchInt(Refused, 0, 0x12345678); // not a package tag
    WritePlugPackage("EntryRefused", Refused);
    EXPECT_EQ(LoadPackage(nullptr, u"/Plug/EntryRefused", 0), nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 1);
    EXPECT_TRUE(Sink().Lines[0].Contains(u"refused")) << LinkerTestText(Sink().Lines[0]);

    EXPECT_EQ(LoadPackage(nullptr, u"/Plug/EntryNowhere", 0), nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 2);
    EXPECT_TRUE(Sink().Lines[1].Contains(u"Can't find file")) << LinkerTestText(Sink().Lines[1]);
    // A short name that names no file anywhere gives nothing, without a report.
    EXPECT_EQ(LoadPackage(nullptr, u"EntryNowhereShort", 0), nullptr);
    EXPECT_EQ(Sink().Lines.Num(), 2);

    // A body that claims more bytes than its object reads: the package loads, the corruption
    // is reported, and the bracket still closes.
    FTestPackage P;
    const int32 Class = AddThingClassImports(P, u"LoadEntryTestObject");
    TArray<uint8> Body;
    for (int32 i = 0; i < 6; ++i) FTestPackage::PutInt(Body, 0);
    P.AddExport(Class, 0, u"Oversized", 0x1, Body);
    WritePlugPackage("EntryOversized", P.Build());
    EXPECT_NE(LoadPackage(nullptr, u"/Plug/EntryOversized", 0), nullptr);
    ASSERT_EQ(Sink().Lines.Num(), 3);
    EXPECT_TRUE(Sink().Lines[2].Contains(u"Serial size mismatch")) << LinkerTestText(Sink().Lines[2]);
    EXPECT_FALSE(IsLoading());
}

TEST_F(LoadEntryPoints, ShortNamesAreFoundOnDisk) {
    WritePlugPackage("Deep/Er/EntryShortOnly", BuildPackage({{u"Only", 5, 0}}));
    UPackage* Package = LoadPackage(nullptr, u"EntryShortOnly", 0);
    ASSERT_NE(Package, nullptr);
    EXPECT_EQ(Package->GetFName(), FName(u"/Plug/Deep/Er/EntryShortOnly"));
    ASSERT_NE(Find(Package, u"Only"), nullptr);
    EXPECT_EQ(Find(Package, u"Only")->Value, 5);
}

TEST_F(LoadEntryPoints, OpeningALoadCompletesAsynchronousLoadingFirst) {
    WritePlugPackage("EntryAsync", BuildPackage({{u"Queued", 9, 0}}));
    WritePlugPackage("EntrySync", BuildPackage({{u"Direct", 8, 0}}));
    TArray<AsyncLoadingTest::FCallbackRecord> Calls;
    LoadPackageAsync(FString(u"/Plug/EntryAsync"), AsyncLoadingTest::RecordingCallback(Calls, u"async"));
    ASSERT_NE(LoadPackage(nullptr, u"/Plug/EntrySync", 0), nullptr);
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    ASSERT_NE(Calls[0].Package, nullptr);
    EXPECT_EQ(Find(Calls[0].Package, u"Queued")->Value, 9);
}

TEST_F(LoadEntryPoints, UnbalancedEndLoadIsFatal) {
    EXPECT_DEATH(EndLoad(), "EndLoad without a matching BeginLoad");
}

IMPLEMENT_OBJECT_CLASS(ULoadEntryTestObject, u"/Script/LinkerTest", CLF_None) {}

TEST_F(LoadEntryPoints, APackageInMemoryLoadsItsFileFullyBeforeTheAssetTest) {
    WritePlugPackage("EntryShelf", BuildPackage({{u"Book", 1, 0}, {u"Vase", 2, 0}}));
    UPackage* Shelf = CreatePackageObject(nullptr, u"/Plug/EntryShelf");
    ASSERT_NE(Shelf, nullptr);
    EXPECT_FALSE(Shelf->bHasBeenFullyLoaded);
    // The test reads the file first, then finds two public objects: never free of assets.
    EXPECT_FALSE(Shelf->HasNoAssetsBesides(nullptr));
    EXPECT_TRUE(Shelf->bHasBeenFullyLoaded);
    ULoadEntryTestObject* Book = Find(Shelf, u"Book");
    ASSERT_NE(Book, nullptr);
    EXPECT_EQ(Book->Value, 1);
    EXPECT_FALSE(Shelf->HasNoAssetsBesides(Book));
    EXPECT_EQ(Book->SerializeCalls, 1); // loaded once only

    WritePlugPackage("EntryNote", BuildPackage({{u"Note", 3, 0}}));
    UPackage* Note = LoadPackage(nullptr, u"/Plug/EntryNote", 0);
    ASSERT_NE(Note, nullptr);
    EXPECT_TRUE(Note->HasNoAssetsBesides(Find(Note, u"Note")));
    EXPECT_FALSE(Note->HasNoAssetsBesides(nullptr));
}

TEST_F(LoadEntryPoints, APackageWithoutAFileIsNotLoadedAndHoldsOnlyWhatWasMade) {
    UPackage* Scratch = CreatePackageObject(nullptr, u"/Plug/EntryNoFileYet");
    ASSERT_NE(Scratch, nullptr);
    Scratch->FullyLoad();
    EXPECT_FALSE(Scratch->bHasBeenFullyLoaded);
    EXPECT_TRUE(Scratch->HasNoAssetsBesides(nullptr));
    // Private objects are not assets; a public one is.
    NewObject<ULoadEntryTestObject>(Scratch, ULoadEntryTestObject::StaticClass(), FName(u"Hidden"));
    EXPECT_TRUE(Scratch->HasNoAssetsBesides(nullptr));
    UObject* Shown = NewObject<ULoadEntryTestObject>(Scratch, ULoadEntryTestObject::StaticClass(), FName(u"Shown"), RF_Public);
    EXPECT_FALSE(Scratch->HasNoAssetsBesides(nullptr));
    EXPECT_TRUE(Scratch->HasNoAssetsBesides(Shown));
    // The missing file was remembered: one written later is not read.
    WritePlugPackage("EntryNoFileYet", BuildPackage({{u"Late", 4, 0}}));
    Scratch->FullyLoad();
    EXPECT_EQ(Find(Scratch, u"Late"), nullptr);
}

// The object finders of constructors and the path proxy's load-if-missing reach the real loader.
TEST_F(LoadEntryPoints, ObjectFindersAndPathProxiesLoadWhatIsNotInMemory) {
    WritePlugPackage("EntryFound", BuildPackage({{u"Found", 5, 0}}));
    WritePlugPackage("EntryProxied", BuildPackage({{u"Proxied", 6, 0}}));
    {
        FObjectInitializer Constructing;
        UObject* Found = FindObjectForConstructor(ULoadEntryTestObject::StaticClass(), u"/Plug/EntryFound.Found");
        ASSERT_NE(Found, nullptr);
        EXPECT_EQ(static_cast<ULoadEntryTestObject*>(Found)->Value, 5);
        EXPECT_TRUE(Found->IsRooted());
        Found->RemoveFromRoot();
    }

    auto ReadPath = [](const TCHAR* StoredPath, bool bLoadIfFindFails) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        FString Path(StoredPath);
        Writer << Path;
        FMemoryReader Inner(Bytes);
        FObjectAsPathProxyArchive Proxy(Inner, bLoadIfFindFails);
        UObject* Result = nullptr;
        Proxy << Result;
        return Result;
    };
    EXPECT_EQ(ReadPath(u"/Plug/EntryProxied.Proxied", false), nullptr);
    UObject* Proxied = ReadPath(u"/Plug/EntryProxied.Proxied", true);
    ASSERT_NE(Proxied, nullptr);
    EXPECT_EQ(static_cast<ULoadEntryTestObject*>(Proxied)->Value, 6);
}

} // namespace LoadEntryPointsTest
