// Test helpers around the package writer (TestPackageWriter.h): files, patching and the object
// kind the test packages are made of.
#pragma once

#include "HAL/FileManager.h"
#include "Logging/MessageLog.h"
#include "Misc/CommandLine.h"
#include "ObjectTestHelpers.h"
#include "UObject/LinkerLoad.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/UObjectHash.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ObjectResource.h"
#include "UObject/PackageFileSummary.h"
#include "TestPackageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace PackageWriterTest {

// For test messages.
inline std::string LinkerTestText(const FString& Text) {
    std::string Out;
    for (int32 i = 0; i < Text.Len(); ++i) Out += char((*Text)[i] < 128 ? (*Text)[i] : u'?');
    return Out;
}

// Little-endian patching of a built file.
inline void PatchInt(TArray<uint8>& Bytes, int64 Offset, int32 Value) {
    for (int32 i = 0; i < 4; ++i) Bytes[int32(Offset + i)] = uint8(uint32(Value) >> (8 * i));
}

inline FString TempPackagePath(const std::string& Name) {
    const std::string Path =
        (std::filesystem::temp_directory_path() / ("linker-" + Name + "-" + std::to_string(getpid()) + ".uasset")).string();
    FString Out;
    for (char C : Path) Out.AppendChar(TCHAR(C));
    return Out;
}

inline void WritePackageFile(const FString& Filename, const TArray<uint8>& Bytes) {
    FArchive* Writer = GetFileManager().CreateFileWriter(*Filename);
    ASSERT_NE(Writer, nullptr);
    if (Bytes.Num() > 0) Writer->Serialize(const_cast<uint8*>(Bytes.GetData()), Bytes.Num());
    Writer->Close();
    delete Writer;
}

// The object kind loaded packages are made of in these tests ("/Script/LinkerTest"): its body
// is an int32, an object reference and a name, read through the linker's archive.
class ULinkerTestObject : public UObject {
    DECLARE_OBJECT_CLASS(ULinkerTestObject, UObject)
public:
    void SerializeToArchive(FArchive& Ar) override {
        ++SerializeCalls;
        Ar << Value << Ref << Label;
    }
    int32 Value = 0;
    UObject* Ref = nullptr;
    FName Label;
    int32 SerializeCalls = 0;
};

class ULinkerOtherTestObject : public ULinkerTestObject {
    DECLARE_OBJECT_CLASS(ULinkerOtherTestObject, ULinkerTestObject)
};

struct FLinkerTestWorld {
    UPackage* CorePackage;
    UPackage* ScriptPackage;
    UClass* Thing;
    UClass* OtherThing;
    UClass* Redirector;
};

inline const FLinkerTestWorld& LinkerTestWorld() {
    static FLinkerTestWorld W = [] {
        ObjectTest::Classes();
        FLinkerTestWorld R;
        R.CorePackage = static_cast<UPackage*>(UClass::StaticClass()->GetOuter());
        R.Thing = ULinkerTestObject::StaticClass();
        R.OtherThing = ULinkerOtherTestObject::StaticClass();
        R.Redirector = UObjectRedirector::StaticClass();
        R.ScriptPackage = static_cast<UPackage*>(R.Thing->GetOuter());
        // Script packages are made by code: imports resolve to them in memory.
        R.ScriptPackage->SetPackageFlags(0x10);
        R.CorePackage->SetPackageFlags(0x10);
        return R;
    }();
    return W;
}

// Adds the two imports that name a class of "/Script/LinkerTest" (LinkerTestObject unless
// told); returns the class's package index.
inline int32 AddThingClassImports(FTestPackage& Package, const TCHAR* ClassName = u"LinkerTestObject") {
    const int32 ScriptPackage = Package.AddImport(u"/Script/CoreUObject", u"Package", 0, u"/Script/LinkerTest");
    return Package.AddImport(u"/Script/CoreUObject", u"Class", ScriptPackage, ClassName);
}

