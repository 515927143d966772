/*
 * Tests how a loading linker resolves its imports against the exports of another loaded linker.
 * LoadPair loads the provider built by MakeProvider, then a consumer whose imports name that
 * package and objects in it. Each test drives CreateImport or VerifyImport on the consumer and
 * checks the import map entry (object, SourceLinker, SourceIndex) against the provider's export
 * map. Other tests cover imports from native script packages, the report when an import's outer
 * package has no file (with and without LoadFlag_NoWarn), and following object redirectors.
 */
#include "PackageWriterTestHelper.h"

#include "UObject/Package.h"

namespace LinkerImportTests {

using namespace PackageWriterTest;

// The provider: a public "Lamp", a private "Secret", and two "Twin"s whose classes are both
// called Thing in packages with the same short name; only the second is in "/Script/LinkerTest".
FTestPackage MakeProvider() {
    // Export indices follow call order: Lamp 0, Secret 1, the Twin of the other class 2 and the
    // Twin of LinkerTestObject 3; the tests check SourceIndex against these numbers.
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    // The short name LinkerTest matches /Script/LinkerTest but the full path differs, so the two
    // Twin exports can only be told apart by their class package.
    const int32 OtherPackage = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Other/LinkerTest");
    const int32 OtherClass = P.AddImport(u"/Script/CoreUObject", u"Class", OtherPackage, u"LinkerTestObject");
    P.AddExport(Class, 0, u"Lamp", 0x1);
    P.AddExport(Class, 0, u"Secret", 0x0);
    P.AddExport(OtherClass, 0, u"Twin", 0x1);
    P.AddExport(Class, 0, u"Twin", 0x1);
    return P;
}

} // namespace LinkerImportTests

using namespace LinkerImportTests;
using namespace PackageWriterTest;

// The import fields hold the package indices AddImport returned, which ImportIndexOf turns into
// ImportMap positions.
class LinkerImport : public LinkerTestBase {
protected:
    // Loads the provider under a fresh name and a consumer whose imports name its objects.
    void LoadPair(const TCHAR* ProviderName) {
        // The consumer's name is derived from the provider's, and each test passes its own
        // provider name, so the pair of packages differs between tests.
        Provider = Load(ProviderName, MakeProvider().Build());
        ASSERT_NE(Provider, nullptr);
        FTestPackage C;
        const int32 ProviderPackage = C.AddImport(u"/Script/CoreUObject", u"Package", 0, ProviderName);
        LampImport = C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", ProviderPackage, u"Lamp");
        SecretImport = C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", ProviderPackage, u"Secret");
        TwinImport = C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", ProviderPackage, u"Twin");
        NoneImport = C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", ProviderPackage, u"None");
        LooseImport = C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", 0, u"Loose");
        Consumer = Load(*(FString(ProviderName) + u"Consumer"), C.Build());
        ASSERT_NE(Consumer, nullptr);
    }
    // Import package indices are negative: -1 maps to import 0 (the provider package, added first
    // in LoadPair) and -2 to import 1 (Lamp).
    static int32 ImportIndexOf(int32 PackageIndex) { return -PackageIndex - 1; }

    FLinkerLoad* Provider = nullptr;
    FLinkerLoad* Consumer = nullptr;
    int32 LampImport = 0, SecretImport = 0, TwinImport = 0, NoneImport = 0, LooseImport = 0;
};

TEST_F(LinkerImport, ResolvesPublicExportsOfTheProvidingPackage) {
    LoadPair(u"/Game/ProviderA");
    UObject* Lamp = Consumer->CreateImport(ImportIndexOf(LampImport));
    ASSERT_NE(Lamp, nullptr);
    EXPECT_EQ(Lamp, Provider->ExportMap[0].Object);
    EXPECT_EQ(Lamp->GetFName(), FName(u"Lamp"));
    const FObjectImport& Import = Consumer->ImportMap[ImportIndexOf(LampImport)];
    EXPECT_EQ(Import.SourceLinker, Provider);
    EXPECT_EQ(Import.SourceIndex, 0);
    EXPECT_EQ(Consumer->FindProvidingLinker(ImportIndexOf(LampImport)), Provider);
    EXPECT_FALSE(Consumer->IsImportFromNativePackage(ImportIndexOf(LampImport)));
    // The package import itself resolves to the provider's package object.
    EXPECT_EQ(Consumer->CreateImport(0), Provider->LinkerRoot);
    // Asked again, the resolved object is handed out.
    EXPECT_EQ(Consumer->CreateImport(ImportIndexOf(LampImport)), Lamp);
}

