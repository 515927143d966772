// The asynchronous loading tests' packages: real package files, written by the package saver into
// a content folder mounted as "/Plug/", and read back by the real loading linker.
#pragma once

#include "PackageWriterTestHelper.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectHash.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace AsyncLoadingTest {

// The object kind of these packages: the linker test object, noting the threads that read its
// body and post-loaded it. OnPostLoad, when set, is called from every post-load; BodyDelaySeconds
// makes every body read take at least that long.
using PackageWriterTest::ULinkerTestObject;
class UAsyncLoadTestObject : public ULinkerTestObject {
    DECLARE_OBJECT_CLASS(UAsyncLoadTestObject, ULinkerTestObject)
public:
    void SerializeToArchive(FArchive& Ar) override {
        if (Ar.IsLoading()) {
            if (BodyDelaySeconds > 0.0f) FPlatformProcess::Sleep(BodyDelaySeconds);
            SerializedOnThread = FPlatformTLS::GetCurrentThreadId();
            BodiesRead.fetch_add(1);
        }
        ULinkerTestObject::SerializeToArchive(Ar);
    }
    void PostLoad() override {
        ULinkerTestObject::PostLoad();
        PostLoadedOnThread = FPlatformTLS::GetCurrentThreadId();
        if (OnPostLoad) OnPostLoad(this);
    }
    uint32 SerializedOnThread = 0;
    uint32 PostLoadedOnThread = 0;
    static inline void (*OnPostLoad)(UObject*) = nullptr;
    static inline float BodyDelaySeconds = 0.0f;
    static inline std::atomic<int32> BodiesRead{0};
};

// The content folder of the root "/Plug/" for these tests (a root other tests mount as well; the
// latest mount wins, so each suite mounts its own folder before using it).
struct FAsyncContentDir {
    std::filesystem::path Path;
    FAsyncContentDir() {
        Path = std::filesystem::temp_directory_path() / ("fw-asyncload-" + std::to_string(getpid()));
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
        FPackageName::AddMountPoint(FString(u"/Plug/"), FString(Path.string().c_str()) + u"/");
    }
    ~FAsyncContentDir() { std::filesystem::remove_all(Path); }
};

inline FString PlugFile(const FAsyncContentDir& Dir, const TCHAR* Short) {
    return FString(Dir.Path.string().c_str()) + u"/" + Short + u".uasset";
}

// The bytes of a package "/Plug/<Short>" holding NumExports objects "Export_1", "Export_2", ...
// Export_k refers to Export_1 of the package RefersTo[k - 1] (so there are at least as many
// exports as packages referred to). The objects are made for the save and destroyed after it.
inline TArray<uint8> SavedPackageBytes(const TCHAR* Short, int32 NumExports, const TArray<FString>& RefersTo = {}) {
    PackageWriterTest::LinkerTestWorld();
    TArray<UObject*> Made; // destroyed innermost (last made) first
    auto MakeThing = [&Made](UObject* Outer, int32 Number) {
        UObject* Object = ObjectTest::NewTestObject(UAsyncLoadTestObject::StaticClass(), Outer, *FName(u"Export", Number).ToString(), RF_Public);
        Made.Add(Object);
        return static_cast<UAsyncLoadTestObject*>(Object);
    };
    auto MakePackage = [&Made](const FString& Name) {
        UPackage* Package = ObjectTest::NewTestPackage(*Name);
        Made.Add(Package);
        return Package;
    };
    UPackage* Package = MakePackage(FString(u"/Plug/") + Short);
    const int32 Count = NumExports > RefersTo.Num() ? NumExports : RefersTo.Num();
    for (int32 i = 1; i <= Count; ++i) {
        UAsyncLoadTestObject* Thing = MakeThing(Package, i);
        Thing->Value = i;
        if (i <= RefersTo.Num()) Thing->Ref = MakeThing(MakePackage(RefersTo[i - 1]), 1);
    }
    TArray<uint8> Bytes;
    const FSavePackageResult Result = SavePackageToMemory(Package, Bytes);
    EXPECT_TRUE(Result) << PackageWriterTest::LinkerTestText(Result.Error);
    for (int32 i = Made.Num() - 1; i >= 0; --i) delete Made[i];
    return Bytes;
}

// Writes Bytes as the file of "/Plug/<Short>"; returns the package's long name.
inline FString WritePlugPackage(const FAsyncContentDir& Dir, const TCHAR* Short, const TArray<uint8>& Bytes) {
    PackageWriterTest::WritePackageFile(PlugFile(Dir, Short), Bytes);
    return FString(u"/Plug/") + Short;
}

// Saves "/Plug/<Short>" as SavedPackageBytes makes it; returns its long name.
inline FString SavePlugPackage(const FAsyncContentDir& Dir, const TCHAR* Short, int32 NumExports = 1,
                               const TArray<FString>& RefersTo = {}) {
    return WritePlugPackage(Dir, Short, SavedPackageBytes(Short, NumExports, RefersTo));
}

// One callback call as the tests see it.
struct FCallbackRecord {
    FString Tag;
    FName Name;
    UPackage* Package = nullptr;
    EPackageLoadResult Result = EPackageLoadResult::Failed;
};

// A callback that appends (Tag, arguments) to Records.
inline FAsyncLoadCallback RecordingCallback(TArray<FCallbackRecord>& Records, const char16_t* Tag) {
    return FAsyncLoadCallback::CreateLambda([&Records, Tag](const FName& Name, UPackage* Package, EPackageLoadResult Result) {
        FCallbackRecord& R = Records[Records.AddDefaulted()];
        R.Tag = Tag;
        R.Name = Name;
        R.Package = Package;
        R.Result = Result;
    });
}

// A fixture whose tests load packages from a temporary folder mounted as "/Plug/", on the game
// thread: whether loading has its own thread is decided once per process, at its first use.
class FPlugContentTest : public PackageWriterTest::LinkerTestBase {
protected:
    static void SetUpTestSuite() {
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        ObjectTest::Classes();
        GIsEngineStartupLoad = false;
        Content = new FAsyncContentDir();
        MarkReadyToLoad();
    }
    static void TearDownTestSuite() {
        delete Content;
        Content = nullptr;
    }
    void SetUp() override {
        PackageWriterTest::LinkerTestBase::SetUp();
        FPackageName::AddMountPoint(FString(u"/Plug/"), FString(Content->Path.string().c_str()) + u"/");
    }
    static inline FAsyncContentDir* Content = nullptr;
};

} // namespace AsyncLoadingTest
