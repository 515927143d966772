/*
 * Keeps input method contexts and their window associations behind one mutex and turns SDL's
 * composition events into WM_IME_* messages. Contexts are heap objects whose pointers serve as the
 * HIMC handles, and every handle is checked against GImmContexts before use, so a destroyed or
 * unknown handle just fails. SDL events reach a context through TranslateComposition and
 * TranslateCommittedText, which store the text and post messages. The application then reads that
 * text back with ImmGetCompositionStringW, and it can end or cancel a running composition itself
 * through ImmNotifyIME.
 */
#include "Win32Imm.h"

#include "Win32ImmState.h"
#include "Win32InputState.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace Win32StandIn {
namespace {

// The one keyboard layout: English (United States) with the SDL input method behind it.
const HKL GStandInLayout = reinterpret_cast<HKL>(std::uintptr_t(0x04090409u));
const char16_t GStandInImeFile[] = u"sdlime.ime";

// One input context: the text being composed, the last committed result (kept until the next
// commit), the cursor within the composition, and the candidate and composition window positions,
// which are stored but not read here.
struct FImmContext {
    std::u16string Composition;
    std::u16string Result;
    LONG Cursor = 0;
    bool bComposing = false;
    CANDIDATEFORM Candidate{};
    COMPOSITIONFORM CompositionForm{};
};

std::mutex GImmMutex;
std::set<FImmContext*> GImmContexts;
// Each window has at most one context, but one context may serve several windows.
std::map<HWND, HIMC> GImmAssociations;

// Turns a handle into its context only while the context is still registered; callers hold
// GImmMutex.
FImmContext* ImmContextOf(HIMC Handle) {
    FImmContext* Context = static_cast<FImmContext*>(Handle);
    return GImmContexts.count(Context) ? Context : nullptr;
}

} // namespace

bool TranslateComposition(HWND Window, const std::u16string& Text, LONG Cursor) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    const auto Found = GImmAssociations.find(Window);
    FImmContext* Context = Found != GImmAssociations.end() ? ImmContextOf(Found->second) : nullptr;
    if (!Context) return false;
    // Empty text with no composition running posts nothing.
    if (Text.empty()) {
        if (!Context->bComposing) return true;
        // The input method dropped the composition.
        Context->bComposing = false;
        Context->Composition.clear();
        Context->Cursor = 0;
        PostApplicationMessage(Window, WM_IME_COMPOSITION, 0, 0);
        PostApplicationMessage(Window, WM_IME_ENDCOMPOSITION, 0, 0);
        return true;
    }
    // The first non-empty text starts the composition, so WM_IME_STARTCOMPOSITION comes before its
    // first WM_IME_COMPOSITION.
    if (!Context->bComposing) {
        Context->bComposing = true;
        PostApplicationMessage(Window, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    Context->Composition = Text;
    Context->Cursor = Cursor;
    PostApplicationMessage(Window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
    return true;
}

bool TranslateCommittedText(HWND Window, const std::u16string& Text) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    const auto Found = GImmAssociations.find(Window);
    FImmContext* Context = Found != GImmAssociations.end() ? ImmContextOf(Found->second) : nullptr;
    // With no composition running this returns false, and the caller posts the text as typed
    // characters.
    if (!Context || !Context->bComposing) return false;
    Context->bComposing = false;
    Context->Composition.clear();
    // Result keeps the text for ImmGetCompositionStringW(GCS_RESULTSTR), so it is still there
    // after the message is handled.
    Context->Result = Text;
    PostApplicationMessage(Window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    PostApplicationMessage(Window, WM_IME_ENDCOMPOSITION, 0, 0);
    return true;
}

} // namespace Win32StandIn

using namespace Win32StandIn;

HKL GetKeyboardLayout(DWORD) { return GStandInLayout; }

HIMC ImmCreateContext() {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    FImmContext* Context = new FImmContext();
    GImmContexts.insert(Context);
    return Context;
}

BOOL ImmDestroyContext(HIMC Handle) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    FImmContext* Context = ImmContextOf(Handle);
    if (!Context) return FALSE;
    // Removes every association to the context first, so ImmGetContext never returns a deleted
    // handle.
    for (auto It = GImmAssociations.begin(); It != GImmAssociations.end();) {
        It = It->second == Handle ? GImmAssociations.erase(It) : std::next(It);
    }
    GImmContexts.erase(Context);
    delete Context;
    return TRUE;
}

DWORD ImmGetProperty(HKL Layout, DWORD Index) {
    if (Layout != GStandInLayout || Index != IGP_PROPERTY) return 0;
    // The composition is drawn by whoever shows the text: the caret-following kind.
    return IME_PROP_AT_CARET | IME_PROP_UNICODE;
}

