/*
 * Turns SDL drop events into OLE drag-and-drop calls on a window's registered IDropTarget.
 * TranslateDrop gathers files and texts per SDL window id between SDL_DROPBEGIN and
 * SDL_DROPCOMPLETE in a function-static map, then hands them to DropFiles and DropText. Those wrap
 * the data in a reference-counted FDesktopDataObject and run DragEnter, then Drop or DragLeave.
 * The data object renders each requested format into a new global block, which the receiver frees
 * with ReleaseStgMedium. The file also converts ANSI text to wide text, treating the ANSI code
 * page as 1252.
 */
#include "Win32DragDrop.h"

#include "Win32Clipboard.h"
#include "Win32Error.h"
#include "Win32InputState.h"
#include "Win32Ole.h"
#include "Win32Text.h"
#include "Win32WindowTable.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Win32StandIn {
namespace {

// Copies Bytes into a new global block; null when memory runs out.
HGLOBAL DragDropBlockOf(const void* Bytes, std::size_t Size) {
    // A moveable block has no fixed address, so it is locked only for the copy and unlocked again
    // before the receiver gets it.
    const HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, Size);
    if (!Block) return nullptr;
    void* Address = GlobalLock(Block);
    std::memcpy(Address, Bytes, Size);
    GlobalUnlock(Block);
    return Block;
}

// The data of one desktop drop: either a list of files (CF_HDROP, wide names) or a text
// (CF_UNICODETEXT, and CF_TEXT when every character is ASCII, as the desktop offers both).
class FDesktopDataObject final : public IDataObject {
public:
    // Files is read only when bIsText is false, and Text only when it is true.
    std::vector<std::u16string> Files;
    std::u16string Text;
    bool bIsText = false;

