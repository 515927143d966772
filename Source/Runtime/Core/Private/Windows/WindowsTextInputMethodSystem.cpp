/*
 * Connects text input contexts to the Windows text services framework (TSF) and to the older input
 * method manager (IMM). Initialize sets up the TSF thread manager, an activation sink and an empty
 * "disabled" document manager, then picks CurrentAPI; the sink later calls
 * OnIMEActivationStateChanged to switch it. Each registered context gets an FTextStoreACP with its
 * own document manager and TSF context, plus a change notifier that forwards widget edits to the
 * store's advise sink. Activating a context points its window at that document manager and at the
 * shared IMM context; deactivating commits any composition and points known windows back at the
 * disabled manager. Under IMM, ProcessMessage turns composition messages into edits on the active
 * context, tracking the composition's start and length in its FInternalContext.
 */
#include "Windows/WindowsTextInputMethodSystem.h"

#include "GenericPlatform/GenericWindow.h"
#include "TextStoreACP.h"

// ---- Activation sink ----

HRESULT FTSFActivationSink::QueryInterface(REFIID Id, void** Object) {
    // IUnknown is answered with the profile-activation interface. Both interfaces resolve to this
    // same object.
    if (!Object) return E_POINTER;
    if (Id == IID_IUnknown || Id == IID_ITfInputProcessorProfileActivationSink) {
        *Object = static_cast<ITfInputProcessorProfileActivationSink*>(this);
    } else if (Id == IID_ITfActiveLanguageProfileNotifySink) {
        *Object = static_cast<ITfActiveLanguageProfileNotifySink*>(this);
    } else {
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    // The reference is added only on success, so a failed query leaves the count unchanged.
    AddRef();
    return S_OK;
}

ULONG FTSFActivationSink::AddRef() { return ULONG(++ReferenceCount); }

ULONG FTSFActivationSink::Release() {
    // Deletes the sink when the count reaches zero. A caller must not touch the sink after the
    // Release that returns 0.
    const int32 Left = --ReferenceCount;
    if (Left == 0) delete this;
    return ULONG(Left);
}

// Sink used on newer systems. The active flag bit in Flags tells whether the newly reported
// profile is enabled.
HRESULT FTSFActivationSink::OnActivated(DWORD, LANGID, REFCLSID, REFGUID, REFGUID, HKL, DWORD Flags) {
    Owner.OnIMEActivationStateChanged((Flags & TF_IPSINK_FLAG_ACTIVE) != 0);
    return S_OK;
}

// Sink used on older systems, registered when the version check in Initialize fails.
HRESULT FTSFActivationSink::OnActivated(REFCLSID, REFGUID, BOOL Activated) {
    Owner.OnIMEActivationStateChanged(Activated == TRUE);
    return S_OK;
}

// ---- Change notifier ----

namespace WindowsTextInputMethodSystemLocal {

class FTextInputChangeNotifier : public ITextInputChangeNotifier {
public:
    // The notifier holds its own reference on the store, so the store outlives an
    // UnregisterContext or a failed registration while the notifier exists.
    explicit FTextInputChangeNotifier(FTextStoreACP* InStore) : Store(InStore) { Store->AddRef(); }
    virtual ~FTextInputChangeNotifier() { Store->Release(); }

    // Change types map as Created to TS_LC_CREATE, Destroyed to TS_LC_DESTROY, and anything else
    // to TS_LC_CHANGE. Nothing is sent while no sink is advised on the store.
    virtual void NotifyLayoutChanged(const ELayoutChangeType ChangeType) override {
        if (!Store->AdviseSinkObject) return;
        const int Code = ChangeType == ELayoutChangeType::Created     ? TS_LC_CREATE
                         : ChangeType == ELayoutChangeType::Destroyed ? TS_LC_DESTROY
                                                                      : TS_LC_CHANGE;
        Store->AdviseSinkObject->OnLayoutChange(Code, 0);
    }
    virtual void NotifySelectionChanged() override {
        if (Store->AdviseSinkObject) Store->AdviseSinkObject->OnSelectionChange();
    }
    virtual void NotifyTextChanged(const uint32 BeginIndex, const uint32 OldLength, const uint32 NewLength) override {
        if (!Store->AdviseSinkObject) return;
        // Start, old end and new end are derived from one edit. Replacing 3 characters at index 5
        // with 4 gives start 5, old end 8 and new end 9.
        const TS_TEXTCHANGE Change{LONG(BeginIndex), LONG(BeginIndex + OldLength), LONG(BeginIndex + NewLength)};
        Store->AdviseSinkObject->OnTextChange(0, &Change);
    }
    virtual void CancelComposition() override {
        // Terminates only when both the composition services and a live composition exist.
        // Otherwise the call does nothing.
        if (Store->TSFContextOwnerCompositionServices && Store->Composition) {
            Store->TSFContextOwnerCompositionServices->TerminateComposition(Store->Composition);
        }
    }

private:
    FTextStoreACP* Store;
};

HWND NativeHandleOf(const TSharedPtr<FGenericWindow>& Window) {
    // Gives a null handle when the window pointer is invalid, which leaves later IMM and TSF calls
    // with no window.
    return Window.IsValid() ? static_cast<HWND>(Window->GetOSWindowHandle()) : nullptr;
}

// A string read from the input context: size in bytes first, then the text.
FString ReadCompositionString(HIMC Context, DWORD Index) {
    // With no buffer, the first call returns the string's size in bytes, not in characters.
    const LONG Bytes = ImmGetCompositionStringW(Context, Index, nullptr, 0);
    if (Bytes <= 0) return FString();
    // Bytes become characters. With a 2-byte TCHAR, 10 bytes gives 5 characters, and a zeroed
    // buffer of 6 leaves room for the terminator.
    const int32 Characters = int32(Bytes / LONG(sizeof(TCHAR)));
    TArray<TCHAR> Text;
    Text.AddZeroed(Characters + 1);
    // The size passed excludes the terminator slot, so the string can never overwrite it.
    const LONG Read = ImmGetCompositionStringW(Context, Index, Text.GetData(), DWORD(Characters * sizeof(TCHAR)));
    if (Read <= 0) return FString();
    // Terminates at the length actually read, which can be shorter than the size first reported.
    Text[int32(Read / LONG(sizeof(TCHAR)))] = 0;
    return FString(Text.GetData());
}

} // namespace WindowsTextInputMethodSystemLocal

using namespace WindowsTextInputMethodSystemLocal;

// ---- Start and end ----

FWindowsTextInputMethodSystem::~FWindowsTextInputMethodSystem() {
    // Releases each context's store, then the profile managers and the disabled document manager.
    // The thread manager and the activation sink are left to Terminate.
    for (auto& Pair : ContextToInternalContextMap) {
        if (Pair.Value.TSFContext) Pair.Value.TSFContext->Release();
    }
    ContextToInternalContextMap.Empty();
    if (TSFDisabledDocumentManager) TSFDisabledDocumentManager->Release();
    if (TSFInputProcessorProfileManager) TSFInputProcessorProfileManager->Release();
    if (TSFInputProcessorProfiles) TSFInputProcessorProfiles->Release();
    TSFDisabledDocumentManager = nullptr;
    TSFInputProcessorProfileManager = nullptr;
    TSFInputProcessorProfiles = nullptr;
}

// Each pointer is checked before release, so this undoes any partial setup that Initialize reached
// before failing.
void FWindowsTextInputMethodSystem::ReleaseTSF() {
    if (TSFActivationSink) TSFActivationSink->Release();
    TSFActivationSink = nullptr;
    if (TSFDisabledDocumentManager) TSFDisabledDocumentManager->Release();
    TSFDisabledDocumentManager = nullptr;
    if (TSFThreadManager) {
        // The thread manager is deactivated before its release, which matches the activation done
        // in Initialize.
        TSFThreadManager->Deactivate();
        TSFThreadManager->Release();
    }
    TSFThreadManager = nullptr;
    if (TSFInputProcessorProfileManager) TSFInputProcessorProfileManager->Release();
    TSFInputProcessorProfileManager = nullptr;
    if (TSFInputProcessorProfiles) TSFInputProcessorProfiles->Release();
    TSFInputProcessorProfiles = nullptr;
}

bool FWindowsTextInputMethodSystem::Initialize() {
    CurrentAPI = EIMEAPI::Unknown;
    // The IMM context is created even when TSF setup later fails. Terminate destroys it.
    IMMContextId = ImmCreateContext();
    // These cached properties of the current keyboard layout decide WM_IME_SETCONTEXT handling.
    IMEProperties = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY);

    if (CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_ITfInputProcessorProfiles,
                         reinterpret_cast<void**>(&TSFInputProcessorProfiles)) != S_OK ||
        TSFInputProcessorProfiles->QueryInterface(IID_ITfInputProcessorProfileMgr,
                                                  reinterpret_cast<void**>(&TSFInputProcessorProfileManager)) != S_OK ||
        CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfThreadMgr,
                         reinterpret_cast<void**>(&TSFThreadManager)) != S_OK) {
        ReleaseTSF();
        return false;
    }
    if (TSFThreadManager->Activate(&TSFClientId) != S_OK) {
        // If activation failed, the manager is released and nulled here, so ReleaseTSF does not
        // call Deactivate on a manager that never activated.
        TSFThreadManager->Release();
        TSFThreadManager = nullptr;
        ReleaseTSF();
        return false;
    }
    ITfSource* Source = nullptr;
    if (TSFThreadManager->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&Source)) != S_OK) {
        ReleaseTSF();
        return false;
    }
    // The sink keeps a reference to this system as its owner and reports activation changes back
    // to it.
    TSFActivationSink = new FTSFActivationSink(*this);
    // The low byte of GetVersion is the major version. Above 5 the profile-activation sink is
    // advised, otherwise the language-profile sink. Terminate unadvises whichever cookie is not
    // DWORD(-1).
    const bool bNewerSystem = (GetVersion() & 0xFF) > 5;
    const HRESULT Advised =
        bNewerSystem ? Source->AdviseSink(IID_ITfInputProcessorProfileActivationSink,
                                          static_cast<ITfInputProcessorProfileActivationSink*>(TSFActivationSink),
                                          &TSFActivationSink->ProfileActivationSinkCookie)
                     : Source->AdviseSink(IID_ITfActiveLanguageProfileNotifySink,
                                          static_cast<ITfActiveLanguageProfileNotifySink*>(TSFActivationSink),
                                          &TSFActivationSink->LanguageProfileNotifySinkCookie);
    // Source is released as soon as AdviseSink has run, before its result is checked, so every
    // path after this point releases it exactly once.
    Source->Release();
    // The disabled document manager holds no context. Focusing it means text services edit nothing
    // until a context is activated.
    if (Advised != S_OK || TSFThreadManager->CreateDocumentMgr(&TSFDisabledDocumentManager) != S_OK ||
        TSFThreadManager->SetFocus(TSFDisabledDocumentManager) != S_OK) {
        ReleaseTSF();
        return false;
    }

    // TSF is chosen only when the active keyboard profile is an input processor with a layout
    // handle. IMM is chosen if the current layout has an IME file. Otherwise CurrentAPI stays
    // Unknown, and ProcessMessage passes every message to DefWindowProcW.
    if (IsActiveProfileAnInputProcessor(true)) {
        CurrentAPI = EIMEAPI::TSF;
    } else if (CurrentLayoutHasIME()) {
        CurrentAPI = EIMEAPI::IMM;
    }
    return true;
}

