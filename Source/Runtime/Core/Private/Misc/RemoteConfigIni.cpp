#include "Misc/RemoteConfigIni.h"

#include "Async/AsyncWork.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"
#include "Misc/TextEncoding.h"
#include "Serialization/Archive.h"

namespace RemoteConfigDetail {

const TCHAR* const SectionName = TEXT("RemoteConfiguration");

FString UserName() {
    // TEMP until the platform's user name lands.
    TCHAR Buffer[256];
    FPlatformMisc::GetEnvironmentVariable(TEXT("USER"), Buffer, 256);
    return FString(Buffer);
}

// The remote copies are read and written on pool threads, whose stacks are small: every buffer
// below is on the heap. Text is UTF-16 after a byte-order mark (either order), else UTF-8 (a
// leading EF BB BF skipped); zero characters are dropped.
bool LoadRemoteText(FString& Out, const FString& Path) {
    FArchive* Reader = GetFileManager().CreateFileReader(*Path);
    if (!Reader) return false;
    const int64 Size = Reader->TotalSize();
    TArray<uint8> Bytes;
    bool bRead = Size >= 0 && Size <= 0x3FFFFFFF;
    if (bRead) {
        Bytes.AddUninitialized(int32(Size) + 1);
        Reader->Serialize(Bytes.GetData(), Size);
        Bytes[int32(Size)] = 0;
    }
    bRead = Reader->Close() && bRead;
    delete Reader;
    if (!bRead) return false;

    const uint8* Data = Bytes.GetData();
    const int32 Count = int32(Size);
    FString Text;
    if (Count >= 2 && Count % 2 == 0 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF))) {
        const bool bLittleEndian = Data[0] == 0xFF;
        for (int32 Index = 2; Index + 1 < Count; Index += 2) {
            const TCHAR Char = bLittleEndian ? TCHAR(Data[Index] | (Data[Index + 1] << 8)) : TCHAR((Data[Index] << 8) | Data[Index + 1]);
            if (Char) Text.AppendChar(Char);
        }
    } else {
        const ANSICHAR* Cursor = reinterpret_cast<const ANSICHAR*>(Data);
        const ANSICHAR* End = Cursor + Count;
        if (Count >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF) Cursor += 3;
        while (Cursor < End) {
            if (*Cursor == 0) {
                ++Cursor;
                continue;
            }
            uint32 CodePoint = DecodeUtf8CodePoint(Cursor);
            if (CodePoint >= 0x10000) {
                CodePoint -= 0x10000;
                Text.AppendChar(TCHAR(0xD800 + (CodePoint >> 10)));
                Text.AppendChar(TCHAR(0xDC00 + (CodePoint & 0x3FF)));
            } else {
                Text.AppendChar(TCHAR(CodePoint));
            }
        }
    }
    Out = Text;
    return true;
}

// One byte per character when all are 7-bit, else UTF-16 little-endian after FF FE.
bool SaveRemoteText(const FString& Text, const FString& Path) {
    bool bAnsi = true;
    for (const TCHAR Char : Text) bAnsi = bAnsi && Char < 0x80;
    TArray<uint8> Bytes;
    if (bAnsi) {
        for (const TCHAR Char : Text) Bytes.Add(uint8(Char));
    } else {
        Bytes.Add(0xFF);
        Bytes.Add(0xFE);
        for (const TCHAR Char : Text) {
            Bytes.Add(uint8(Char & 0xFF));
            Bytes.Add(uint8(Char >> 8));
        }
    }
    FArchive* Writer = GetFileManager().CreateFileWriter(*Path);
    if (!Writer) return false;
    Writer->Serialize(Bytes.GetData(), Bytes.Num());
    const bool bWritten = Writer->Close();
    delete Writer;
    return bWritten;
}

// Loads the global ini file again now that its remote read is over. Only a file the cache
// itself names after that base name is loaded: another file of the same base name is not the
// one the read was for.
void ReloadGlobalIni(const FString& Filename, const FString& DefaultIniFile) {
    const FString GeneratedConfigDir = FPaths::GeneratedConfigDir();
    if (!GetGeneratedIniFilename(*DefaultIniFile, nullptr, GeneratedConfigDir).Equals(Filename, ESearchCase::IgnoreCase)) {
        return;
    }
    FString FinalIniFilename;
    FConfigCacheIni::LoadGlobalIni(FinalIniFilename, *DefaultIniFile, nullptr, true, false, true, *GeneratedConfigDir);
}

} // namespace RemoteConfigDetail

// ---- Worker ----

