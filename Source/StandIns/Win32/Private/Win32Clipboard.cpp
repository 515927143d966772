// Global memory blocks and the in-process clipboard.
#include "Win32Clipboard.h"

#include "Win32ErrorMapping.h"
#include "Win32Threads.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>

namespace Win32StandIn {
namespace {

constexpr std::uint32_t GGlobalBlockMagic = 0x474D454Du;

// The header before a block's bytes; the handle points at the header.
struct alignas(16) FGlobalBlock {
    std::uint32_t Magic;
    std::uint32_t LockCount;
    SIZE_T Size;
};

// Every block handed out and not yet freed: a stale or foreign handle is looked up here instead
// of being read, so it is refused without touching freed memory.
std::mutex GGlobalBlocksMutex;
std::unordered_set<const void*>& LiveGlobalBlocks() {
    static auto* Blocks = new std::unordered_set<const void*>();
    return *Blocks;
}

FGlobalBlock* ToBlock(HGLOBAL Memory) {
    if (!Memory) return nullptr;
    {
        std::lock_guard<std::mutex> Lock(GGlobalBlocksMutex);
        if (!LiveGlobalBlocks().count(Memory)) return nullptr;
    }
    FGlobalBlock* Block = static_cast<FGlobalBlock*>(Memory);
    return Block->Magic == GGlobalBlockMagic ? Block : nullptr;
}

std::mutex GClipboardMutex;
DWORD GClipboardOwnerThread = 0;
std::map<UINT, HGLOBAL>& ClipboardData() {
    static auto* Data = new std::map<UINT, HGLOBAL>();
    return *Data;
}

bool CallerHasClipboard() { return GClipboardOwnerThread != 0 && GClipboardOwnerThread == GetCurrentThreadId(); }

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes) {
    if ((Flags & ~GMEM_MOVEABLE) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* Memory = std::calloc(1, sizeof(FGlobalBlock) + Bytes);
    if (!Memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    FGlobalBlock* Block = new (Memory) FGlobalBlock{GGlobalBlockMagic, 0, Bytes};
    std::lock_guard<std::mutex> Lock(GGlobalBlocksMutex);
    LiveGlobalBlocks().insert(Block);
    return Block;
}

SIZE_T GlobalSize(HGLOBAL Memory) {
    FGlobalBlock* Block = ToBlock(Memory);
    if (!Block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return Block->Size;
}

LPVOID GlobalLock(HGLOBAL Memory) {
    FGlobalBlock* Block = ToBlock(Memory);
    if (!Block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++Block->LockCount;
    return Block + 1;
}

BOOL GlobalUnlock(HGLOBAL Memory) {
    FGlobalBlock* Block = ToBlock(Memory);
    if (!Block || Block->LockCount == 0) {
        SetLastError(Block ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--Block->LockCount == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL Memory) {
    FGlobalBlock* Block = ToBlock(Memory);
    if (!Block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return Memory;
    }
    {
        std::lock_guard<std::mutex> Lock(GGlobalBlocksMutex);
        LiveGlobalBlocks().erase(Block);
    }
    Block->Magic = 0;
    std::free(Block);
    return nullptr;
}

BOOL OpenClipboard(HWND) {
    std::lock_guard<std::mutex> Lock(GClipboardMutex);
    if (GClipboardOwnerThread != 0 && GClipboardOwnerThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    GClipboardOwnerThread = GetCurrentThreadId();
    return TRUE;
}

BOOL CloseClipboard() {
    std::lock_guard<std::mutex> Lock(GClipboardMutex);
    if (!CallerHasClipboard()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    GClipboardOwnerThread = 0;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard<std::mutex> Lock(GClipboardMutex);
    if (!CallerHasClipboard()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    for (auto& [Format, Memory] : ClipboardData()) GlobalFree(Memory);
    ClipboardData().clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT Format, HANDLE Memory) {
    std::lock_guard<std::mutex> Lock(GClipboardMutex);
    if (!CallerHasClipboard()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!ToBlock(Memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGLOBAL& Slot = ClipboardData()[Format];
    if (Slot && Slot != Memory) GlobalFree(Slot);
    Slot = Memory;
    return Memory;
}

HANDLE GetClipboardData(UINT Format) {
    std::lock_guard<std::mutex> Lock(GClipboardMutex);
    if (!CallerHasClipboard()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto It = ClipboardData().find(Format);
    if (It == ClipboardData().end()) {
        SetLastError(ERROR_NO_DATA);
        return nullptr;
    }
    return It->second;
}