void FWindowsTextInputMethodSystem::Terminate() {
    if (TSFThreadManager) {
        ITfSource* Source = nullptr;
        if (TSFThreadManager->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&Source)) == S_OK && Source) {
            // Only cookies that differ from DWORD(-1) are unadvised.
            if (TSFActivationSink && TSFActivationSink->LanguageProfileNotifySinkCookie != DWORD(-1)) {
                Source->UnadviseSink(TSFActivationSink->LanguageProfileNotifySinkCookie);
            }
            if (TSFActivationSink && TSFActivationSink->ProfileActivationSinkCookie != DWORD(-1)) {
                Source->UnadviseSink(TSFActivationSink->ProfileActivationSinkCookie);
            }
        }
        if (TSFActivationSink) TSFActivationSink->Release();
        TSFActivationSink = nullptr;
        TSFThreadManager->Deactivate();
        TSFThreadManager->Release();
        TSFThreadManager = nullptr;
        // Source holds its own reference, so releasing it after the thread manager is released is
        // valid.
        if (Source) Source->Release();
    }
    if (IMMContextId) ImmDestroyContext(IMMContextId);
    IMMContextId = nullptr;
}

// Initialize passes true, so a layout handle is required. The activation callback passes false, so
// it does not require one.
bool FWindowsTextInputMethodSystem::IsActiveProfileAnInputProcessor(bool bRequireLayout) const {
    if (!TSFInputProcessorProfileManager) return false;
    TF_INPUTPROCESSORPROFILE Profile{};
    if (TSFInputProcessorProfileManager->GetActiveProfile(GUID_TFCAT_TIP_KEYBOARD, &Profile) != S_OK) return false;
    if (bRequireLayout && !Profile.hkl) return false;
    return Profile.dwProfileType == TF_PROFILETYPE_INPUTPROCESSOR;
}

