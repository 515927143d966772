/*
 * Tests the linker registry's global operations on loaded linkers: forgetting resolved imports,
 * resetting linkers and queuing them for deletion, the linkers console listing, reading redirect
 * tables from config, and dropping forced exports. The LinkerRegistry fixture loads a provider
 * with one export and a consumer that imports it. Tests act through FLinkerRegistry::Get() and
 * then read the consumer's import map and the thread context counters. Once the registry has reset
 * a linker, the test must take it out of the fixture's list with Release, because the registry
 * then owns its deletion.
 */
#include "PackageWriterTestHelper.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/OutputDevice.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace LinkerRegistryTests {

using namespace PackageWriterTest;

// Output device that keeps each serialized text as one line, so the console command's output can
// be checked line by line.
class FLinesDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

} // namespace LinkerRegistryTests

using namespace LinkerRegistryTests;
using namespace PackageWriterTest;

class LinkerRegistry : public LinkerTestBase {
protected:
    // Provider "Lamp" and a consumer that imports it and the class Thing.
    void LoadPair(const TCHAR* ProviderName) {
        FTestPackage P;
        const int32 Class = AddThingClassImports(P);
        P.AddExport(Class, 0, u"Lamp", 0x1);
        Provider = Load(ProviderName, P.Build(), 0, &ProviderPackage);
        ASSERT_NE(Provider, nullptr);
        FTestPackage C;
        const int32 Package = C.AddImport(u"/Script/CoreUObject", u"Package", 0, ProviderName);
        C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", Package, u"Lamp");
        // Added after the Lamp import, so the consumer's imports are provider package 0, Lamp 1,
        // script package 2 and class Thing 3.
        AddThingClassImports(C);
        Consumer = Load(*(FString(ProviderName) + u"Consumer"), C.Build());
        ASSERT_NE(Consumer, nullptr);
    }
    // Takes a linker out of the fixture's list (the registry deletes it).
    void Release(FLinkerLoad* Linker) { Linkers.Remove(Linker); }

    FLinkerLoad* Provider = nullptr;
    FLinkerLoad* Consumer = nullptr;
    UPackage* ProviderPackage = nullptr;
};

TEST_F(LinkerRegistry, ForgetLoadedImportsKeepsOnlyNativeObjects) {
    LoadPair(u"/Game/Forget");
    ASSERT_NE(Consumer->CreateImport(1), nullptr);
    // Import 3 is the native class; resolving it and Lamp raises ResolvedImportCount, which
    // ForgetLoadedImports brings back to zero.
    ASSERT_EQ(Consumer->CreateImport(3), World->Thing);
    EXPECT_GT(FLinkerLoadThreadContext::Get().ResolvedImportCount, 0);
    FLinkerRegistry::Get().ForgetLoadedImports();
    EXPECT_EQ(FLinkerLoadThreadContext::Get().ResolvedImportCount, 0);
    // The class and the script package are native and stay; the loaded lamp and the loaded
    // provider package are forgotten, and no import keeps its provider.
    EXPECT_EQ(Consumer->ImportMap[3].XObject, World->Thing);
    EXPECT_EQ(Consumer->ImportMap[1].XObject, nullptr);
    EXPECT_EQ(Consumer->ImportMap[0].XObject, nullptr);
    // Forgetting clears the source link of every import, native or not.
    for (const FObjectImport& Import : Consumer->ImportMap) {
        EXPECT_EQ(Import.SourceLinker, nullptr);
        EXPECT_EQ(Import.SourceIndex, -1);
    }
}