// Captures what reaches the "LoadErrors" log.
class FCapturingSink : public IMessageLogSink {
public:
    void AddMessage(const TSharedRef<FMessageLogEntry>& Message) override { Lines.Add(Message->ToText().ToString()); }
    void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) override {
        for (const TSharedRef<FMessageLogEntry>& Message : Messages) AddMessage(Message);
    }
    void NewPage(const FText&) override {}
    void Notify(const FText&) override {}
    void Open() override {}
    int32 NumMessages() override { return Lines.Num(); }
    TArray<FString> Lines;
};

class FCapturingFactory : public IMessageLogSinkFactory {
public:
    explicit FCapturingFactory(TSharedPtr<IMessageLogSink> InSink) : Sink(InSink) {}
    bool HasSink(const FName& LogName) override { return LogName == FName(u"LoadErrors"); }
    TSharedPtr<IMessageLogSink> GetSink(const FName&) override { return Sink; }
    TSharedPtr<IMessageLogSink> Sink;
};

// Linker tests: the test world, the construction hook, and what reaches "LoadErrors" captured.
class LinkerTestBase : public ObjectTest::ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTest::ObjectTestBase::SetUp();
        World = &LinkerTestWorld();
        SetMessageLogSinkFactory(new FCapturingFactory(TSharedPtr<IMessageLogSink>(SinkRef)));
        if (!FCommandLine::IsInitialized()) FCommandLine::Set(u"");
        SavedCommandLine = FCommandLine::Get();
    }
    void TearDown() override {
        SetMessageLogSinkFactory(nullptr);
        FCommandLine::Set(*SavedCommandLine);
        // Objects the linkers made are destroyed after them, innermost (last made) first.
        TArray<UObject*> Made;
        for (FLinkerLoad* Linker : Linkers) {
            for (int32 i = 0; i < Linker->ExportMap.Num(); ++i) {
                UObject* Object = Linker->ExportMap[i].Object;
                if (Object && GetLinkerOfObject(Object) == Linker && GetLinkerIndexOfObject(Object) == i &&
                    !Owned.Contains(Object)) {
                    Made.Add(Object);
                }
            }
        }
        for (FLinkerLoad* Linker : Linkers) delete Linker;
        Linkers.Empty();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        for (int32 i = Made.Num() - 1; i >= 0; --i) delete Made[i];
        // Nothing ends these loads, so the thread's list of objects loaded still names the
        // objects just deleted; a later load would preload them.
        FObjectThreadContext::Get().LoadedObjects.Empty();
        for (const FString& File : Files) GetFileManager().Delete(*File);
        ObjectTest::ObjectTestBase::TearDown();
    }

    // Writes the file and makes a package object for it, named PackageName.
    FString WriteFile(const TCHAR* Name, const TArray<uint8>& Bytes) {
        std::string Narrow;
        for (const TCHAR* P = Name; *P; ++P) Narrow += *P == u'/' ? '_' : char(*P);
        const FString Filename = TempPackagePath(Narrow);
        WritePackageFile(Filename, Bytes);
        Files.Add(Filename);
        return Filename;
    }
    UPackage* MakePackage(const TCHAR* PackageName) {
        UPackage* Package = ObjectTest::NewTestPackage(PackageName);
        Owned.Add(Package);
        return Package;
    }
    // Creates the linker of a new package over the bytes; null when refused. Linkers made here
    // are destroyed after the test.
    FLinkerLoad* Load(const TCHAR* PackageName, const TArray<uint8>& Bytes, uint32 LoadFlags = 0,
                      UPackage** OutPackage = nullptr) {
        UPackage* Package = MakePackage(PackageName);
        if (OutPackage) *OutPackage = Package;
        FLinkerLoad* Linker = FLinkerLoad::CreateLinker(Package, *WriteFile(PackageName, Bytes), LoadFlags);
        if (Linker) Linkers.Add(Linker);
        return Linker;
    }

    FCapturingSink& Sink() { return *SinkRef; }

    const FLinkerTestWorld* World = nullptr;
    TSharedRef<FCapturingSink> SinkRef = TSharedRef<FCapturingSink>(new FCapturingSink());
    FString SavedCommandLine;
    TArray<FLinkerLoad*> Linkers;
    TArray<FString> Files;
};

} // namespace PackageWriterTest