bool FWindowsTextInputMethodSystem::CurrentLayoutHasIME() const {
    // A nonzero length for the IME file name means the current layout is backed by an IME.
    return ImmGetIMEFileNameW(GetKeyboardLayout(0), nullptr, 0) > 0;
}

// TSF is preferred over IMM. On IMM, the cached properties are re-read because the active layout
// may have changed.
void FWindowsTextInputMethodSystem::OnIMEActivationStateChanged(bool bIsEnabled) {
    if (!bIsEnabled) {
        CurrentAPI = EIMEAPI::Unknown;
    } else if (IsActiveProfileAnInputProcessor(false)) {
        CurrentAPI = EIMEAPI::TSF;
    } else if (CurrentLayoutHasIME()) {
        CurrentAPI = EIMEAPI::IMM;
        IMEProperties = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY);
    } else {
        CurrentAPI = EIMEAPI::Unknown;
    }
}

// ---- Windows and contexts ----

void FWindowsTextInputMethodSystem::RemoveDeadKnownWindows() {
    // Prunes expired weak pointers so KnownWindows does not grow as windows are destroyed.
    KnownWindows.RemoveAll([](const TWeakPtr<FGenericWindow>& Window) { return !Window.IsValid(); });
}

// Records the window. If a context is active and TSF has a focused document manager, focus is set
// again and the window gets the IMM context. Otherwise the window points at the disabled document
// manager, and it gets the IMM context only when a context is active; a null IMM context turns IMM
// off for that window.
void FWindowsTextInputMethodSystem::ApplyDefaults(const TSharedRef<FGenericWindow>& InWindow) {
    RemoveDeadKnownWindows();
    KnownWindows.Add(TWeakPtr<FGenericWindow>(InWindow));
    const HWND Handle = static_cast<HWND>(InWindow->GetOSWindowHandle());
    if (ActiveContext.IsValid() && TSFThreadManager) {
        ITfDocumentMgr* Focused = nullptr;
        TSFThreadManager->GetFocus(&Focused);
        if (Focused) {
            TSFThreadManager->SetFocus(Focused);
            Focused->Release();
            ImmAssociateContext(Handle, IMMContextId);
            return;
        }
    }
    if (TSFThreadManager) {
        ITfDocumentMgr* Previous = nullptr;
        TSFThreadManager->AssociateFocus(Handle, TSFDisabledDocumentManager, &Previous);
        if (Previous) Previous->Release();
    }
    ImmAssociateContext(Handle, ActiveContext.IsValid() ? IMMContextId : nullptr);
}

