// Save games: the save file's header, the object's own stream and the slot operations.
//
// File layout (little-endian): int32 tag "GVAS" | int32 save-game file version (1) | int32 package
// file version | uint16 major, minor, patch | uint32 changelist | string branch | string class
// name (no package path) | the object's tagged property stream, with names and object
// references written as text so the file does not depend on this process's tables.
#include "Kismet/GameplayStatics.h"

#include "Logging/LogMacros.h"
#include "Misc/EngineVersion.h"
#include "SaveGame/SaveGame.h"
#include "SaveGame/SaveGameSystem.h"
#include "Serialization/ArchiveProxy.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogSaveGame, Log, All);

namespace {

constexpr int32 SaveGameFileTypeTag = 0x53415647;  // "GVAS" in file order
constexpr int32 SaveGameFileVersion = 1;

// The object's stream with names as text and references as path text. Loading resolves paths
// among loaded objects and loads only paths under a mounted content root.
void SerializeSaveGameObject(USaveGame* Object, FArchive& Ar, bool bLoadIfFindFails) {
    FNameAsTextProxyArchive NamesAsText(Ar);
    FObjectAsPathProxyArchive ObjectsAsPaths(NamesAsText, bLoadIfFindFails);
    Object->SerializeToArchive(ObjectsAsPaths);
}

// The save-game class a file names: only one already known to this process, derived from
// USaveGame. The name comes from the file, so it must not make the loader open any package
// (a damaged or crafted file could otherwise load arbitrary content, or construct an object of
// any class from the file's bytes).
UClass* FindSaveGameClass(const FString& ClassName) {
    // A plain object name: path text would let the lookup resolve (and create) outers.
    if (ClassName.IsEmpty() || ClassName.Contains(u".") || ClassName.Contains(u"/") || ClassName.Contains(u":")) return nullptr;
    UClass* Class = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ClassName, false));
    if (!Class || !Class->IsChildOf(USaveGame::StaticClass()) || Class == USaveGame::StaticClass()) return nullptr;
    return Class;
}

}  // namespace

USaveGame* UGameplayStatics::CreateSaveGameObject(UClass* SaveGameClass) {
    if (!SaveGameClass || SaveGameClass == USaveGame::StaticClass() || !SaveGameClass->IsChildOf(USaveGame::StaticClass())) {
        return nullptr;
    }
    return static_cast<USaveGame*>(StaticNewObject(SaveGameClass, GetTransientPackageObject()));
}

bool UGameplayStatics::SaveGameToMemory(USaveGame* SaveGameObject, TArray<uint8>& OutBytes) {
    OutBytes.Reset();
    if (!SaveGameObject) return false;
    FMemoryWriter Writer(OutBytes, true);
    int32 Tag = SaveGameFileTypeTag;
    int32 FileVersion = SaveGameFileVersion;
    int32 PackageVersion = FArchiveVersions::PackageFileVersion;
    uint16 Major = GEngineVersion.GetMajor();
    uint16 Minor = GEngineVersion.GetMinor();
    uint16 Patch = GEngineVersion.GetPatch();
    uint32 Changelist = GEngineVersion.GetChangelist();
    FString Branch = GEngineVersion.GetBranch();
    FString ClassName = SaveGameObject->GetClass()->GetFName().ToString();
    Writer << Tag << FileVersion << PackageVersion << Major << Minor << Patch << Changelist << Branch << ClassName;
    SerializeSaveGameObject(SaveGameObject, Writer, false);
    return !Writer.IsError();
}

USaveGame* UGameplayStatics::LoadGameFromMemory(const TArray<uint8>& Bytes, const FString& SourceName) {
    FMemoryReader Reader(Bytes, true);
    int32 Tag = 0;
    Reader << Tag;
    if (Tag == SaveGameFileTypeTag) {
        int32 FileVersion = 0;
        int32 PackageVersion = 0;
        uint16 Major = 0, Minor = 0, Patch = 0;
        uint32 Changelist = 0;
        FString Branch;
        Reader << FileVersion << PackageVersion << Major << Minor << Patch << Changelist << Branch;
        Reader.SetPackageFileVersion(PackageVersion);
        Reader.SetEngineVersion(FEngineVersionBase(Major, Minor, Patch, Changelist));
    } else {
        // Files of the first format have no header: the class name comes first.
        Reader.Seek(0);
    }
    FString ClassName;
    Reader << ClassName;
    if (Reader.IsError()) {
        FW_LOG(LogSaveGame, Error, u"Save game '%s' is damaged: its header is cut short", *SourceName);
        return nullptr;
    }
    UClass* Class = FindSaveGameClass(ClassName);
    if (!Class) {
        FW_LOG(LogSaveGame, Error, u"Save game '%s' names '%s', which is not a save-game class", *SourceName, *ClassName);
        return nullptr;
    }
    USaveGame* Object = static_cast<USaveGame*>(StaticNewObject(Class, GetTransientPackageObject()));
    SerializeSaveGameObject(Object, Reader, true);
    if (Reader.IsError()) {
        // Half-read properties would hand the game a mix of saved and default values.
        FW_LOG(LogSaveGame, Error, u"Save game '%s' is damaged: its %s data could not be read", *SourceName, *ClassName);
        return nullptr;
    }
    return Object;
}

bool UGameplayStatics::SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, int32 UserIndex) {
    ISaveGameSystem* System = GetPlatformSaveGameSystem();
    if (!System || !SaveGameObject || SlotName.IsEmpty()) return false;
    TArray<uint8> Bytes;
    if (!SaveGameToMemory(SaveGameObject, Bytes)) return false;
    return System->SaveGame(false, *SlotName, UserIndex, Bytes);
}

USaveGame* UGameplayStatics::LoadGameFromSlot(const FString& SlotName, int32 UserIndex) {
    ISaveGameSystem* System = GetPlatformSaveGameSystem();
    if (!System || SlotName.IsEmpty()) return nullptr;
    TArray<uint8> Bytes;
    if (!System->LoadGame(false, *SlotName, UserIndex, Bytes)) return nullptr;
    return LoadGameFromMemory(Bytes, SlotName);
}

bool UGameplayStatics::DoesSaveGameExist(const FString& SlotName, int32 UserIndex) {
    ISaveGameSystem* System = GetPlatformSaveGameSystem();
    return System && System->DoesSaveGameExist(*SlotName, UserIndex);
}

bool UGameplayStatics::DeleteGameInSlot(const FString& SlotName, int32 UserIndex) {
    ISaveGameSystem* System = GetPlatformSaveGameSystem();
    return System && System->DeleteGame(false, *SlotName, UserIndex);
}
