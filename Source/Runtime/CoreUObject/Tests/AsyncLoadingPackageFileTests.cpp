// Asynchronous loading of real package files through the loading linker, with the loading work
// on the game thread ("NoAsyncLoadingThread").
#include "AsyncLoadingTestHelpers.h"
#include "PackageWriterTestHelper.h"

#include "Misc/CommandLine.h"

namespace AsyncLoadingPackageFileTests {

using namespace PackageWriterTest;

// A package whose single export "<ExportName>" of the linker test class reads Value, then Ref as the
// reference RefIndex (0 for none) and the name Label. AddImports may add imports first (and
// returns the reference the body should hold).
TArray<uint8> BuildThingPackage(const TCHAR* ExportName, int32 Value,
                                int32 (*AddImports)(FTestPackage&) = nullptr) {
    FTestPackage P;
    const int32 Ref = AddImports ? AddImports(P) : 0;
    const int32 Class = AddThingClassImports(P);
    TArray<uint8> Body;
    FTestPackage::PutInt(Body, Value);
    FTestPackage::PutInt(Body, Ref);
    P.PutName(Body, FName(u"Loaded"));
    P.AddExport(Class, 0, ExportName, 0x1, Body);
    return P.Build();
}


class AsyncLoadingPackageFile : public AsyncLoadingTest::FPlugContentTest {
protected:
    void TearDown() override {
        FlushAsyncLoading();
        FPlugContentTest::TearDown();
    }
    // Writes "/Plug/<Short>.uasset".
    void WritePlugPackage(const char* Short, const TArray<uint8>& Bytes) {
        WritePackageFile(FString((Content->Path / (std::string(Short) + ".uasset")).string().c_str()), Bytes);
    }
    TArray<AsyncLoadingTest::FCallbackRecord> Calls;
};

TEST_F(AsyncLoadingPackageFile, LoadsAPackageAndTheObjectsItImportsFromAnother) {
    WritePlugPackage("FileLeaf", BuildThingPackage(u"Lamp", 7));
    WritePlugPackage("FileRoot", BuildThingPackage(u"Room", 42, [](FTestPackage& P) {
                         const int32 LeafPackage = P.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Plug/FileLeaf");
                         return P.AddImport(u"/Script/LinkerTest", u"LinkerTestObject", LeafPackage, u"Lamp");
                     }));
    LoadPackageAsync(FString(u"/Plug/FileRoot"), AsyncLoadingTest::RecordingCallback(Calls, u"root"));
    FlushAsyncLoading();

    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    UPackage* Root = Calls[0].Package;
    ASSERT_NE(Root, nullptr);
    EXPECT_TRUE(Root->bHasBeenFullyLoaded);
    EXPECT_TRUE(Root->HasAnyFlags(RF_WasLoaded));

    auto* Room = static_cast<ULinkerTestObject*>(StaticFindObjectFast(nullptr, Root, FName(u"Room")));
    ASSERT_NE(Room, nullptr);
    EXPECT_EQ(Room->Value, 42);
    EXPECT_EQ(Room->Label, FName(u"Loaded"));
    // The reference into the imported package reached the object its own load made.
    UObject* Leaf = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/FileLeaf"));
    ASSERT_NE(Leaf, nullptr);
    EXPECT_TRUE(static_cast<UPackage*>(Leaf)->bHasBeenFullyLoaded);
    auto* Lamp = static_cast<ULinkerTestObject*>(StaticFindObjectFast(nullptr, Leaf, FName(u"Lamp")));
    ASSERT_NE(Lamp, nullptr);
    EXPECT_EQ(Lamp->Value, 7);
    EXPECT_EQ(Room->Ref, Lamp);
    for (UObject* Object : {static_cast<UObject*>(Room), static_cast<UObject*>(Lamp)}) {
        EXPECT_FALSE(Object->HasAnyFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad | RF_AsyncLoading)));
    }
    EXPECT_EQ(FAsyncLoadedObjects::Get().Num(), 0);
}

TEST_F(AsyncLoadingPackageFile, ARefusedFileFailsTheLoad) {
    TArray<uint8> Bytes = BuildThingPackage(u"Broken", 1);
    PatchInt(Bytes, 0, 0x12345678); // not a package tag
    WritePlugPackage("FileRefused", Bytes);
    LoadPackageAsync(FString(u"/Plug/FileRefused"), AsyncLoadingTest::RecordingCallback(Calls, u"refused"));
    FlushAsyncLoading();
    ASSERT_EQ(Calls.Num(), 1);
    EXPECT_EQ(Calls[0].Package, nullptr);
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Failed);
}

// Every stage does at least one item per call, so ticks with no time at all still finish a load
// (one that imports another, so that every stage has work). A request for a missing package
// arrives with every tick: failing it takes measurable time before the finishing stage's turn.
TEST_F(AsyncLoadingPackageFile, TicksWithATimeLimitOfZeroCompleteALoad) {
    const FString Leaf = AsyncLoadingTest::SavePlugPackage(*Content, u"ZeroLimitLeaf", 2);
    const FString Root = AsyncLoadingTest::SavePlugPackage(*Content, u"ZeroLimitRoot", 4, {Leaf});
    LoadPackageAsync(Root, AsyncLoadingTest::RecordingCallback(Calls, u"zero"));
    int32 Ticks = 0;
    while (Calls.IsEmpty() && Ticks < 20000) {
        LoadPackageAsync(FString::Printf(u"/Plug/ZeroLimitMissing%d", Ticks), FAsyncLoadCallback());
        ProcessAsyncLoading(true, false, 0.0f);
        ++Ticks;
    }
    ASSERT_EQ(Calls.Num(), 1) << "no completion after " << Ticks << " ticks";
    EXPECT_EQ(Calls[0].Result, EPackageLoadResult::Succeeded);
    ASSERT_NE(Calls[0].Package, nullptr);
    EXPECT_TRUE(Calls[0].Package->bHasBeenFullyLoaded);
}

} // namespace AsyncLoadingPackageFileTests