UINT ImmGetIMEFileNameW(HKL Layout, LPWSTR Buffer, UINT BufferLength) {
    if (Layout != GStandInLayout) return 0;
    // Characters, not counting the terminator. With BufferLength 4, 3 characters plus the
    // terminator are copied and 3 is returned; a null buffer or zero length returns the full
    // length.
    const UINT Length = UINT(sizeof(GStandInImeFile) / sizeof(char16_t) - 1);
    if (Buffer && BufferLength > 0) {
        const UINT Copied = Length < BufferLength - 1 ? Length : BufferLength - 1;
        std::memcpy(Buffer, GStandInImeFile, Copied * sizeof(char16_t));
        Buffer[Copied] = 0;
        return Copied;
    }
    return Length;
}

HIMC ImmAssociateContext(HWND Window, HIMC Context) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    HIMC Previous = nullptr;
    const auto Found = GImmAssociations.find(Window);
    if (Found != GImmAssociations.end()) Previous = Found->second;
    // A null or unknown context removes the window's association; either way the previous handle
    // is returned.
    if (Context && ImmContextOf(Context)) {
        GImmAssociations[Window] = Context;
    } else {
        GImmAssociations.erase(Window);
    }
    return Previous;
}

HIMC ImmGetContext(HWND Window) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    const auto Found = GImmAssociations.find(Window);
    return Found != GImmAssociations.end() ? Found->second : nullptr;
}

// ImmGetContext keeps no count, so release only checks that a handle was given.
BOOL ImmReleaseContext(HWND, HIMC Context) { return Context ? TRUE : FALSE; }

BOOL ImmNotifyIME(HIMC Handle, DWORD Action, DWORD Index, DWORD) {
    HWND Window = nullptr;
    LPARAM Flags = 0;
    {
        // The lock is released before SendMessageW, because the window procedure may call back
        // into functions here that take the same non-recursive mutex.
        std::lock_guard<std::mutex> Lock(GImmMutex);
        FImmContext* Context = ImmContextOf(Handle);
        // Only NI_COMPOSITIONSTR is handled; with no composition running it succeeds without
        // sending messages.
        if (!Context || Action != NI_COMPOSITIONSTR) return FALSE;
        if (!Context->bComposing) return TRUE;
        for (const auto& Association : GImmAssociations) {
            // Picks the last window, in the map's order, that is associated with the context.
            if (Association.second == Handle) Window = Association.first;
        }
        Context->bComposing = false;
        // CPS_COMPLETE turns the composition into the result (GCS_RESULTSTR); any other index
        // cancels it, and WM_IME_COMPOSITION is then sent with no flags.
        if (Index == CPS_COMPLETE) {
            Context->Result = Context->Composition;
            Flags = GCS_RESULTSTR;
        }
        Context->Composition.clear();
    }
    // The window hears of it before the call returns, as the caller still expects the
    // composition's context to be current.
    if (Window) {
        SendMessageW(Window, WM_IME_COMPOSITION, 0, Flags);
        SendMessageW(Window, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    return TRUE;
}

LONG ImmGetCompositionStringW(HIMC Handle, DWORD Index, LPVOID Buffer, DWORD Bytes) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    FImmContext* Context = ImmContextOf(Handle);
    if (!Context) return -1;
    // GCS_CURSORPOS returns the cursor itself, not a size.
    if (Index == GCS_CURSORPOS) return Context->Cursor;
    const std::u16string* Text = Index == GCS_COMPSTR ? &Context->Composition
                                 : Index == GCS_RESULTSTR ? &Context->Result
                                                          : nullptr;
    if (!Text) return -1;
    // Sizes are in bytes, so "abc" is 6. Bytes 0 asks for the size; a smaller nonzero Bytes copies
    // only that many bytes, for example 4 of 6, and returns 4.
    const DWORD Size = DWORD(Text->size() * sizeof(char16_t));
    if (Bytes == 0) return LONG(Size);
    if (!Buffer) return -1;
    const DWORD Copied = Size < Bytes ? Size : Bytes;
    std::memcpy(Buffer, Text->data(), Copied);
    return LONG(Copied);
}

// Stores a copy of Form; nothing here reads it back.
BOOL ImmSetCandidateWindow(HIMC Handle, CANDIDATEFORM* Form) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    FImmContext* Context = ImmContextOf(Handle);
    if (!Context || !Form) return FALSE;
    Context->Candidate = *Form;
    return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC Handle, COMPOSITIONFORM* Form) {
    std::lock_guard<std::mutex> Lock(GImmMutex);
    FImmContext* Context = ImmContextOf(Handle);
    if (!Context || !Form) return FALSE;
    Context->CompositionForm = *Form;
    return TRUE;
}

DWORD GetVersion() { return 0x0106u; }
