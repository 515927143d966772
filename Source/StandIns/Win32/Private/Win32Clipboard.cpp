// Global memory blocks and the clipboard: kept in this process, and shared through SDL's
// clipboard when there is a display.
#include "Win32Clipboard.h"

#include "Win32ErrorMapping.h"
#include "Win32Text.h"
#include "Win32Threads.h"
#include "Win32WindowTable.h"

#include <SDL.h>

#include <cstring>
#include <string>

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

// ---- The display's clipboard ----
// Text set here is also put on the display's clipboard as UTF-8, so other programs see it; a
// text another program put there since this process last wrote or read it replaces everything
// held here, as CF_UNICODETEXT. What was set here while the display's clipboard could not be
// reached (another thread reads SDL's events) stays here until then.
std::string GDisplayTextSeen;
bool GDisplayTextKnown = false;

bool UseDisplayClipboard() { return HasDisplay() && MayCallSdlVideo() && EnsureSdlVideo(); }

// The block's text up to its terminator (or its end) as UTF-8. CF_TEXT bytes above 0x7F are
// read as Latin-1.
std::string BlockTextAsUtf8(UINT Format, const FGlobalBlock* Block) {
    if (Format == CF_UNICODETEXT) {
        const WCHAR* Text = reinterpret_cast<const WCHAR*>(Block + 1);
        const std::size_t Capacity = Block->Size / sizeof(WCHAR);
        std::size_t Length = 0;
        while (Length < Capacity && Text[Length]) ++Length;
        return Utf8FromWide(Text, Length);
    }
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(Block + 1);
    std::u16string Wide;
    for (std::size_t Index = 0; Index < Block->Size && Bytes[Index]; ++Index) Wide += char16_t(Bytes[Index]);
    return Utf8FromWide(Wide.data(), Wide.size());
}

// Under GClipboardMutex.
void PublishToDisplay(UINT Format, HGLOBAL Memory) {
    if (Format != CF_UNICODETEXT && Format != CF_TEXT) return;
    const FGlobalBlock* Block = ToBlock(Memory);
    if (!Block || !UseDisplayClipboard()) return;
    const std::string Text = BlockTextAsUtf8(Format, Block);
    if (SDL_SetClipboardText(Text.c_str()) == 0) {
        GDisplayTextSeen = Text;
        GDisplayTextKnown = true;
    }
}

// Under GClipboardMutex.
void AdoptDisplayText() {
    if (!UseDisplayClipboard()) return;
    char* Text = SDL_GetClipboardText();
    if (!Text) return;
    const std::string Current(Text);
    SDL_free(Text);
    const bool bChanged = GDisplayTextKnown ? Current != GDisplayTextSeen : !Current.empty();
    GDisplayTextSeen = Current;
    GDisplayTextKnown = true;
    if (!bChanged) return;
    const std::u16string Wide = WideFromUtf8(Current);
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, (Wide.size() + 1) * sizeof(WCHAR));
    if (!Memory) return;
    std::memcpy(static_cast<FGlobalBlock*>(Memory) + 1, Wide.c_str(), (Wide.size() + 1) * sizeof(WCHAR));
    for (auto& [Format, Held] : ClipboardData()) GlobalFree(Held);
    ClipboardData().clear();
    ClipboardData()[CF_UNICODETEXT] = Memory;
}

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
    PublishToDisplay(Format, Memory);
    return Memory;
}

HANDLE GetClipboardData(UINT Format) {
    std::lock_guard<std::mutex> Lock(GClipboardMutex);
    if (!CallerHasClipboard()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    AdoptDisplayText();
    auto It = ClipboardData().find(Format);
    if (It == ClipboardData().end()) {
        SetLastError(ERROR_NO_DATA);
        return nullptr;
    }
    return It->second;
}