TEST_F(LinkerRegistry, ResetPackageLinkersDetachesAndQueues) {
    LoadPair(u"/Game/Reset");
    UObject* Lamp = Consumer->CreateImport(1);
    ASSERT_NE(Lamp, nullptr);
    // Detached from its linker below, the lamp is no longer among the linkers' exports: the test
    // destroys it before its package.
    Owned.Add(Lamp);
    // An object whose package has no linker: nothing happens.
    UPackage* Plain = MakePackage(u"/Game/NoLinkerHere");
    // Plain is a package made directly, with no linker, so the provider stays registered.
    FLinkerRegistry::Get().ResetPackageLinkers(Plain);
    EXPECT_TRUE(FLinkerRegistry::Get().HasLoader(Provider));

    // Resetting through one of its objects resets the provider's linker: it leaves the loaders, is
    // queued for deletion, and is detached from its package, the lamp and the consumer's import.
    FLinkerRegistry::Get().ResetPackageLinkers(Lamp);
    // Released before the checks so that the fixture does not also delete the linker the registry
    // now owns.
    Release(Provider);
    EXPECT_FALSE(FLinkerRegistry::Get().HasLoader(Provider));
    EXPECT_TRUE(FLinkerRegistry::Get().IsPendingDelete(Provider));
    EXPECT_EQ(GetPackageLinkerField(ProviderPackage), nullptr);
    EXPECT_EQ(GetLinkerOfObject(Lamp), nullptr);
    EXPECT_EQ(Consumer->ImportMap[1].SourceLinker, nullptr);
    // A second queue request is expected to add nothing, and after the deletion the linker is no
    // longer pending.
    FLinkerRegistry::Get().QueueLinkerForDeletion(Provider); // queued once only
    FLinkerRegistry::Get().DeleteQueuedLinkers();
    EXPECT_FALSE(FLinkerRegistry::Get().IsPendingDelete(Provider));
}

