// Helpers of the file tests: a temporary folder of real files, and an in-memory platform file
// layer with handles that count what reaches them, for checking what wrapper layers and the
// interface's default operations ask of the layer below.
#pragma once

#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "StringTestPrinters.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A fresh folder under /tmp, removed with everything in it (read-only files too) at the end.
class FTempFolder {
public:
    // mkdtemp replaces the XXXXXX in place. If it fails, Native stays empty and the destructor
    // removes nothing.
    FTempFolder() {
        char Template[] = "/tmp/fw-files-XXXXXX";
        if (::mkdtemp(Template)) Native = Template;
    }
    ~FTempFolder() {
        // chmod runs first so read-only files and directories do not stop rm from removing them.
        if (!Native.empty()) std::system(("chmod -R u+rwx '" + Native + "' 2>/dev/null; rm -rf '" + Native + "'").c_str());
    }
    FTempFolder(const FTempFolder&) = delete;
    FTempFolder& operator=(const FTempFolder&) = delete;

    // The engine name of an entry below the folder ("" gives the folder itself, no trailing "/").
    FString operator()(const char* Relative = "") const {
        // An empty Relative gives the folder itself; anything else is joined with one "/".
        return FString((Relative[0] ? Native + "/" + Relative : Native).c_str());
    }
    // Unlike operator(), this always adds a "/", so an empty Relative gives the folder with a
    // trailing slash.
    std::string NativePath(const std::string& Relative) const { return Native + "/" + Relative; }

