// ISaveGameSystem: where save-game bytes are stored, one block per (slot, user). The platform
// features answer the system of this process; the only one stores each slot as the file
// "<game saved dir>/SaveGames/<slot>.sav" and ignores the user index. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "CoreTypes.h"

class ISaveGameSystem {
public:
    virtual ~ISaveGameSystem() = default;
    // Whether the platform shows its own interface while saving (it is always asked not to).
    virtual bool PlatformHasNativeUI() = 0;
    virtual bool DoesSaveGameExist(const TCHAR* Name, int32 UserIndex) = 0;
    // The whole of Data is stored, or the old block is kept: a failed save never leaves a
    // half-written slot behind.
    virtual bool SaveGame(bool bAttemptToUseUI, const TCHAR* Name, int32 UserIndex, const TArray<uint8>& Data) = 0;
    // False, with Data unspecified, when the slot cannot be read.
    virtual bool LoadGame(bool bAttemptToUseUI, const TCHAR* Name, int32 UserIndex, TArray<uint8>& Data) = 0;
    virtual bool DeleteGame(bool bAttemptToUseUI, const TCHAR* Name, int32 UserIndex) = 0;
};

// The file-backed system. A slot name is a file name inside the save folder: names holding a
// path separator, a drive colon or ".." are refused by every operation.
class FFileSaveGameSystem : public ISaveGameSystem {
public:
    bool PlatformHasNativeUI() override { return false; }
    bool DoesSaveGameExist(const TCHAR* Name, int32 UserIndex) override;
    bool SaveGame(bool bAttemptToUseUI, const TCHAR* Name, int32 UserIndex, const TArray<uint8>& Data) override;
    bool LoadGame(bool bAttemptToUseUI, const TCHAR* Name, int32 UserIndex, TArray<uint8>& Data) override;
    bool DeleteGame(bool bAttemptToUseUI, const TCHAR* Name, int32 UserIndex) override;

    // The file of a slot; false when the name would leave the save folder.
    static bool GetSaveGamePath(const FString& Name, FString& OutPath);
};

// The process's save-game system, made on first use; null on a platform without one.
ISaveGameSystem* GetPlatformSaveGameSystem();
