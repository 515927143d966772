#include "SaveGame/SaveGameSystem.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

bool FFileSaveGameSystem::GetSaveGamePath(const FString& Name, FString& OutPath) {
    // The slot name comes from game code that may have taken it from a player or a network
    // message: it must not reach another folder or another drive.
    if (Name.Contains(u"..")) return false;
    for (int32 i = 0; i < Name.Len(); ++i) {
        const TCHAR Ch = Name[i];
        if (Ch == u'/' || Ch == u'\\' || Ch == u':') return false;
    }
    OutPath = FPaths::GameSavedDir() + u"SaveGames/" + Name + u".sav";
    return true;
}

bool FFileSaveGameSystem::DoesSaveGameExist(const TCHAR* Name, int32) {
    FString Path;
    return GetSaveGamePath(FString(Name), Path) && GetFileManager().FileSize(*Path) >= 0;
}

bool FFileSaveGameSystem::SaveGame(bool, const TCHAR* Name, int32, const TArray<uint8>& Data) {
    FString Path;
    if (!GetSaveGamePath(FString(Name), Path)) return false;
    // Written beside the slot, then moved over it: a crash or a full disk mid-write leaves the
    // previous save intact, and the move replaces the file without a moment where none exists.
    const FString TempPath = Path + u".tmp";
    if (!FFileHelper::SaveBytesToFile(Data, *TempPath)) {
        GetFileManager().Delete(*TempPath, false, true, true);
        return false;
    }
    if (GetFileManager().Move(*Path, *TempPath, true, false, false, true)) return true;
    GetFileManager().Delete(*TempPath, false, true, true);
    return false;
}

bool FFileSaveGameSystem::LoadGame(bool, const TCHAR* Name, int32, TArray<uint8>& Data) {
    FString Path;
    return GetSaveGamePath(FString(Name), Path) && FFileHelper::LoadFileToBytes(Data, *Path);
}

bool FFileSaveGameSystem::DeleteGame(bool, const TCHAR* Name, int32) {
    FString Path;
    return GetSaveGamePath(FString(Name), Path) && GetFileManager().Delete(*Path, true, false, true);
}

ISaveGameSystem* GetPlatformSaveGameSystem() {
    static FFileSaveGameSystem System;
    return &System;
}
