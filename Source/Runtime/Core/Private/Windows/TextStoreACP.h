// The text store of one registered text input context: the object a text service reads and
// edits the context's text through. Game thread only; the count is plain.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/ITextInputMethodSystem.h"
#include "Templates/SharedPointer.h"

#include "Win32Imm.h"

class FTextStoreACP : public IUnknown {
public:
    explicit FTextStoreACP(const TSharedRef<ITextInputContext>& InContext) : TextContext(InContext) {}
    virtual ~FTextStoreACP();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    int32 ReferenceCount = 1;
    TSharedRef<ITextInputContext> TextContext;
    ITextStoreACPSink* AdviseSinkObject = nullptr;
    uint32 AdviseSinkMask = 0;
    ITfCompositionView* Composition = nullptr;
    ITfDocumentMgr* TSFDocumentManager = nullptr;
    ITfContext* TSFContext = nullptr;
    ITfContextOwnerCompositionServices* TSFContextOwnerCompositionServices = nullptr;
    TfEditCookie TSFEditCookie = 0;
};
