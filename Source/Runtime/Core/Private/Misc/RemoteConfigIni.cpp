#include "Misc/RemoteConfigIni.h"

#include "Async/AsyncWork.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace RemoteConfigDetail {

const TCHAR* const SectionName = TEXT("RemoteConfiguration");

// The name of the user the process runs as, whole (not reduced to letters and digits), from the
// process environment; empty when it names none.
FString UserName() { return FString(FPlatformProcess::UserName(false)); }

// The remote copies are read and written on pool threads, whose stacks are small; the file
// helper keeps its buffers on the heap.
bool LoadRemoteText(FString& Out, const FString& Path) { return FFileHelper::LoadFileToString(Out, *Path); }
bool SaveRemoteText(const FString& Text, const FString& Path) {
    return FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::AutoDetect);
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