TSharedPtr<ITextInputChangeNotifier>
FWindowsTextInputMethodSystem::RegisterContext(const TSharedRef<ITextInputContext>& Context) {
    // Entries are keyed by the context object's address.
    FInternalContext* Existing = ContextToInternalContextMap.Find(&Context.Get());
    // Registering again replaces the store: the old one is taken off its document manager first,
    // as unregistering does, so its text-services context lets go of it.
    if (Existing && Existing->TSFContext) {
        if (Existing->TSFContext->TSFDocumentManager) Existing->TSFContext->TSFDocumentManager->Pop(TF_POPF_ALL);
        Existing->TSFContext->Release();
    }
    // Add overwrites any existing entry with a default FInternalContext, which resets the window
    // handle and the composition state.
    ContextToInternalContextMap.Add(&Context.Get(), FInternalContext());
    FInternalContext& Internal = *ContextToInternalContextMap.Find(&Context.Get());
    // RegisteredContexts keeps one strong reference per context, added only on first registration.
    if (!Existing) RegisteredContexts.Add(Context);

    // If any step below fails, the map entry stays with a null TSFContext. ActivateContext then
    // associates a null document manager for that context.
    FTextStoreACP* Store = new FTextStoreACP(Context);
    Internal.TSFContext = Store;
    auto Fail = [&]() -> TSharedPtr<ITextInputChangeNotifier> {
        Store->Release();
        Internal.TSFContext = nullptr;
        return nullptr;
    };
    // The steps run in order: create a document manager, create a context under the client id,
    // push it, then get the composition services. Any failure releases the store.
    if (!TSFThreadManager || TSFThreadManager->CreateDocumentMgr(&Store->TSFDocumentManager) != S_OK) return Fail();
    if (Store->TSFDocumentManager->CreateContext(TSFClientId, 0, static_cast<ITextStoreACP*>(Store), &Store->TSFContext, &Store->TSFEditCookie) !=
        S_OK) {
        return Fail();
    }
    if (Store->TSFDocumentManager->Push(Store->TSFContext) != S_OK) return Fail();
    if (Store->TSFContext->QueryInterface(IID_ITfContextOwnerCompositionServices,
                                          reinterpret_cast<void**>(&Store->TSFContextOwnerCompositionServices)) != S_OK) {
        // The context was already pushed, so it is popped before the store is released.
        Store->TSFDocumentManager->Pop(TF_POPF_ALL);
        return Fail();
    }
    // The notifier takes its own reference on the store, so both the map entry and the notifier
    // hold one.
    return MakeShared<FTextInputChangeNotifier>(Store);
}

