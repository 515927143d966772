// Named mutexes between processes: each name is a lock file in the user's runtime folder (or
// the temporary folder), held with an exclusive non-blocking flock. The kernel drops the lock
// when the holder closes it or dies, so a crashed instance never leaves a stale owner behind.
#include "Win32Objects.h"
#include "Win32Error.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace Win32StandIn {

namespace {

struct FNamedMutexObject final : FStandInObject {
    explicit FNamedMutexObject(int InFd) : FStandInObject(EObjectKind::Mutex), Fd(InFd) {}
    ~FNamedMutexObject() override { Release(); }
    DWORD Wait(DWORD) override { return Fd >= 0 ? WAIT_OBJECT_0 : WAIT_FAILED; }
    void Close() override { delete this; }
    void Release() {
        if (Fd >= 0) {
            flock(Fd, LOCK_UN);
            close(Fd);
            Fd = -1;
        }
    }
    int Fd;
};

std::string MutexLockPath(LPCWSTR Name) {
    const char* Folder = std::getenv("XDG_RUNTIME_DIR");
    if (!Folder || !*Folder) Folder = std::getenv("TMPDIR");
    if (!Folder || !*Folder) Folder = "/tmp";
    std::string Path = std::string(Folder) + "/fw-mutex-" + std::to_string(getuid()) + "-";
    // Names may hold any character; only letters and digits go into the file name as they are.
    static const char Hex[] = "0123456789abcdef";
    for (const char16_t* C = Name; *C; ++C) {
        const char16_t Ch = *C;
        if ((Ch >= u'a' && Ch <= u'z') || (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'0' && Ch <= u'9')) {
            Path += char(Ch);
        } else {
            Path += '_';
            for (int Shift = 12; Shift >= 0; Shift -= 4) Path += Hex[(Ch >> Shift) & 0xF];
        }
    }
    return Path + ".lock";
}

} // namespace

} // namespace Win32StandIn

using namespace Win32StandIn;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR Name) {
    if (!Name || !*Name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string Path = MutexLockPath(Name);
    const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (Fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        // Another holder has it: the handle is still a valid one, as on Windows.
        close(Fd);
        SetLastError(ERROR_ALREADY_EXISTS);
        return new FNamedMutexObject(-1);
    }
    SetLastError(ERROR_SUCCESS);
    return new FNamedMutexObject(Fd);
}

BOOL ReleaseMutex(HANDLE Mutex) {
    FStandInObject* Object = ToObject(Mutex);
    if (!Object || Object->Magic != EObjectKind::Mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FNamedMutexObject* Named = static_cast<FNamedMutexObject*>(Object);
    if (Named->Fd < 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    Named->Release();
    return TRUE;
}