TEST_F(LinkerImport, PrivateEmptyNamedAndNonPackageTopLevelImportsStayUnresolved) {
    LoadPair(u"/Game/ProviderB");
    EXPECT_EQ(Consumer->CreateImport(ImportIndexOf(SecretImport)), nullptr);
    // Secret was added with flag 0x0 rather than 0x1, so it is not matched and no source export is
    // recorded; the provider's export is not even created.
    EXPECT_EQ(Consumer->ImportMap[ImportIndexOf(SecretImport)].SourceIndex, -1);
    EXPECT_EQ(Provider->ExportMap[1].Object, nullptr);

    EXPECT_EQ(Consumer->CreateImport(ImportIndexOf(NoneImport)), nullptr);
    // Loose has no outer, yet its class is not Package; VerifyImport gives 1 here, unlike the 2 of
    // a followed redirector or the 0 of an unfollowed one, and finds no providing linker.
    EXPECT_EQ(Consumer->VerifyImport(ImportIndexOf(LooseImport)), 1);
    EXPECT_EQ(Consumer->ImportMap[ImportIndexOf(LooseImport)].SourceLinker, nullptr);
    EXPECT_EQ(Consumer->CreateImport(ImportIndexOf(LooseImport)), nullptr);
}

TEST_F(LinkerImport, ExactClassPackageWinsOverTheShortName) {
    LoadPair(u"/Game/ProviderC");
    Consumer->VerifyImport(ImportIndexOf(TwinImport));
    // The consumer names class package /Script/LinkerTest, so export 3 is chosen over export 2,
    // whose class lives in /Other/LinkerTest with the same short name.
    EXPECT_EQ(Consumer->ImportMap[ImportIndexOf(TwinImport)].SourceIndex, 3);
}

TEST_F(LinkerImport, NativePackagesResolveInMemory) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    P.AddExport(Class, 0, u"User");
    FLinkerLoad* Linker = Load(u"/Game/NativeUser", P.Build());
    ASSERT_NE(Linker, nullptr);
    // AddThingClassImports puts the script package at import 0 and the Thing class at import 1;
    // both exist in memory and resolve with no source linker.
    EXPECT_EQ(Linker->CreateImport(0), World->ScriptPackage);
    EXPECT_EQ(Linker->CreateImport(1), World->Thing);
    EXPECT_EQ(Linker->ImportMap[0].SourceLinker, nullptr);
    EXPECT_TRUE(Linker->IsImportFromNativePackage(1));
}

// Runs the failure-report test once with load flags 0 and once with LoadFlag_NoWarn, as
// instantiated below.
class LinkerImportReport : public LinkerImport, public ::testing::WithParamInterface<uint32> {};

TEST_P(LinkerImportReport, ImportWithAnOuterThatCannotBeMadeIsNull) {
    const uint32 LoadFlags = GetParam();
    FCommandLine::Set(u"-SavePackagesThatHaveFailedLoads");
    FTestPackage P;
    const int32 Nowhere = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Game/NowhereAtAll");
    const int32 Ghost = P.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", Nowhere, u"Ghost");
    // Child sits under Ghost, which sits under a package that has no file, so creating Child needs
    // outers that cannot be made.
    const int32 Child = P.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", Ghost, u"Child");
    const int32 Class = AddThingClassImports(P);
    P.AddExport(Class, 0, u"Referrer");
    TArray<uint8> Body;
    // The body is written in the order the export's object reads it; the second int is the package
    // index of Child, the object the body refers to.
    FTestPackage::PutInt(Body, 1);
    FTestPackage::PutInt(Body, Child);
    FTestPackage::PutInt(Body, 0);
    FTestPackage::PutInt(Body, 0);
    P.Bodies[0] = Body;
    // A distinct package name for each parameter; the context line checked below names
    // /Game/Referrer.
    FLinkerLoad* Linker = Load(LoadFlags ? u"/Game/QuietReferrer" : u"/Game/Referrer", P.Build(), LoadFlags);
    ASSERT_NE(Linker, nullptr);
    Linker->LoadAllExports(true);
    auto* Referrer = static_cast<ULinkerTestObject*>(Linker->ExportMap[0].Object);
    ASSERT_NE(Referrer, nullptr);
    EXPECT_EQ(Referrer->Ref, nullptr);
    // The unresolved reference leaves Ref null but does not mark the export as failed.
    EXPECT_FALSE(Linker->ExportMap[0].bExportLoadFailed);
    // The missing package was reported with what was loading it: the import being created and
    // the object whose body referred to it; without warnings, only the failure itself.
    bool bContext = false, bMissing = false;
    for (const FString& Line : Sink().Lines) {
        bContext |= Line.Contains(u"Failed to load /Game/NowhereAtAll.Ghost.Child Referenced by /Game/Referrer.Referrer");
        bMissing |= Line.Contains(u"Can't find file for asset '/Game/NowhereAtAll'");
    }
    // With LoadFlag_NoWarn the context line must be absent, while the missing-file line is
    // expected in both runs.
    EXPECT_EQ(bContext, LoadFlags == 0);
    EXPECT_TRUE(bMissing);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWarnings, LinkerImportReport, ::testing::Values(0u, uint32(LoadFlag_NoWarn)));

