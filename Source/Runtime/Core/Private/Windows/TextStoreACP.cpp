#include "TextStoreACP.h"

FTextStoreACP::~FTextStoreACP() {
    if (AdviseSinkObject) AdviseSinkObject->Release();
    if (Composition) Composition->Release();
    if (TSFContextOwnerCompositionServices) TSFContextOwnerCompositionServices->Release();
    if (TSFContext) TSFContext->Release();
    if (TSFDocumentManager) TSFDocumentManager->Release();
}

HRESULT FTextStoreACP::QueryInterface(REFIID Id, void** Object) {
    if (!Object) return E_POINTER;
    if (Id == IID_IUnknown) {
        AddRef();
        *Object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG FTextStoreACP::AddRef() { return ULONG(++ReferenceCount); }

ULONG FTextStoreACP::Release() {
    const int32 Left = --ReferenceCount;
    if (Left == 0) delete this;
    return ULONG(Left);
}