void FWindowsTextInputMethodSystem::UnregisterContext(const TSharedRef<ITextInputContext>& Context) {
    FInternalContext* Internal = ContextToInternalContextMap.Find(&Context.Get());
    if (!Internal) return;
    if (Internal->TSFContext) {
        // All contexts are popped off the store's document manager before the map's reference is
        // dropped.
        if (Internal->TSFContext->TSFDocumentManager) Internal->TSFContext->TSFDocumentManager->Pop(TF_POPF_ALL);
        Internal->TSFContext->Release();
    }
    ContextToInternalContextMap.Remove(&Context.Get());
    // Contexts are matched by object address, the same key used by the map.
    RegisteredContexts.RemoveAll([&](const TSharedRef<ITextInputContext>& Held) { return &Held.Get() == &Context.Get(); });
}

void FWindowsTextInputMethodSystem::ActivateContext(const TSharedRef<ITextInputContext>& Context) {
    // ActiveContext is set before the lookup, so an unregistered context still becomes active but
    // gets no window association.
    ActiveContext = Context;
    FInternalContext* Internal = ContextToInternalContextMap.Find(&Context.Get());
    const HWND Handle = NativeHandleOf(Context->GetWindow());
    if (!Internal) return;
    // The window handle is saved for DeactivateContext and for placing the IMM windows.
    Internal->WindowHandle = Handle;
    Internal->IsComposing = false;
    Internal->IsDeactivating = false;
    ImmAssociateContext(Handle, IMMContextId);
    if (TSFThreadManager) {
        ITfDocumentMgr* Previous = nullptr;
        TSFThreadManager->AssociateFocus(Handle, Internal->TSFContext ? Internal->TSFContext->TSFDocumentManager : nullptr,
                                         &Previous);
        if (Previous) Previous->Release();
    }
}

