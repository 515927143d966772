// The text input method system of the Windows application: connects the UI's editable text
// widgets (text input contexts) to the input method editors, following whichever of the two
// system interfaces the user's active input method uses (the Input Method Manager's messages or
// the Text Services Framework's text stores). Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "GenericPlatform/ITextInputMethodSystem.h"
#include "Templates/SharedPointer.h"

#include "Win32Imm.h"
#include "Win32Window.h"

class FGenericWindow;
class FTextStoreACP;
class FWindowsTextInputMethodSystem;

namespace EIMEAPI {
enum Type : int32 { Unknown = 0, IMM = 1, TSF = 2 };
}

// Hears the text services switch input method or language.
class FTSFActivationSink : public ITfInputProcessorProfileActivationSink, public ITfActiveLanguageProfileNotifySink {
public:
    explicit FTSFActivationSink(FWindowsTextInputMethodSystem& InOwner) : Owner(InOwner) {}
    virtual ~FTSFActivationSink() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnActivated(DWORD ProfileType, LANGID LanguageId, REFCLSID ClassId, REFGUID Category,
                                          REFGUID Profile, HKL Layout, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE OnActivated(REFCLSID ClassId, REFGUID Profile, BOOL Activated) override;

    // The advise cookies, -1 while not advised.
    DWORD ProfileActivationSinkCookie = DWORD(-1);
    DWORD LanguageProfileNotifySinkCookie = DWORD(-1);

private:
    // Plain: the sink lives on the game thread.
    int32 ReferenceCount = 1;
    FWindowsTextInputMethodSystem& Owner;
};

class FWindowsTextInputMethodSystem : public ITextInputMethodSystem {
public:
    virtual ~FWindowsTextInputMethodSystem();

    // ---- ITextInputMethodSystem ----
    virtual void ApplyDefaults(const TSharedRef<FGenericWindow>& InWindow) override;
    virtual TSharedPtr<ITextInputChangeNotifier> RegisterContext(const TSharedRef<ITextInputContext>& Context) override;
    virtual void UnregisterContext(const TSharedRef<ITextInputContext>& Context) override;
    virtual void ActivateContext(const TSharedRef<ITextInputContext>& Context) override;
    virtual void DeactivateContext(const TSharedRef<ITextInputContext>& Context) override;
    virtual bool IsActiveContext(const TSharedRef<ITextInputContext>& Context) const override;

    // False when the text services cannot be used; the application then runs without the system.
    bool Initialize();
    void Terminate();
    // An IME message after deferral; the window procedure's result for it.
    int32 ProcessMessage(HWND hwnd, uint32 msg, WPARAM wParam, LPARAM lParam);

    // The interface in use now.
    EIMEAPI::Type GetCurrentAPI() const { return CurrentAPI; }
    // Called by the activation sink.
    void OnIMEActivationStateChanged(bool bIsEnabled);

private:
    struct FInternalContext {
        FTextStoreACP* TSFContext = nullptr;
        HWND WindowHandle = nullptr;
        bool IsComposing = false;
        bool IsDeactivating = false;
        int32 CompositionBeginIndex = 0;
        int32 CompositionLength = 0;
    };

    void ReleaseTSF();
    bool IsActiveProfileAnInputProcessor(bool bRequireLayout) const;
    bool CurrentLayoutHasIME() const;
    void RemoveDeadKnownWindows();
    FInternalContext* ActiveInternalContext();
    void BeginIMMComposition(FInternalContext& Internal);
    void EndIMMComposition(FInternalContext& Internal);
    void CancelIMMComposition(FInternalContext& Internal);
    void UpdateIMMWindowPositions(HIMC Context, FInternalContext& Internal);

    TSharedPtr<ITextInputContext> ActiveContext;
    EIMEAPI::Type CurrentAPI = EIMEAPI::Unknown;
    ITfInputProcessorProfiles* TSFInputProcessorProfiles = nullptr;
    ITfInputProcessorProfileMgr* TSFInputProcessorProfileManager = nullptr;
    ITfThreadMgr* TSFThreadManager = nullptr;
    TfClientId TSFClientId = 0;
    ITfDocumentMgr* TSFDisabledDocumentManager = nullptr;
    FTSFActivationSink* TSFActivationSink = nullptr;
    TMap<ITextInputContext*, FInternalContext> ContextToInternalContextMap;
    // The contexts of the map, kept alive while registered.
    TArray<TSharedRef<ITextInputContext>> RegisteredContexts;
    HIMC IMMContextId = nullptr;
    uint32 IMEProperties = 0;
    TArray<TWeakPtr<FGenericWindow>> KnownWindows;
};