TEST_F(LinkerRegistry, ResetOfEveryLinker) {
    LoadPair(u"/Game/ResetAll");
    // A linker waiting for the end of the load to close its reader is forgotten there too.
    TArray<FLinkerLoad*>& ToClose = FObjectThreadContext::Get().DelayedLinkerClose;
    ToClose.Add(Provider);
    // A null object resets every registered linker, here both the provider and the consumer.
    FLinkerRegistry::Get().ResetPackageLinkers(nullptr);
    for (FLinkerLoad* Linker : {Provider, Consumer}) {
        Release(Linker);
        EXPECT_FALSE(FLinkerRegistry::Get().HasLoader(Linker));
        EXPECT_TRUE(FLinkerRegistry::Get().IsPendingDelete(Linker));
    }
    EXPECT_EQ(GetPackageLinkerField(ProviderPackage), nullptr);
    EXPECT_FALSE(ToClose.Contains(Provider));
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

TEST_F(LinkerRegistry, LinkersCommandListsEveryLoader) {
    LoadPair(u"/Game/Listed");
    FLinesDevice Out;
    EXPECT_TRUE(FLinkerRegistry::Get().Exec(u"linkers", Out));
    // Expects the header line plus at least one line for each linker of the pair.
    ASSERT_GE(Out.Lines.Num(), 3);
    EXPECT_EQ(Out.Lines[0], FString(u"Linkers:"));
    bool bFound = false;
    for (const FString& Line : Out.Lines) {
        // The provider imports only the script package and Thing class that AddThingClassImports
        // adds, hence Imports=2, and has the single export Lamp.
        if (Line.StartsWith(Provider->Filename) && Line.Contains(u"(Package /Game/Listed): Names=") &&
            Line.Contains(u"Imports=2 (0K) Exports=1 (0K) Gen=0 Bulk=0")) {
            bFound = true;
        }
    }
    EXPECT_TRUE(bFound);
    FLinesDevice Other;
    // LinkerLoadList is accepted but prints nothing; a longer word such as LINKERSX is not a
    // match.
    EXPECT_TRUE(FLinkerRegistry::Get().Exec(u"LinkerLoadList", Other));
    EXPECT_EQ(Other.Lines.Num(), 0);
    EXPECT_FALSE(FLinkerRegistry::Get().Exec(u"LINKERSX", Other));
}

TEST(LinkerRedirects, ReadsTheEngineSection) {
    // Creates an in-memory config cache only if none exists yet, so an existing one is kept.
    if (!GConfig) GConfig = new FConfigCacheIni(EConfigCacheKind::InMemory);
    const FString File(u"LinkerRedirectTest.ini");
    GConfig->Find(File, true)->ParseIniText(FString(
        u"[/Script/Engine.Engine]\n"
        u"ActiveClassRedirects=(OldClassName=\"OldLamp\",NewClassName=\"Lamp\")\n"
        u"ActiveClassRedirects=(OldClassName=\"OldLampInstance\",NewClassName=\"Lamp\",InstanceOnly=true)\n"
        u"ActiveClassRedirects=(ObjectName=\"Bulb\",NewClassName=\"Lamp\")\n"
        u"ActiveClassRedirects=(OldClassName=\"Dotted\",NewClassName=\"A.B.C\")\n"
        u"ActiveClassRedirects=(OldClassName=\"Shade\",OldSubobjName=\"OldCover\",NewSubobjName=\"Cover\")\n"
        u"ActiveGameNameRedirects=(OldGameName=\"OldGame\",NewGameName=\"Fencewatch\")\n"
        u"ActiveStructRedirects=(OldStructName=\"OldPoint\",NewStructName=\"Point\")\n"
        u"ActivePluginRedirects=(OldPluginName=\"OldKit\",NewPluginName=\"Kit\")\n"
        u"SomethingElse=1\n"));
    ReadRedirectTables(File);
    const FLinkerRedirects& R = GetLinkerRedirects();
    EXPECT_EQ(R.ClassRedirects.FindRef(FName(u"OldLamp")), FName(u"Lamp"));
    // A new class name containing dots is not entered into the class table.
    EXPECT_EQ(R.ClassRedirects.Find(FName(u"Dotted")), nullptr);
    EXPECT_EQ(R.InstanceOnlyClassRedirects.FindRef(FName(u"OldLampInstance")), FName(u"Lamp"));
    EXPECT_EQ(R.ObjectNameClassRedirects.FindRef(FName(u"Bulb")), FName(u"Lamp"));
    // Subobject redirects map the old subobject name to the new one; looking up the new name gives
    // None.
    EXPECT_EQ(FindSubobjectRedirect(FName(u"OldCover")), FName(u"Cover"));
    EXPECT_TRUE(FindSubobjectRedirect(FName(u"Cover")).IsNone());
    EXPECT_EQ(R.GameNameRedirects.FindRef(FName(u"OldGame")), FName(u"Fencewatch"));
    EXPECT_EQ(R.StructRedirects.FindRef(FName(u"OldPoint")), FName(u"Point"));
    // Plugin names are stored wrapped in slashes, as /OldKit/ to /Kit/.
    EXPECT_EQ(R.PluginRedirects.FindRef(FString(u"/OldKit/")), FString(u"/Kit/"));

    // FName comparison ignores case, so lamp finds OldLamp; with false only the plain class
    // redirect is returned, not the instance-only one or the Bulb object-name entry.
    TArray<FName> Old = FindOldClassNames(FName(u"lamp"), false);
    ASSERT_EQ(Old.Num(), 1);
    EXPECT_EQ(Old[0], FName(u"OldLamp"));
    Old = FindOldClassNames(FName(u"Lamp"), true);
    ASSERT_EQ(Old.Num(), 2);
    EXPECT_EQ(Old[1], FName(u"OldLampInstance"));

    // Only the first call reads.
    GConfig->Find(File, true)->ParseIniText(FString(u"[/Script/Engine.Engine]\nActiveStructRedirects=(OldStructName=\"X\",NewStructName=\"Y\")\n"));
    ReadRedirectTables(File);
    // The table was filled by the first call, so X, added to the config afterwards, is not
    // present.
    EXPECT_EQ(R.StructRedirects.Find(FName(u"X")), nullptr);
}

TEST_F(LinkerRegistry, ForgetLoadedImportsDropsCarriedExports) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    P.AddExport(Class, 0, u"/Game/CarriedAlong");
    P.AddExport(Class, 0, u"Plain");
    FPackageLayout Layout;
    TArray<uint8> Bytes = P.Build(&Layout);
    PatchInt(Bytes, Layout.ExportOffset + 32, 1); // bForcedExport of the first
    FLinkerLoad* Linker = Load(u"/Game/Carrier", Bytes);
    ASSERT_NE(Linker, nullptr);
    UObject* Carried = Linker->CreateExport(0);
    ASSERT_NE(Carried, nullptr);
    // As a forced export whose name is a full package path, the first export is created as a
    // package object.
    EXPECT_TRUE(IsPackageObject(Carried));
    EXPECT_EQ(Carried->GetFName(), FName(u"/Game/CarriedAlong"));
    UObject* Plain = Linker->CreateExport(1);
    ASSERT_NE(Plain, nullptr);
    // ForgetLoadedImports clears the forced export from the export map and resets
    // CarriedExportCount, but keeps the plain export's object.
    FLinkerRegistry::Get().ForgetLoadedImports();
    EXPECT_EQ(Linker->ExportMap[0].Object, nullptr);
    EXPECT_EQ(Linker->ExportMap[1].Object, Plain);
    EXPECT_EQ(FLinkerLoadThreadContext::Get().CarriedExportCount, 0);
}