// The provider keeps "OldLamp" as a redirector to "Lamp" (and "OldOther" as one to "Lamp" as
// well); a consumer still naming the old object reaches the new one when the classes agree.
TEST_F(LinkerImport, ImportsFollowRedirectors) {
    FTestPackage P;
    const int32 Class = AddThingClassImports(P);
    // CoreUObject package import, used as the outer of the ObjectRedirector class import so that
    // exports 1 and 2 are created as redirectors.
    const int32 Core = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Script/CoreUObject");
    const int32 RedirectorClass = P.AddImport(u"/Script/CoreUObject", u"Class", Core, u"ObjectRedirector");
    P.AddExport(Class, 0, u"Lamp", 0x1);
    P.AddExport(RedirectorClass, 0, u"OldLamp", 0x1);
    P.AddExport(RedirectorClass, 0, u"OldOther", 0x1);
    Provider = Load(u"/Game/Redirecting", P.Build());
    ASSERT_NE(Provider, nullptr);
    UObject* Lamp = Provider->CreateExport(0);
    ASSERT_NE(Lamp, nullptr);
    for (int32 Index : {1, 2}) {
        auto* Redirector = static_cast<UObjectRedirector*>(Provider->CreateExport(Index));
        ASSERT_NE(Redirector, nullptr);
        ASSERT_TRUE(Redirector->IsA(UObjectRedirector::StaticClass()));
        Redirector->DestinationObject = Lamp;
    }

    FTestPackage C;
    const int32 ProviderPackage = C.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Game/Redirecting");
    const int32 Old = C.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", ProviderPackage, u"OldLamp");
    const int32 Other = C.AddImport(u"/Script/LinkerTest", u"LinkerOtherTestObject", ProviderPackage, u"OldOther");
    Consumer = Load(u"/Game/RedirectedConsumer", C.Build());
    ASSERT_NE(Consumer, nullptr);

    int32 Followed = 0;
    // The lambda captures Followed by reference, so the handle is removed before the test returns.
    FDelegateHandle Handle = FLinkerLoad::RedirectorFollowedEvent.AddLambda([&](const FString&, UObject*) { ++Followed; });
    // OldLamp's import class LinkerTestObject matches Lamp's, so the redirector is followed: the
    // entry is rewritten to Lamp's object and export 0, and the event fires once.
    EXPECT_EQ(Consumer->VerifyImport(ImportIndexOf(Old)), 2);
    const FObjectImport& Import = Consumer->ImportMap[ImportIndexOf(Old)];
    EXPECT_EQ(Import.XObject, Lamp);
    EXPECT_EQ(Import.ClassName, FName(u"LinkerTestObject"));
    EXPECT_EQ(Import.SourceLinker, Provider);
    EXPECT_EQ(Import.SourceIndex, 0);
    EXPECT_EQ(Followed, 1);

    // A destination of another class is not followed, and the entry is put back as it was.
    EXPECT_EQ(Consumer->VerifyImport(ImportIndexOf(Other)), 0);
    const FObjectImport& Back = Consumer->ImportMap[ImportIndexOf(Other)];
    EXPECT_EQ(Back.XObject, nullptr);
    EXPECT_EQ(Back.ClassName, FName(u"LinkerOtherTestObject"));
    EXPECT_EQ(Back.ClassPackage, FName(u"/Script/LinkerTest"));
    EXPECT_EQ(Followed, 1);
    FLinkerLoad::RedirectorFollowedEvent.Remove(Handle);
}