void FWindowsTextInputMethodSystem::DeactivateContext(const TSharedRef<ITextInputContext>& Context) {
    FInternalContext* Internal = ContextToInternalContextMap.Find(&Context.Get());
    if (Internal) {
        const HIMC Input = ImmGetContext(Internal->WindowHandle);
        // IsDeactivating is set before the completion request, so the resulting WM_IME_COMPOSITION
        // restores the original selection instead of moving the caret.
        Internal->IsDeactivating = true;
        // The committed text arrives as WM_IME_COMPOSITION, still for this context.
        if (Input) ImmNotifyIME(Input, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        ImmReleaseContext(Internal->WindowHandle, Input);
    }
    RemoveDeadKnownWindows();
    // Every live known window is pointed back at the disabled document manager.
    for (const TWeakPtr<FGenericWindow>& Known : KnownWindows) {
        const TSharedPtr<FGenericWindow> Window = Known.Pin();
        if (!Window.IsValid()) continue;
        if (TSFThreadManager) {
            ITfDocumentMgr* Previous = nullptr;
            TSFThreadManager->AssociateFocus(static_cast<HWND>(Window->GetOSWindowHandle()), TSFDisabledDocumentManager,
                                             &Previous);
            if (Previous) Previous->Release();
        }
        // The IMM context is detached from the deactivated context's saved window, not from the
        // loop's window.
        if (Internal) ImmAssociateContext(Internal->WindowHandle, nullptr);
    }
    // The reset comes last, so the committed text delivered during completion still finds the
    // active context.
    ActiveContext.Reset();
}

bool FWindowsTextInputMethodSystem::IsActiveContext(const TSharedRef<ITextInputContext>& Context) const {
    // Identity comparison: true only for the same context object, not for an equal one.
    return ActiveContext.IsValid() && ActiveContext.Get() == &Context.Get();
}

// ---- Input Method Manager messages ----

FWindowsTextInputMethodSystem::FInternalContext* FWindowsTextInputMethodSystem::ActiveInternalContext() {
    // Null when no context is active or the active context was never registered.
    return ActiveContext.IsValid() ? ContextToInternalContextMap.Find(ActiveContext.Get()) : nullptr;
}

// The composition starts at the current selection's beginning with zero length. A selection at 7
// spanning 3 gives begin 7, and the selected text stays in place.
void FWindowsTextInputMethodSystem::BeginIMMComposition(FInternalContext& Internal) {
    Internal.IsComposing = true;
    Internal.IsDeactivating = false;
    ActiveContext->BeginComposition();
    uint32 Begin = 0, Length = 0;
    ECaretPosition::Type Caret = ECaretPosition::Ending;
    ActiveContext->GetSelectionRange(Begin, Length, Caret);
    Internal.CompositionBeginIndex = int32(Begin);
    Internal.CompositionLength = 0;
    ActiveContext->UpdateCompositionRange(Internal.CompositionBeginIndex, 0);
}

void FWindowsTextInputMethodSystem::EndIMMComposition(FInternalContext& Internal) {
    Internal.IsComposing = false;
    Internal.IsDeactivating = false;
    ActiveContext->EndComposition();
}

// Removes the composition text. With begin 4 and length 3, the caret moves to 4 and characters 4
// to 6 are deleted before the composition ends.
void FWindowsTextInputMethodSystem::CancelIMMComposition(FInternalContext& Internal) {
    const int32 OldLength = Internal.CompositionLength;
    Internal.CompositionLength = 0;
    ActiveContext->UpdateCompositionRange(Internal.CompositionBeginIndex, 0);
    ActiveContext->SetSelectionRange(uint32(Internal.CompositionBeginIndex), 0, ECaretPosition::Beginning);
    ActiveContext->SetTextInRange(uint32(Internal.CompositionBeginIndex), uint32(OldLength), FString());
    EndIMMComposition(Internal);
}

// The text bounds are shifted by the window's top-left corner. Text at (500,300) in a window at
// (100,50) with height 20 gives candidate point (400,250) and an exclusion range 250 to 270, so
// the list avoids the composed line. The composition window goes at (400,270).
void FWindowsTextInputMethodSystem::UpdateIMMWindowPositions(HIMC Context, FInternalContext& Internal) {
    if (!ActiveContext.IsValid()) return;
    FVector2D Position(0.0f, 0.0f), Size(0.0f, 0.0f);
    ActiveContext->GetTextBounds(uint32(Internal.CompositionBeginIndex), uint32(Internal.CompositionLength), Position,
                                 Size);
    RECT WindowRect{0, 0, 0, 0};
    GetWindowRect(Internal.WindowHandle, &WindowRect);
    const LONG X = LONG(Position.X) - WindowRect.left;
    const LONG Y = LONG(Position.Y) - WindowRect.top;
    const LONG Height = LONG(Size.Y);
    CANDIDATEFORM Candidate{};
    Candidate.dwIndex = 0;
    Candidate.dwStyle = CFS_EXCLUDE;
    Candidate.ptCurrentPos = POINT{X, Y};
    Candidate.rcArea = RECT{X, Y, X, Y + Height};
    ImmSetCandidateWindow(Context, &Candidate);
    COMPOSITIONFORM Composition{};
    Composition.dwStyle = CFS_POINT;
    Composition.ptCurrentPos = POINT{X, Y + Height};
    ImmSetCompositionWindow(Context, &Composition);
}

int32 FWindowsTextInputMethodSystem::ProcessMessage(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam) {
    // Unless IMM is the current API, every message goes straight to the default window procedure.
    if (CurrentAPI != EIMEAPI::IMM) return int32(DefWindowProcW(hwnd, msg, wParam, lParam));
    FInternalContext* Internal = ActiveInternalContext();
    switch (msg) {
        case WM_INPUTLANGCHANGEREQUEST:
        // lParam carries the keyboard layout handle that the cached properties are read from.
        case WM_INPUTLANGCHANGE: IMEProperties = ImmGetProperty(reinterpret_cast<HKL>(lParam), IGP_PROPERTY); break;
        case WM_IME_SETCONTEXT:
            // A caret-following input method leaves the composition to the widget.
            if (ActiveContext.IsValid() && wParam && (IMEProperties & IME_PROP_AT_CARET) &&
                !(IMEProperties & IME_PROP_SPECIAL_UI)) {
                // The modified lParam is what DefWindowProcW receives at the end, so the IME does
                // not draw its own composition window.
                lParam &= ~LPARAM(ISC_SHOWUICOMPOSITIONWINDOW);
            }
            break;
        case WM_IME_STARTCOMPOSITION:
            if (Internal) BeginIMMComposition(*Internal);
            break;
        case WM_IME_COMPOSITION: {
            if (!Internal) break;
            const HIMC Input = ImmGetContext(hwnd);
            UpdateIMMWindowPositions(Input, *Internal);
            // A zero lParam means the composition was cancelled, so its text is removed from the
            // widget.
            if (lParam == 0) CancelIMMComposition(*Internal);
            // The committed string replaces the composition range. With begin 4, length 3 and
            // result "ab", characters 4 to 6 become "ab", and the caret lands at 6 unless
            // deactivating.
            if (lParam & GCS_RESULTSTR) {
                uint32 SelectionBegin = 0, SelectionLength = 0;
                ECaretPosition::Type Caret = ECaretPosition::Ending;
                ActiveContext->GetSelectionRange(SelectionBegin, SelectionLength, Caret);
                const FString Result = ReadCompositionString(Input, GCS_RESULTSTR);
                ActiveContext->SetTextInRange(uint32(Internal->CompositionBeginIndex),
                                              uint32(Internal->CompositionLength), Result);
                if (Internal->IsDeactivating) {
                    // While deactivating, the selection read before insertion is put back.
                    ActiveContext->SetSelectionRange(SelectionBegin, SelectionLength, Caret);
                } else {
                    ActiveContext->SetSelectionRange(uint32(Internal->CompositionBeginIndex + Result.Len()), 0,
                                                     ECaretPosition::Ending);
                }
                // Ending here clears IsComposing, so the later WM_IME_ENDCOMPOSITION does not end
                // the composition again.
                EndIMMComposition(*Internal);
            }
            // The new composition string replaces the old one. With begin 4, old length 2 and
            // composition "xyz", range 4 to 5 becomes "xyz" and the tracked length becomes 3.
            if (lParam & GCS_COMPSTR) {
                const FString Composition = ReadCompositionString(Input, GCS_COMPSTR);
                if (Composition.IsEmpty() && !(lParam & GCS_RESULTSTR)) CancelIMMComposition(*Internal);
                uint32 SelectionBegin = 0, SelectionLength = 0;
                ECaretPosition::Type Caret = ECaretPosition::Ending;
                ActiveContext->GetSelectionRange(SelectionBegin, SelectionLength, Caret);
                // Any selected text is deleted first, so the composition takes the selection's
                // place.
                if (SelectionLength != 0) ActiveContext->SetTextInRange(SelectionBegin, SelectionLength, FString());
                // A composition that arrives in the same message as a committed result starts anew
                // at the current selection.
                if (!Internal->IsComposing) BeginIMMComposition(*Internal);
                const int32 OldLength = Internal->CompositionLength;
                Internal->CompositionLength = Composition.Len();
                ActiveContext->UpdateCompositionRange(Internal->CompositionBeginIndex, uint32(Composition.Len()));
                ActiveContext->SetTextInRange(uint32(Internal->CompositionBeginIndex), uint32(OldLength), Composition);
            }
            if ((lParam & GCS_CURSORPOS) && !(lParam & CS_NOMOVECARET)) {
                // The cursor position sits in the low 16 bits and is relative to the composition
                // start. Position 2 with begin 4 puts the caret at 6.
                const int16 Position = int16(ImmGetCompositionStringW(Input, GCS_CURSORPOS, nullptr, 0) & 0xFFFF);
                ActiveContext->SetSelectionRange(uint32(Internal->CompositionBeginIndex + Position), 0,
                                                 ECaretPosition::Ending);
            }
            // Releases the input context taken at the start of this case.
            ImmReleaseContext(hwnd, Input);
            break;
        }
        case WM_IME_ENDCOMPOSITION:
            // A committed result has already ended the composition; the context hears of each
            // end once.
            if (Internal && Internal->IsComposing) EndIMMComposition(*Internal);
            break;
        case WM_IME_NOTIFY:
        case WM_IME_REQUEST: break;
        // Returns without the default handling, so committed text already inserted from the result
        // string is not typed a second time as characters.
        case WM_IME_CHAR: return 0;
        default: break;
    }
    return int32(DefWindowProcW(hwnd, msg, wParam, lParam));
}