void FRemoteConfigWorker::DoWork() {
    if (bIsRead) {
        IOInfo.TimeStamp = GetFileManager().GetTimeStamp(*Filename);
        if (!RemoteConfigDetail::LoadRemoteText(IOInfo.Buffer, Filename)) IOInfo.bReadFailed = true;
    } else if (!Contents.IsEmpty()) {
        RemoteConfigDetail::SaveRemoteText(Contents, Filename);
    }
    // Writes of the same file that came in while this one ran wait here rather than being
    // lost; only the newest text matters, so at most one is queued at any time.
    FString Queued;
    while (FRemoteConfigTaskManager::Get().TakeQueuedWrite(*this, Queued)) {
        if (!Queued.IsEmpty()) RemoteConfigDetail::SaveRemoteText(Queued, Filename);
    }
}

// ---- Task manager ----

FRemoteConfigTaskManager& FRemoteConfigTaskManager::Get() {
    // Never destroyed: a pool thread may still finish a write for it while statics are torn
    // down at exit.
    static FRemoteConfigTaskManager* Instance = new FRemoteConfigTaskManager();
    return *Instance;
}

bool FRemoteConfigTaskManager::StartTask(const FString& LocalName, const FString& RemotePath,
                                         const FRemoteConfigIOInfo& IOInfo, const FString* Contents, bool bIsRead) {
    if (RemotePath.Len() > RemoteConfigMaxPathLength) return false;
    FScopeLock Lock(&Synch);
    if (FAsyncTask<FRemoteConfigWorker>** Existing = PendingTasks.Find(LocalName)) {
        FAsyncTask<FRemoteConfigWorker>* Task = *Existing;
        if (!Task->IsDone()) {
            if (bIsRead) return false;
            if (Task->GetTask().bTakesQueuedWrites) {
                const FString Text = Contents ? *Contents : FString();
                for (TPair<FString, FString>& Pending : PendingWrites) {
                    if (Pending.Key == LocalName) {
                        Pending.Value = Text;
                        return false;
                    }
                }
                PendingWrites.Add(TPair<FString, FString>(LocalName, Text));
                return false;
            }
            // The task has taken its last queued write and only has to finish.
            while (!Task->IsDone()) FPlatformProcess::SleepWithoutStats(0.0f);
        }
        PendingTasks.Remove(LocalName);
        delete Task;
    }
    auto* Task = new FAsyncTask<FRemoteConfigWorker>(LocalName, RemotePath, IOInfo, Contents ? *Contents : FString(), bIsRead);
    PendingTasks.Add(LocalName, Task);
    // Without a pool the work runs here, under the lock (which the worker takes again).
    Task->StartBackgroundTask(GWorkerThreadPool);
    return true;
}

bool FRemoteConfigTaskManager::IsFinished(const FString& LocalName) {
    FScopeLock Lock(&Synch);
    FAsyncTask<FRemoteConfigWorker>** Existing = PendingTasks.Find(LocalName);
    return !Existing || (*Existing)->IsDone();
}

bool FRemoteConfigTaskManager::GetReadData(const FString& LocalName, FRemoteConfigIOInfo& OutIOInfo) {
    FScopeLock Lock(&Synch);
    FAsyncTask<FRemoteConfigWorker>** Existing = PendingTasks.Find(LocalName);
    if (!Existing || !(*Existing)->IsDone()) return false;
    FAsyncTask<FRemoteConfigWorker>* Task = *Existing;
    PendingTasks.Remove(LocalName);
    const FRemoteConfigWorker& Worker = Task->GetTask();
    if (Worker.bIsRead) {
        OutIOInfo.Buffer = Worker.IOInfo.Buffer;
        OutIOInfo.TimeStamp = Worker.IOInfo.TimeStamp;
        OutIOInfo.bReadFailed = Worker.IOInfo.bReadFailed;
    } else {
        // A write's copy holds whatever was read before it, not the file's remote text now.
        OutIOInfo.bReadFailed = true;
    }
    delete Task;
    return !OutIOInfo.bReadFailed;
}

bool FRemoteConfigTaskManager::TakeQueuedWrite(FRemoteConfigWorker& Worker, FString& OutContents) {
    FScopeLock Lock(&Synch);
    for (int32 Index = 0; Index < PendingWrites.Num(); ++Index) {
        if (PendingWrites[Index].Key == Worker.LocalName) {
            OutContents = PendingWrites[Index].Value;
            PendingWrites.RemoveAt(Index);
            return true;
        }
    }
    Worker.bTakesQueuedWrites = false;
    return false;
}

// ---- Remote configuration ----

FRemoteConfig& FRemoteConfig::Get() {
    static FRemoteConfig Instance;
    return Instance;
}