    void WriteFile(const std::string& Relative, const std::string& Contents) const {
        // Mode 0644 with O_TRUNC replaces any earlier contents. A failed open returns without
        // signalling anything.
        const int File = ::open(NativePath(Relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (File >= 0) {
            [[maybe_unused]] const ssize_t Written = ::write(File, Contents.data(), Contents.size());
            ::close(File);
        }
    }
    // The file's bytes, or "<missing>".
    std::string ReadFile(const std::string& Relative) const {
        const int File = ::open(NativePath(Relative).c_str(), O_RDONLY);
        if (File < 0) return "<missing>";
        std::string Contents;
        char Buffer[65536];
        // Reads until read returns 0 at the end, or a negative value.
        for (ssize_t Read; (Read = ::read(File, Buffer, sizeof(Buffer))) > 0;) Contents.append(Buffer, size_t(Read));
        ::close(File);
        return Contents;
    }
    // mkdir makes one level only, so tests make "r" before "r/s".
    void MakeFolder(const std::string& Relative) const { ::mkdir(NativePath(Relative).c_str(), 0755); }
    bool Exists(const std::string& Relative) const {
        struct stat Info;
        // lstat also finds a symbolic link whose target is missing.
        return ::lstat(NativePath(Relative).c_str(), &Info) == 0;
    }
    // 0444 removes write permission for everyone; the destructor's chmod gives it back.
    void MakeReadOnly(const std::string& Relative) const { ::chmod(NativePath(Relative).c_str(), 0444); }

    std::string Native;
};

// Bytes 0, 1, ... 250, 0, 1, ...: every offset of a file has a value that tells where it came
// from (the period 251 is prime, so it never lines up with block sizes).
inline std::string PatternBytes(size_t Size, size_t Start = 0) {
    std::string Bytes(Size, '\0');
    // The period wraps at 251: Index 251 gives 0 again, and with Start 5 the first byte is 5.
    for (size_t Index = 0; Index < Size; ++Index) Bytes[Index] = char((Start + Index) % 251);
    return Bytes;
}

// Converts to UTF-8 so gtest can compare and print the engine's strings as std::string.
inline std::string FileText(const FString& Text) { return ToUtf8ForTest(*Text); }

// ---- In-memory layer ------------------------------------------------------------------------

// What reached the lower handles: each read's offset and size, seeks and writes.
struct FHandleLog {
    // Each read and write is logged as (position, count) before it is checked, so failed calls
    // appear too.
    std::vector<std::pair<int64, int64>> Reads;
    std::vector<std::pair<int64, int64>> Writes;
    // Only Seek is counted; SeekFromEnd is not.
    int32 Seeks = 0;
    bool bFailSeeks = false;
    bool bFailWrites = false;
};

// A handle over shared bytes, positioned like a system file (seeking past the end is allowed).
class FMemoryFileHandle : public IFileHandle {
public:
    // InPosition lets an appending open start at the end of the bytes.
    FMemoryFileHandle(std::shared_ptr<std::string> InBytes, std::shared_ptr<FHandleLog> InLog, int64 InPosition = 0)
        : Bytes(std::move(InBytes)), Log(std::move(InLog)), Position(InPosition) {}

    virtual int64 Tell() override { return Position; }
    virtual bool Seek(int64 NewPosition) override {
        ++Log->Seeks;
        // A seek is counted even when it fails. Negative positions fail, and positions past the
        // end are accepted.
        if (Log->bFailSeeks || NewPosition < 0) return false;
        Position = NewPosition;
        return true;
    }
    virtual bool SeekFromEnd(int64 Offset) override {
        // SeekFromEnd is never counted and ignores bFailSeeks.
        if (int64(Bytes->size()) + Offset < 0) return false;
        Position = int64(Bytes->size()) + Offset;
        return true;
    }
    virtual bool Read(uint8* Destination, int64 Count) override {
        Log->Reads.push_back({Position, Count});
        // Reads are all-or-nothing: in a 3000-byte file, 2 bytes at 2999 fail, copy nothing and
        // leave Position unchanged.
        if (Position + Count > int64(Bytes->size())) return false;
        std::memcpy(Destination, Bytes->data() + Position, size_t(Count));
        Position += Count;
        return true;
    }
    virtual bool Write(const uint8* Source, int64 Count) override {
        Log->Writes.push_back({Position, Count});
        // With bFailWrites set, the write is logged but the bytes and the position stay unchanged.
        if (Log->bFailWrites) return false;
        // Writing past the end first grows the string, filling the gap with zero bytes.
        if (int64(Bytes->size()) < Position + Count) Bytes->resize(size_t(Position + Count));
        std::memcpy(Bytes->data() + Position, Source, size_t(Count));
        Position += Count;
        return true;
    }

    // Shared with FMemoryPlatformFile::Files, so whatever a handle writes is visible through
    // Contents and through later handles.
    std::shared_ptr<std::string> Bytes;
    std::shared_ptr<FHandleLog> Log;
    int64 Position;
};

// Files and directories by exact name ("/"-separated), with a record of the calls that matter
// to the tests. Read-only files cannot be deleted or opened for writing, as on Windows.
class FMemoryPlatformFile : public IPlatformFile {
public:
    virtual bool Initialize(IPlatformFile*, const TCHAR*) override { return true; }
    virtual IPlatformFile* GetLowerLayer() override { return nullptr; }
    virtual const TCHAR* GetName() const override { return u"MemoryFile"; }

    // Keys are exact UTF-8 names, so lookups are case-sensitive and separators are not normalised.
    virtual bool FileExists(const TCHAR* Name) override { return Files.count(Key(Name)) != 0; }
    virtual int64 FileSize(const TCHAR* Name) override {
        auto Found = Files.find(Key(Name));
        return Found == Files.end() ? -1 : int64(Found->second->size());
    }
    virtual bool DeleteFile(const TCHAR* Name) override {
        Calls.push_back("DeleteFile " + Key(Name));
        // The call is recorded before the read-only check, so refused deletes appear in Calls too.
        if (ReadOnly.count(Key(Name))) return false;
        return Files.erase(Key(Name)) != 0;
    }
    virtual bool IsReadOnly(const TCHAR* Name) override { return ReadOnly.count(Key(Name)) != 0; }
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override {
        // A read-only destination or a missing source fails. Any other existing destination is
        // overwritten by the source's shared bytes.
        if (ReadOnly.count(Key(To)) || !Files.count(Key(From))) return false;
        Files[Key(To)] = Files[Key(From)];
        Files.erase(Key(From));
        return true;
    }
    virtual bool SetReadOnly(const TCHAR* Name, bool bValue) override {
        if (!Files.count(Key(Name))) return false;
        if (bValue) ReadOnly.insert(Key(Name));
        else ReadOnly.erase(Key(Name));
        return true;
    }
    // Timestamps are not stored: reads give a default FDateTime, and setting one does nothing.
    virtual FDateTime GetTimeStamp(const TCHAR*) override { return FDateTime(); }
    virtual void SetTimeStamp(const TCHAR*, FDateTime) override {}
    virtual FDateTime GetAccessTimeStamp(const TCHAR*) override { return FDateTime(); }
    virtual FString GetNameOnDisk(const TCHAR* Name) override { return FString(Name); }
    virtual IFileHandle* OpenRead(const TCHAR* Name, bool) override {
        auto Found = Files.find(Key(Name));
        // The handle shares the stored bytes, so it sees later writes made through other handles.
        return Found == Files.end() ? nullptr : new FMemoryFileHandle(Found->second, Log);
    }
    virtual IFileHandle* OpenWrite(const TCHAR* Name, bool bAppend, bool) override {
        const std::string Name8 = Key(Name);
        // The parent must be a registered directory. A name without a slash has "" as its parent,
        // so such files need "" in Directories.
        if (ReadOnly.count(Name8) || RefuseWrites.count(Name8) || !Directories.count(Parent(Name8))) return nullptr;
        auto& Bytes = Files[Name8];
        // A write without append swaps in a new string, so handles opened earlier keep the old
        // bytes.
        if (!Bytes || !bAppend) Bytes = std::make_shared<std::string>();
        return new FMemoryFileHandle(Bytes, Log, bAppend ? int64(Bytes->size()) : 0);
    }
    virtual bool DirectoryExists(const TCHAR* Name) override { return Directories.count(Key(Name)) != 0; }
    virtual bool CreateDirectory(const TCHAR* Name) override {
        const std::string Name8 = Key(Name);
        Calls.push_back("CreateDirectory " + Name8);
        // The call is recorded even when RefuseDirectories makes it fail. A successful call needs
        // no existing parent.
        if (RefuseDirectories.count(Name8)) return false;
        Directories.insert(Name8);
        return true;
    }
    virtual bool DeleteDirectory(const TCHAR* Name) override {
        const std::string Name8 = Key(Name);
        // Only direct children block deletion. A directory that was never made counts as deleted.
        for (const auto& File : Files) {
            if (Parent(File.first) == Name8) return false;
        }
        for (const std::string& Directory : Directories) {
            if (Parent(Directory) == Name8) return false;
        }
        Directories.erase(Name8);
        return true;
    }
    virtual bool IterateDirectory(const TCHAR* Name, FDirectoryVisitor& Visitor) override {
        const std::string Name8 = Key(Name);
        // Subdirectories are visited before files, each group in the sorted order of its
        // container.
        if (!Directories.count(Name8)) return false;
        std::vector<std::pair<std::string, bool>> Entries;
        for (const std::string& Directory : Directories) {
            if (Parent(Directory) == Name8) Entries.push_back({Directory, true});
        }
        for (const auto& File : Files) {
            if (Parent(File.first) == Name8) Entries.push_back({File.first, false});
        }
        for (const auto& Entry : Entries) {
            // The walk stops as soon as the visitor returns false, and IterateDirectory then
            // returns false.
            if (!Visitor.Visit(*FString(Entry.first.c_str()), Entry.second)) return false;
        }
        return true;
    }
    virtual bool CreateDirectoryTree(const TCHAR* Name) override {
        Calls.push_back("CreateDirectoryTree " + Key(Name));
        // Recorded before the interface's own default runs, so tests see it alongside any
        // CreateDirectory calls that default makes.
        return IPlatformFile::CreateDirectoryTree(Name);
    }
    virtual bool SendServerMessage(const TCHAR*, IFileServerMessageHandler*) override {
        Calls.push_back("SendServerMessage");
        // Recorded, and reported as sent.
        return true;
    }

    void AddFile(const std::string& Name, const std::string& Contents) {
        // Adds no directories; tests that open for writing or walk the tree must add the parent to
        // Directories themselves.
        Files[Name] = std::make_shared<std::string>(Contents);
    }
    std::string Contents(const std::string& Name) const {
        auto Found = Files.find(Name);
        return Found == Files.end() ? "<missing>" : *Found->second;
    }

    static std::string Key(const TCHAR* Name) { return ToUtf8ForTest(Name); }
    static std::string Parent(const std::string& Name) {
        const size_t Slash = Name.rfind('/');
        // A name without a slash has the empty string as its parent.
        return Slash == std::string::npos ? std::string() : Name.substr(0, Slash);
    }

    // Each name maps to the bytes its open handles share.
    std::map<std::string, std::shared_ptr<std::string>> Files;
    std::set<std::string> Directories;
    // ReadOnly names refuse DeleteFile, OpenWrite and moves onto them; SetReadOnly changes it only
    // for existing files.
    std::set<std::string> ReadOnly;
    // Names placed here make CreateDirectory fail, and RefuseWrites names make OpenWrite fail.
    std::set<std::string> RefuseDirectories;
    std::set<std::string> RefuseWrites;
    std::vector<std::string> Calls;
    // One log shared by every handle this layer opens.
    std::shared_ptr<FHandleLog> Log = std::make_shared<FHandleLog>();
};

// Collects the entries of a walk as "path" or "path/" for directories; stops after StopAfter
// entries when that is not negative.
class FCollectingVisitor : public FDirectoryVisitor {
public:
    explicit FCollectingVisitor(int32 InStopAfter = -1) : StopAfter(InStopAfter) {}
    virtual bool Visit(const TCHAR* Name, bool bIsDirectory) override {
        Entries.push_back(ToUtf8ForTest(Name) + (bIsDirectory ? "/" : ""));
        // With StopAfter 2, the first visit returns true (1 < 2) and the second false (2 < 2
        // fails), so the walk ends after two entries.
        return StopAfter < 0 || int32(Entries.size()) < StopAfter;
    }
    std::vector<std::string> Entries;
    int32 StopAfter;
};
