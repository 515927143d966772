/*
 * Provides minimal COM objects for the text services interfaces: a thread manager, document
 * managers, contexts and a profile object. CreateTextServicesObject hands them out for the two
 * class ids it knows. Each class counts references through TTextServicesCount. The thread manager
 * holds a reference on the focused document manager, on each window association and on each
 * advised sink. A document manager holds one on each pushed context, and a context holds its text
 * store until it is popped or destroyed. No input processor runs, so no composition is started and
 * the only keyboard profile reported is the current layout.
 */
#include "Win32Imm.h"
#include "Win32ImmState.h"

#include <atomic>
#include <map>
#include <vector>

namespace Win32StandIn {
namespace {

// Counted objects of the text services; each deletes itself at zero.
template <typename Derived>
struct TTextServicesCount {
    // The count starts at one for the creator. CreateContext and CreateDocumentMgr hand that
    // reference to their caller.
    std::atomic<ULONG> References{1};
    ULONG AddRefObject() { return ++References; }
    ULONG ReleaseObject() {
        const ULONG Left = --References;
        // Deleting through Derived runs the destructor of the final class. Left is returned
        // because the object may be gone by then.
        if (Left == 0) delete static_cast<Derived*>(this);
        return Left;
    }
};

class FStandInTfContext final : public ITfContext,
                                public ITfContextOwnerCompositionServices,
                                public TTextServicesCount<FStandInTfContext> {
public:
    // Keeps the reference the document manager took when it asked for the text store interface.
    explicit FStandInTfContext(ITextStoreACP* InStore) : Store(InStore) {}
    // Releases the store if no pop did so first.
    ~FStandInTfContext() { ReleaseStore(); }
    // A context taken off its document manager's stack lets go of its text store, as the
    // system's does. The store holds the context too, so keeping the store past the pop
    // would leave the two keeping each other alive once the owner lets go of the store.
    void ReleaseStore() {
        // Store is cleared before Release, so any call back into this context during that Release
        // finds nothing to release a second time.
        ITextStoreACP* Held = Store;
        Store = nullptr;
        if (Held) Held->Release();
    }
    HRESULT QueryInterface(REFIID Id, void** Object) override {
        if (!Object) return E_POINTER;
        // IUnknown and ITfContext give the same pointer, which keeps the object's identity stable.
        if (Id == IID_IUnknown || Id == IID_ITfContext) {
            *Object = static_cast<ITfContext*>(this);
        } else if (Id == IID_ITfContextOwnerCompositionServices) {
            *Object = static_cast<ITfContextOwnerCompositionServices*>(this);
        } else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        // Each successful query adds a reference that the caller must release.
        AddRefObject();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    // No input processor runs, so no composition is ever started here.
    HRESULT TerminateComposition(ITfCompositionView*) override { return S_OK; }

private:
    ITextStoreACP* Store;
};

class FStandInDocumentMgr final : public ITfDocumentMgr, public TTextServicesCount<FStandInDocumentMgr> {
public:
    ~FStandInDocumentMgr() {
        // Contexts still on the stack lose their stores and the references that Push took.
        for (FStandInTfContext* Context : Stack) PopContext(Context);
    }
    HRESULT QueryInterface(REFIID Id, void** Object) override {
        if (!Object) return E_POINTER;
        if (Id == IID_IUnknown || Id == IID_ITfDocumentMgr) {
            *Object = static_cast<ITfDocumentMgr*>(this);
            AddRefObject();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    // The client id and flags are ignored. A null Store gives a context with no store. The store
    // reference obtained by the query belongs to the new context. Edit cookies count up from 1
    // within each document manager.
    HRESULT CreateContext(TfClientId, DWORD, IUnknown* Store, ITfContext** Context, TfEditCookie* EditCookie) override {
        if (!Context || !EditCookie) return E_INVALIDARG;
        ITextStoreACP* TextStore = nullptr;
        // Nothing is created when the store lacks ITextStoreACP.
        if (Store && Store->QueryInterface(IID_ITextStoreACP, reinterpret_cast<void**>(&TextStore)) != S_OK) {
            return E_NOINTERFACE;
        }
        *Context = new FStandInTfContext(TextStore);
        *EditCookie = NextCookie++;
        return S_OK;
    }
    // At most two contexts, as the system allows, and only contexts a document manager made.
    HRESULT Push(ITfContext* Context) override {
        // The cast rejects any context this layer did not make.
        FStandInTfContext* Ours = dynamic_cast<FStandInTfContext*>(Context);
        if (!Ours) return E_INVALIDARG;
        if (Stack.size() >= 2) return E_FAIL;
        // This is the stack's own reference, which a pop drops.
        Ours->AddRefObject();
        Stack.push_back(Ours);
        return S_OK;
    }
    HRESULT Pop(DWORD Flags) override {
        if (Stack.empty()) return E_FAIL;
        // A single pop never removes the last context: with one context, Pop(0) fails and
        // Pop(TF_POPF_ALL) empties the stack.
        if (!(Flags & TF_POPF_ALL) && Stack.size() == 1) return E_FAIL;
        // A store released here may be the last holder of this document manager.
        AddRefObject();
        std::vector<FStandInTfContext*> Popped;
        if (Flags & TF_POPF_ALL) {
            // The swap empties Stack before any release runs, so a destructor reached during the
            // loop finds no context to pop again.
            Popped.swap(Stack);
        } else {
            Popped.push_back(Stack.back());
            Stack.pop_back();
        }
        for (FStandInTfContext* Context : Popped) PopContext(Context);
        ReleaseObject();
        return S_OK;
    }

private:
    static void PopContext(FStandInTfContext* Context) {
        // The store goes first. The context itself survives if its creator still holds a
        // reference.
        Context->ReleaseStore();
        Context->ReleaseObject();
    }
    std::vector<FStandInTfContext*> Stack;
    TfEditCookie NextCookie = 1;
};

class FStandInThreadMgr final : public ITfThreadMgr, public ITfSource, public TTextServicesCount<FStandInThreadMgr> {
public:
    ~FStandInThreadMgr() {
        // Focus and associations are released first, then each sink kept by AdviseSink.
        ClearFocus();
        for (auto& Sink : Sinks) Sink.second->Release();
    }
    HRESULT QueryInterface(REFIID Id, void** Object) override {
        if (!Object) return E_POINTER;
        if (Id == IID_IUnknown || Id == IID_ITfThreadMgr) {
            *Object = static_cast<ITfThreadMgr*>(this);
        } else if (Id == IID_ITfSource) {
            *Object = static_cast<ITfSource*>(this);
        } else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        AddRefObject();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT Activate(TfClientId* ClientId) override {
        if (!ClientId) return E_INVALIDARG;
        // Activations nest, and the client id is always 1.
        ++Activations;
        *ClientId = 1;
        return S_OK;
    }
    HRESULT Deactivate() override {
        if (Activations == 0) return E_UNEXPECTED;
        // Only the last Deactivate clears focus; one without a matching Activate returns
        // E_UNEXPECTED.
        if (--Activations == 0) ClearFocus();
        return S_OK;
    }
    HRESULT CreateDocumentMgr(ITfDocumentMgr** DocumentManager) override {
        if (!DocumentManager) return E_INVALIDARG;
        *DocumentManager = new FStandInDocumentMgr();
        return S_OK;
    }
    HRESULT GetFocus(ITfDocumentMgr** DocumentManager) override {
        if (!DocumentManager) return E_INVALIDARG;
        *DocumentManager = Focus;
        // The caller gets its own reference; with no focus it gets null and S_OK.
        if (Focus) Focus->AddRef();
        return S_OK;
    }
    HRESULT SetFocus(ITfDocumentMgr* DocumentManager) override {
        // The AddRef comes before ClearFocus, so setting the same manager again does not drop it
        // to zero in between. ClearFocus also drops every window association.
        if (DocumentManager) DocumentManager->AddRef();
        ClearFocus();
        Focus = DocumentManager;
        return S_OK;
    }
    HRESULT AssociateFocus(HWND Window, ITfDocumentMgr* New, ITfDocumentMgr** Previous) override {
        if (!Previous) return E_INVALIDARG;
        const auto Found = Associations.find(Window);
        *Previous = Found != Associations.end() ? Found->second : nullptr;
        if (Found != Associations.end()) Associations.erase(Found);
        if (New) {
            New->AddRef();
            Associations[Window] = New;
        }
        return S_OK;
    }
    HRESULT AdviseSink(REFIID Id, IUnknown* Sink, DWORD* Cookie) override {
        if (!Sink || !Cookie) return E_INVALIDARG;
        // Only the profile activation and language profile sinks can be advised.
        if (!(Id == IID_ITfInputProcessorProfileActivationSink) && !(Id == IID_ITfActiveLanguageProfileNotifySink)) {
            return CONNECT_E_NOCONNECTION;
        }
        IUnknown* Held = nullptr;
        // The reference from this query is kept in Sinks until UnadviseSink or destruction;
        // cookies count up from 0.
        if (Sink->QueryInterface(Id, reinterpret_cast<void**>(&Held)) != S_OK) return E_INVALIDARG;
        *Cookie = NextSinkCookie++;
        Sinks[*Cookie] = Held;
        return S_OK;
    }
    HRESULT UnadviseSink(DWORD Cookie) override {
        const auto Found = Sinks.find(Cookie);
        if (Found == Sinks.end()) return CONNECT_E_NOCONNECTION;
        Found->second->Release();
        Sinks.erase(Found);
        return S_OK;
    }

private:
    // SetFocus and the last Deactivate clear the window associations along with the focus.
    void ClearFocus() {
        if (Focus) Focus->Release();
        Focus = nullptr;
        for (auto& Association : Associations) Association.second->Release();
        Associations.clear();
    }
    int Activations = 0;
    ITfDocumentMgr* Focus = nullptr;
    std::map<HWND, ITfDocumentMgr*> Associations;
    std::map<DWORD, IUnknown*> Sinks;
    DWORD NextSinkCookie = 0;
};

class FStandInProfiles final : public ITfInputProcessorProfiles,
                               public ITfInputProcessorProfileMgr,
                               public TTextServicesCount<FStandInProfiles> {
public:
    HRESULT QueryInterface(REFIID Id, void** Object) override {
        if (!Object) return E_POINTER;
        if (Id == IID_IUnknown || Id == IID_ITfInputProcessorProfiles) {
            *Object = static_cast<ITfInputProcessorProfiles*>(this);
        } else if (Id == IID_ITfInputProcessorProfileMgr) {
            *Object = static_cast<ITfInputProcessorProfileMgr*>(this);
        } else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        AddRefObject();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    // The active keyboard profile is the plain layout: no text service is installed.
    HRESULT GetActiveProfile(REFGUID Category, TF_INPUTPROCESSORPROFILE* Profile) override {
        if (!Profile) return E_INVALIDARG;
        // Other categories get S_FALSE, and Profile is left unchanged.
        if (!(Category == GUID_TFCAT_TIP_KEYBOARD)) return S_FALSE;
        *Profile = TF_INPUTPROCESSORPROFILE{};
        Profile->dwProfileType = TF_PROFILETYPE_KEYBOARDLAYOUT;
        Profile->langid = 0x0409;
        Profile->catid = GUID_TFCAT_TIP_KEYBOARD;
        // GetKeyboardLayout(0) supplies the current thread's layout.
        Profile->hkl = GetKeyboardLayout(0);
        return S_OK;
    }
};

} // namespace

HRESULT CreateTextServicesObject(REFCLSID ClassId, REFIID Id, LPVOID* Object) {
    IUnknown* Made = nullptr;
    if (ClassId == CLSID_TF_InputProcessorProfiles) {
        Made = static_cast<ITfInputProcessorProfiles*>(new FStandInProfiles());
    } else if (ClassId == CLSID_TF_ThreadMgr) {
        Made = static_cast<ITfThreadMgr*>(new FStandInThreadMgr());
    } else {
        // Any other class id is reported as not registered, and nothing is made.
        return REGDB_E_CLASSNOTREG;
    }
    // The query adds the caller's reference, and Release drops the creation one. A failed query
    // therefore deletes the object, and a successful one leaves a count of one.
    const HRESULT Result = Made->QueryInterface(Id, Object);
    Made->Release();
    return Result;
}

} // namespace Win32StandIn
