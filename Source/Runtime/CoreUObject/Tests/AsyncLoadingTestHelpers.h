// A scripted package loader for the asynchronous loading tests: package files are real (empty)
// files under a mounted content root, and what the loader finds in them (imports, exports, how
// many creation ticks it needs, failure) is described per package name by the test.
#pragma once

#include "ObjectTestHelpers.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformTLS.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/ObjectResource.h"
#include "UObject/PackageFileSummary.h"
#include "UObject/UObjectHash.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace AsyncLoadingTest {

struct FPackageScript {
    TArray<FString> ImportedPackages;
    int32 NumExports = 0;
    // Creation ticks answered TimedOut before the loader reports Loaded.
    int32 TicksToLoad = 0;
    bool bFailInTick = false;
    // The loader stays unready (TimedOut) until FLoaderState::GateOpen is set.
    bool bWaitForGate = false;
    // Import records taken as they stand (after those of ImportedPackages), damaged ones included.
    TArray<FObjectImport> RawImports;
};

struct FScriptedLinker {
    UPackage* Root = nullptr;
    FString Filename;
    FPackageScript Script;
    int32 TicksDone = 0;
    bool bInitialized = false;
    TArray<FObjectImport> ImportMap;
    TArray<FObjectExport> ExportMap;
    FPackageFileSummary Summary;
};

// Everything the loader did, in order, as "verb:package" lines; read after the work is done.
struct FLoaderState {
    std::mutex Lock;
    std::map<std::u16string, FPackageScript> Scripts;
    std::map<const UObject*, FScriptedLinker*> ObjectLinkers;
    // Every scripted loader made; deleted when the real loader is put back.
    TArray<FScriptedLinker*> Linkers;
    TArray<FString> Log;
    uint32 CreatingThreadId = 0;
    std::atomic<bool> GateOpen{false};
    // Called from the default post-load, with the object, when set.
    void (*OnPostLoad)(UObject*) = nullptr;

    int32 LogCount() {
        std::lock_guard<std::mutex> Guard(Lock);
        return Log.Num();
    }
    void Note(const FString& Line) {
        std::lock_guard<std::mutex> Guard(Lock);
        Log.Add(Line);
    }
};

inline FLoaderState& State() {
    static FLoaderState S;
    return S;
}

inline FScriptedLinker* AsScripted(const FLinkerLoad* Linker) {
    return reinterpret_cast<FScriptedLinker*>(const_cast<FLinkerLoad*>(Linker));
}

inline FLinkerLoad* CreateScripted(UPackage* Package, const TCHAR* Filename, uint32) {
    FScriptedLinker* Linker = new FScriptedLinker();
    Linker->Root = Package;
    Linker->Filename = Filename;
    const FString Name = Package->GetFName().ToString();
    // The script belongs to the file read (a package may load from another name's file).
    const FString FileLongName = FPackageName::FilenameToLongPackageName(Linker->Filename);
    {
        std::lock_guard<std::mutex> Guard(State().Lock);
        auto Found = State().Scripts.find(std::u16string(*FileLongName));
        if (Found != State().Scripts.end()) Linker->Script = Found->second;
        State().CreatingThreadId = FPlatformTLS::GetCurrentThreadId();
        State().Linkers.Add(Linker);
    }
    for (const FString& Imported : Linker->Script.ImportedPackages) {
        FObjectImport Import;
        Import.ClassPackage = FName(u"/Script/CoreUObject");
        Import.ClassName = FName(NAME_Package);
        Import.ObjectName = FName(*Imported);
        Linker->ImportMap.Add(Import);
    }
    Linker->ImportMap.Append(Linker->Script.RawImports);
    for (int32 i = 0; i < Linker->Script.NumExports; ++i) {
        FObjectExport Export;
        Export.ObjectName = FName(u"Export", i + 1);
        Export.SerialOffset = 100 * i;
        Export.SerialSize = 100;
        Linker->ExportMap.Add(Export);
    }
    State().Note(FString(u"create:") + Name);
    return reinterpret_cast<FLinkerLoad*>(Linker);
}

inline ELinkerTickStatus TickScripted(FLinkerLoad* InLinker, float, bool, bool) {
    FScriptedLinker* Linker = AsScripted(InLinker);
    if (!Linker->Script.bWaitForGate || State().GateOpen) State().Note(FString(u"tick:") + Linker->Root->GetFName().ToString());
    if (Linker->Script.bFailInTick) return ELinkerTickStatus::Failed;
    if (Linker->Script.bWaitForGate && !State().GateOpen) return ELinkerTickStatus::TimedOut;
    if (Linker->TicksDone++ < Linker->Script.TicksToLoad) return ELinkerTickStatus::TimedOut;
    Linker->bInitialized = true;
    return ELinkerTickStatus::Loaded;
}

inline UObject* CreateScriptedImport(FLinkerLoad* InLinker, int32 Index) {
    FObjectImport& Import = AsScripted(InLinker)->ImportMap[Index];
    if (Import.ClassName != FName(NAME_Package)) return nullptr;
    Import.XObject = StaticFindObjectFast(UPackage::StaticClass(), nullptr, Import.ObjectName, true);
    return Import.XObject;
}