bool FRemoteConfig::IsRemoteFile(const TCHAR* Filename) {
    const FString BaseFilename = FPaths::GetBaseFilename(FString(Filename));
    if (!bHasCachedFilenames && GConfig && GConfig->FindInCache(GEngineIni)) {
        GConfig->GetArray(RemoteConfigDetail::SectionName, TEXT("IniToLoad"), CachedFileNames, GEngineIni);
        bHasCachedFilenames = true;
        GConfig->GetBool(RemoteConfigDetail::SectionName, TEXT("Enabled"), bIsEnabled, GEngineIni);
    }
    if (!bIsEnabled) return false;
    for (const FString& Name : CachedFileNames) {
        if (Name.Equals(BaseFilename, ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

bool FRemoteConfig::ShouldReadRemoteFile(const TCHAR* Filename) {
    return IsRemoteFile(Filename) && !ConfigBuffers.Contains(FString(Filename));
}

FRemoteConfigIOInfo* FRemoteConfig::FindConfig(const TCHAR* Filename) { return ConfigBuffers.Find(FString(Filename)); }

FString FRemoteConfig::GetRemotePath(const TCHAR* Filename) {
    FString Prefix;
    FString Suffix;
    if (GConfig) {
        GConfig->GetString(RemoteConfigDetail::SectionName, TEXT("ConfigPathPrefix"), Prefix, GEngineIni);
        GConfig->GetString(RemoteConfigDetail::SectionName, TEXT("ConfigPathSuffix"), Suffix, GEngineIni);
    }
    return FString::Printf(TEXT("%s/%s/%s/%s/%s.ini"), *Prefix, *RemoteConfigDetail::UserName(), *Suffix, GGameName,
                           *FPaths::GetBaseFilename(FString(Filename)));
}

bool FRemoteConfig::Read(const TCHAR* Filename, const TCHAR* DefaultIniFile) {
    const FString DefaultIni(DefaultIniFile);
    if (DefaultIni.Len() > RemoteConfigMaxPathLength) return false;
    const FString RemotePath = GetRemotePath(Filename);
    if (Timeout < 0.0f && GConfig) GConfig->GetFloat(RemoteConfigDetail::SectionName, TEXT("Timeout"), Timeout, GEngineIni);

    ConfigBuffers.Add(FString(Filename), FRemoteConfigIOInfo());
    FRemoteConfigIOInfo& Info = ConfigBuffers.FindChecked(FString(Filename));
    Info.DefaultIniFile = DefaultIni;
    Info.StartReadTime = FPlatformTime::Seconds();
    return FRemoteConfigTaskManager::Get().StartTask(FString(Filename), RemotePath, Info, nullptr, true);
}

bool FRemoteConfig::IsFinished(const TCHAR* Filename) {
    return FRemoteConfigTaskManager::Get().IsFinished(FString(Filename));
}

bool FRemoteConfig::IsLoadPending(const TCHAR* Filename) {
    const FRemoteConfigIOInfo* Info = FindConfig(Filename);
    return Info && !Info->bWasProcessed;
}

void FRemoteConfig::FinishRead(const TCHAR* Filename) {
    FRemoteConfigIOInfo* Info = FindConfig(Filename);
    if (!Info || Info->bWasProcessed) return;
    while (!IsFinished(Filename)) {
        if (FPlatformTime::Seconds() - Info->StartReadTime > Timeout) {
            Info->bReadFailed = true;
            break;
        }
        FPlatformProcess::SleepWithoutStats(0.0f);
    }
    FRemoteConfigTaskManager::Get().GetReadData(FString(Filename), *Info);
    Info->bWasProcessed = true;
    // Copied: loading may add entries and move the map's storage.
    const FString DefaultIni = Info->DefaultIniFile;
    RemoteConfigDetail::ReloadGlobalIni(FString(Filename), DefaultIni);
}

bool FRemoteConfig::Write(const TCHAR* Filename, const FString& Contents) {
    FRemoteConfigIOInfo* Info = FindConfig(Filename);
    if (!Info) return true;
    const FString RemotePath = GetRemotePath(Filename);
    Info->StartWriteTime = FPlatformTime::Seconds();
    return FRemoteConfigTaskManager::Get().StartTask(FString(Filename), RemotePath, *Info, &Contents, false);
}

void FRemoteConfig::SaveLocalCopy(const TCHAR* Filename) {
    const FRemoteConfigIOInfo* Info = FindConfig(Filename);
    if (!Info || Info->bReadFailed || GetFileManager().FileSize(Filename) < 0) return;
    FString CopyName(Filename);
    if (CopyName.Contains(TEXT(".ini"), ESearchCase::IgnoreCase)) CopyName = CopyName.LeftChop(4);
    CopyName += TEXT("_Local.ini");
    if (CopyName.Len() > RemoteConfigMaxPathLength) return;
    GetFileManager().Copy(*CopyName, Filename, true, false, false);
}

bool FRemoteConfig::IsUsingLocalIniFile(const TCHAR* Filename, const TCHAR* Other) {
    const FRemoteConfigIOInfo* Info = FindConfig(Filename);
    if (!Info || Info->bReadFailed) return true;
    return Other && !FString(Other).Equals(FString(Filename), ESearchCase::IgnoreCase);
}
