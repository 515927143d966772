// Remote configuration: ini files kept per user and game on a remote location (a network
// folder) instead of the local configuration folder. The engine ini's section
// "RemoteConfiguration" lists them by base name ("IniToLoad"), switches the feature
// ("Enabled"), bounds the wait for them ("Timeout", seconds) and gives the two ends of the
// remote path ("ConfigPathPrefix", "ConfigPathSuffix"). Loading such a file starts a background
// read of the remote copy and postpones the file; the first query of one of its values waits
// for the read and loads the remote text in place of the local file. Writing such a file also
// writes the new text to the remote copy in the background.
//
// FRemoteConfig is used by the thread that loads configuration (the game thread); the reads
// and writes run on the worker thread pool and touch only their own copies.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "Misc/DateTime.h"

template <typename TTask>
class FAsyncTask;

// Remote paths and base ini names longer than this are refused.
constexpr int32 RemoteConfigMaxPathLength = 1023;

// The state of one remote file.
struct FRemoteConfigIOInfo {
    // The text read from the remote copy.
    FString Buffer;
    // The remote copy's time stamp when the read started.
    FDateTime TimeStamp;
    // Platform seconds when the read and the last write were requested.
    double StartReadTime = 0.0;
    double StartWriteTime = 0.0;
    // The remote copy could not be read, or the wait for it timed out: the local file is used.
    bool bReadFailed = false;
    // The finished (or given-up) read has been handed to the configuration cache.
    bool bWasProcessed = false;
    // The base ini name ("Engine") the cache loads the file under once the read is done.
    FString DefaultIniFile;
};

// One background read or write of a remote copy.
struct FRemoteConfigWorker {
    FRemoteConfigWorker(const FString& InLocalName, const FString& InFilename, const FRemoteConfigIOInfo& InIOInfo,
                        const FString& InContents, bool bInIsRead)
        : LocalName(InLocalName), Filename(InFilename), IOInfo(InIOInfo), Contents(InContents), bIsRead(bInIsRead) {}

    // Reads the remote copy into IOInfo, or writes Contents to it (nothing for empty contents);
    // then writes whatever newer text was queued for the same file meanwhile.
    void DoWork();

    // The local ini file name the work belongs to.
    FString LocalName;
    // The remote path.
    FString Filename;
    FRemoteConfigIOInfo IOInfo;
    FString Contents;
    bool bIsRead;
    // While set, writes requested for the same file are queued for this worker to carry out;
    // cleared (under the task manager's lock) once it has taken the last of them.
    bool bTakesQueuedWrites = true;
};

// The background reads and writes by local ini file name; one per file at a time. Any thread.
class FRemoteConfigTaskManager {
public:
    static FRemoteConfigTaskManager& Get();

    // Starts a read (Contents ignored) or a write of Contents (null: nothing to write) of the
    // remote copy RemotePath of LocalName; true when a task was started. While a task for the
    // file is still running a read is refused, and a write is queued for the running task to
    // carry out when it is done (a newer queued text replaces an older one); both return false.
    // A finished task is dropped first.
    bool StartTask(const FString& LocalName, const FString& RemotePath, const FRemoteConfigIOInfo& IOInfo,
                   const FString* Contents, bool bIsRead);
    // False only while a task for the file exists and has not finished.
    bool IsFinished(const FString& LocalName);
    // When the file's task has finished: drops it and, for a read, copies what it read (text,
    // time stamp, failure flag) over OutIOInfo; true when a read succeeded. A finished write
    // left in the way of a read gives no text: OutIOInfo is then marked failed. False, nothing
    // changed, while the task still runs.
    bool GetReadData(const FString& LocalName, FRemoteConfigIOInfo& OutIOInfo);

    // Called by a worker when its own work is done: the text queued for its file, if any (true),
    // or false, after which writes for the file no longer wait for this worker.
    bool TakeQueuedWrite(FRemoteConfigWorker& Worker, FString& OutContents);

private:
    FRemoteConfigTaskManager() = default;

    TMap<FString, FAsyncTask<FRemoteConfigWorker>*> PendingTasks;
    // (local ini file name, text) of writes waiting for a running task of the same file.
    TArray<TPair<FString, FString>> PendingWrites;
    FCriticalSection Synch;
};

class FRemoteConfig {
public:
    static FRemoteConfig& Get();

    // Whether the file is one of the remote files: the feature is enabled and "IniToLoad" lists
    // its base name (ignoring case). The list is read once the engine ini is in the cache.
    bool IsRemoteFile(const TCHAR* Filename);
    // A remote file whose read was never requested.
    bool ShouldReadRemoteFile(const TCHAR* Filename);
    // The file's remote state, or null.
    FRemoteConfigIOInfo* FindConfig(const TCHAR* Filename);
    // "<ConfigPathPrefix>/<user>/<ConfigPathSuffix>/<game>/<base name>.ini"; missing keys give
    // empty parts.
    FString GetRemotePath(const TCHAR* Filename);
    // Starts the background read of the file's remote copy; DefaultIniFile is the base ini name
    // to load it under. The file's state starts afresh. True when a read was started.
    bool Read(const TCHAR* Filename, const TCHAR* DefaultIniFile);
    bool IsFinished(const TCHAR* Filename);
    // Whether the cache must hold back loading the file: its read has not been handed over yet.
    bool IsLoadPending(const TCHAR* Filename);
    // When the file's read has not been handed over yet: waits for it (at most "Timeout"
    // seconds, after which the local file is used), marks it handed over and has the cache load
    // the file again.
    void FinishRead(const TCHAR* Filename);
    // Starts a background write of the text to the remote copy of a file that was read
    // remotely; true, with nothing done, for any other file. False when no task could start now
    // (a write waiting for a running task is still carried out).
    bool Write(const TCHAR* Filename, const FString& Contents);
    // Copies the local file to "<name>_Local.ini" beside it (replacing an older copy) when the
    // file was read remotely and exists locally.
    void SaveLocalCopy(const TCHAR* Filename);
    // False exactly when the remote text stands in for the file: it was read remotely without
    // failure and Other is null or names the same file.
    bool IsUsingLocalIniFile(const TCHAR* Filename, const TCHAR* Other);

private:
    FRemoteConfig() = default;

    TMap<FString, FRemoteConfigIOInfo> ConfigBuffers;
    float Timeout = -1.0f;
    bool bIsEnabled = true;
    bool bHasCachedFilenames = false;
    TArray<FString> CachedFileNames;
};