// Exports are made through the object system's creation path (which hands objects made inside
// loading work to the loader) and listed for preload and post-load, as the linker does.
inline UObject* CreateScriptedExport(FLinkerLoad* InLinker, int32 Index) {
    FScriptedLinker* Linker = AsScripted(InLinker);
    FObjectExport& Export = Linker->ExportMap[Index];
    UObject* Object = ObjectTest::NewTestObject(ObjectTest::Classes().Thing, Linker->Root,
                                                *Export.ObjectName.ToString(),
                                                EObjectFlags(RF_Public | RF_NeedLoad | RF_NeedPostLoad));
    Export.Object = Object;
    GAsyncLoadingObjectHooks.LoadedObjects().Add(Object);
    {
        std::lock_guard<std::mutex> Guard(State().Lock);
        State().ObjectLinkers[Object] = Linker;
    }
    return Object;
}

inline void PreloadScripted(FLinkerLoad*, UObject* Object) { Object->ClearFlags(RF_NeedLoad); }

inline FLinkerLoad* LinkerOfScriptedObject(const UObject* Object) {
    std::lock_guard<std::mutex> Guard(State().Lock);
    auto Found = State().ObjectLinkers.find(Object);
    return Found == State().ObjectLinkers.end() ? nullptr : reinterpret_cast<FLinkerLoad*>(Found->second);
}

inline void PostLoadScripted(UObject* Object) {
    if (!Object->HasAnyFlags(RF_NeedPostLoad)) return;
    Object->ClearFlags(RF_NeedPostLoad);
    if (State().OnPostLoad) State().OnPostLoad(Object);
}

// The real loader's operations while the scripted one is in place.
struct FSavedLoader {
    FAsyncLoadingLinkerHooks Linker;
    FAsyncLoadingObjectHooks Objects;
};
inline FSavedLoader& SavedLoader() {
    static FSavedLoader Saved;
    return Saved;
}

inline void RestoreRealLoader() {
    GAsyncLoadingLinkerHooks = SavedLoader().Linker;
    GAsyncLoadingObjectHooks = SavedLoader().Objects;
    std::lock_guard<std::mutex> Guard(State().Lock);
    for (FScriptedLinker* Linker : State().Linkers) delete Linker;
    State().Linkers.Empty();
    State().ObjectLinkers.clear();
}

inline void InstallScriptedLoader() {
    SavedLoader().Linker = GAsyncLoadingLinkerHooks;
    SavedLoader().Objects = GAsyncLoadingObjectHooks;
    FAsyncLoadingLinkerHooks& H = GAsyncLoadingLinkerHooks;
    H.FindExistingLinker = [](UPackage*) -> FLinkerLoad* { return nullptr; };
    H.CreateLinkerAsync = &CreateScripted;
    H.TickLinker = &TickScripted;
    H.HasFinishedInitialization = [](const FLinkerLoad* L) { return AsScripted(L)->bInitialized; };
    H.GetLinkerRoot = [](const FLinkerLoad* L) { return AsScripted(L)->Root; };
    H.GetFilename = [](const FLinkerLoad* L) { return AsScripted(L)->Filename; };
    H.GetImportMap = [](FLinkerLoad* L) -> TArray<FObjectImport>& { return AsScripted(L)->ImportMap; };
    H.GetExportMap = [](FLinkerLoad* L) -> TArray<FObjectExport>& { return AsScripted(L)->ExportMap; };
    H.GetSummary = [](FLinkerLoad* L) -> FPackageFileSummary& { return AsScripted(L)->Summary; };
    H.CreateImport = &CreateScriptedImport;
    H.CreateExport = &CreateScriptedExport;
    H.Preload = &PreloadScripted;
    H.Precache = [](FLinkerLoad*, int64, int64) { return true; };
    H.FlushCache = [](FLinkerLoad*) {};
    H.GetLinkerOfObject = &LinkerOfScriptedObject;
    // The scripted loaders stay alive: objects keep pointing at them.
    H.DetachAndDeleteLater = [](FLinkerLoad*) {};
    GAsyncLoadingObjectHooks.PostLoadIfNeeded = &PostLoadScripted;
    // Cancelling collects garbage; a collection in a test process would walk the objects other
    // tests left behind (some with outers already deleted). The collection itself is tested in
    // child processes.
    GAsyncLoadingObjectHooks.CollectGarbage = nullptr;
}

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

// "/Plug/<Short>" gets a package file and the script the loader follows for it.
inline FString AddPackage(const FAsyncContentDir& Dir, const char16_t* Short, const FPackageScript& Script = {}) {
    const FString LongName = FString(u"/Plug/") + Short;
    FString File;
    for (const char16_t* C = Short; *C; ++C) File.AppendChar(*C);
    std::string Narrow;
    for (int32 i = 0; i < File.Len(); ++i) Narrow.push_back(char(File[i]));
    FArchive* Writer = GetFileManager().CreateFileWriter(
        FString((Dir.Path / (Narrow + ".uasset")).string().c_str()).operator*());
    uint8 Byte = 0;
    *Writer << Byte;
    Writer->Close();
    delete Writer;
    std::lock_guard<std::mutex> Guard(State().Lock);
    State().Scripts[std::u16string(*LongName)] = Script;
    return LongName;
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

} // namespace AsyncLoadingTest