    HRESULT QueryInterface(REFIID Id, void** Object) override {
        if (!Object) return E_POINTER;
        if (Id == IID_IUnknown || Id == IID_IDataObject) {
            AddRef();
            *Object = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1 for the creator, and the object deletes itself when the count reaches
    // zero.
    ULONG AddRef() override { return ++References; }
    ULONG Release() override {
        const ULONG Left = --References;
        if (Left == 0) delete this;
        return Left;
    }

    HRESULT QueryGetData(FORMATETC* Format) override {
        if (!Format) return E_INVALIDARG;
        if (Format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (!(Format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (bIsText && Format->cfFormat == CF_UNICODETEXT) return S_OK;
        // CF_TEXT is offered only for all-ASCII text, so narrowing each unit to a char in GetData
        // loses nothing.
        if (bIsText && Format->cfFormat == CF_TEXT && IsAscii()) return S_OK;
        if (!bIsText && Format->cfFormat == CF_HDROP) return S_OK;
        return DV_E_FORMATETC;
    }

    HRESULT GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
        if (!Medium) return E_INVALIDARG;
        const HRESULT Query = QueryGetData(Format);
        if (Query != S_OK) return Query;
        std::vector<char> Bytes;
        if (Format->cfFormat == CF_UNICODETEXT) {
            // The extra zeroed unit is the terminator, so "hi" takes 6 bytes.
            Bytes.resize((Text.size() + 1) * sizeof(char16_t), 0);
            std::memcpy(Bytes.data(), Text.data(), Text.size() * sizeof(char16_t));
        } else if (Format->cfFormat == CF_TEXT) {
            for (char16_t Unit : Text) Bytes.push_back(char(Unit));
            Bytes.push_back(0);
        } else {
            // The layout is a DROPFILES header, then each wide name with its own terminator, then
            // one more wide null. For the files "a" and "bc" this gives the header plus 4 + 6 + 2
            // bytes, and pFiles holds the header size as the offset of the first name.
            DROPFILES Header{};
            Header.pFiles = sizeof(DROPFILES);
            Header.fWide = TRUE;
            Bytes.resize(sizeof(DROPFILES));
            std::memcpy(Bytes.data(), &Header, sizeof(Header));
            for (const std::u16string& File : Files) {
                const char* Start = reinterpret_cast<const char*>(File.c_str());
                Bytes.insert(Bytes.end(), Start, Start + (File.size() + 1) * sizeof(char16_t));
            }
            Bytes.push_back(0);
            Bytes.push_back(0);
        }
        const HGLOBAL Block = DragDropBlockOf(Bytes.data(), Bytes.size());
        if (!Block) return E_OUTOFMEMORY;
        Medium->tymed = TYMED_HGLOBAL;
        Medium->hGlobal = Block;
        // With no release object, the receiver owns the block and ReleaseStgMedium frees it with
        // GlobalFree.
        Medium->pUnkForRelease = nullptr;
        return S_OK;
    }

private:
    std::atomic<ULONG> References{1};
    bool IsAscii() const {
        for (char16_t Unit : Text) {
            if (Unit >= 0x80) return false;
        }
        return true;
    }
};

// Drops begun and not yet complete, by SDL window id.
struct FPendingDrop {
    std::vector<std::u16string> Files;
    std::vector<std::u16string> Texts;
};
std::map<std::uint32_t, FPendingDrop>& PendingDrops() {
    static std::map<std::uint32_t, FPendingDrop> Drops;
    return Drops;
}

// Offers the data to the window's drop target: enter, then drop when the target accepts a
// copy, else leave.
void DeliverDesktopDrop(HWND Window, FDesktopDataObject* Data) {
    IDropTarget* Target = nullptr;
    {
        // The lock is held only to read the record and take a reference on the target, so the
        // target's callbacks run unlocked.
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (Record && Record->DropTarget) {
            Target = static_cast<IDropTarget*>(Record->DropTarget);
            Target->AddRef();
        }
    }
    if (Target) {
        const POINT Cursor = CurrentCursorPosition();
        const POINTL Point{Cursor.x, Cursor.y};
        // All three effects are offered, and any effect other than none left by DragEnter counts
        // as acceptance.
        DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        Target->DragEnter(Data, 0, Point, &Effect);
        if (Effect != DROPEFFECT_NONE) {
            // DragEnter overwrote Effect, so the full set is offered again for Drop.
            Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
            Target->Drop(Data, 0, Point, &Effect);
        } else {
            Target->DragLeave();
        }
        Target->Release();
    }
    // This drops the creator's reference; the object lives on only if the target kept one.
    Data->Release();
}

void DropFiles(HWND Window, std::vector<std::u16string> Files) {
    // An empty file list produces no drop, while DropText delivers even an empty text.
    if (Files.empty()) return;
    FDesktopDataObject* Data = new FDesktopDataObject();
    Data->Files = std::move(Files);
    DeliverDesktopDrop(Window, Data);
}

void DropText(HWND Window, std::u16string Text) {
    FDesktopDataObject* Data = new FDesktopDataObject();
    Data->Text = std::move(Text);
    Data->bIsText = true;
    DeliverDesktopDrop(Window, Data);
}

} // namespace

void TranslateDrop(const SDL_DropEvent& Event) {
    // Event.file is freed on the next line, so the code uses only this copy afterwards.
    const std::u16string Item = Event.file ? WideFromUtf8(Event.file) : std::u16string();
    if (Event.file) SDL_free(Event.file);
    // A null window means that items arriving outside a batch, and a completed batch, are
    // discarded.
    HWND Window = WindowFromSdlId(Event.windowID);
    std::map<std::uint32_t, FPendingDrop>& Drops = PendingDrops();
    const auto Pending = Drops.find(Event.windowID);
    switch (Event.type) {
        // A second begin for the same window replaces any batch that has not completed.
        case SDL_DROPBEGIN: Drops[Event.windowID] = FPendingDrop(); break;
        case SDL_DROPFILE:
            if (Pending != Drops.end()) {
                Pending->second.Files.push_back(Item);
            } else if (Window) {
                // Outside a batch, each file is delivered as its own single-file drop.
                DropFiles(Window, {Item});
            }
            break;
        case SDL_DROPTEXT:
            if (Pending != Drops.end()) {
                Pending->second.Texts.push_back(Item);
            } else if (Window) {
                DropText(Window, Item);
            }
            break;
        case SDL_DROPCOMPLETE:
            if (Pending != Drops.end()) {
                // The batch is moved out before the entry is erased, which invalidates Pending.
                // All files go in one drop, then each text goes in its own drop.
                FPendingDrop Drop = std::move(Pending->second);
                Drops.erase(Pending);
                if (Window) {
                    DropFiles(Window, std::move(Drop.Files));
                    for (std::u16string& Text : Drop.Texts) DropText(Window, std::move(Text));
                }
            }
            break;
        default: break;
    }
}

} // namespace Win32StandIn

using namespace Win32StandIn;

void ReleaseStgMedium(STGMEDIUM* Medium) {
    if (!Medium) return;
    // A medium with a release object is released through that object, and its block is not freed
    // here.
    if (Medium->pUnkForRelease) {
        Medium->pUnkForRelease->Release();
    } else if (Medium->tymed == TYMED_HGLOBAL && Medium->hGlobal) {
        GlobalFree(Medium->hGlobal);
    }
    Medium->hGlobal = nullptr;
    Medium->pUnkForRelease = nullptr;
}

// Only CP_ACP is accepted, and the flags argument is ignored.
int MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR Text, int Count, LPWSTR Wide, int WideCount) {
    // Code page 1252 where it differs from Latin-1 (0x80 to 0x9F); 0 marks an unassigned byte.
    static const char16_t HighControls[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (CodePage != CP_ACP || !Text || WideCount < 0 || (WideCount > 0 && !Wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative Count measures up to and including the terminator, so "ab" gives 3.
    const std::size_t Length = Count < 0 ? std::strlen(Text) + 1 : std::size_t(Count);
    // A zero WideCount asks only for the needed size, and nothing is written.
    if (WideCount == 0) return int(Length);
    if (Length > std::size_t(WideCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (std::size_t Index = 0; Index < Length; ++Index) {
        const unsigned char Byte = static_cast<unsigned char>(Text[Index]);
        char16_t Unit = Byte;
        // Bytes outside 0x80 to 0x9F keep their value, so 0xE9 becomes U+00E9. Byte 0x81, whose
        // entry is 0, becomes '?'.
        if (Byte >= 0x80 && Byte < 0xA0) Unit = HighControls[Byte - 0x80] ? HighControls[Byte - 0x80] : u'?';
        Wide[Index] = Unit;
    }
    return int(Length);
}
