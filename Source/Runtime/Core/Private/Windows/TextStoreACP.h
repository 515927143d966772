// The text store of one registered text input context: the object a text service reads and
// edits the context's text through. Game thread only; the count is plain.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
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

    // ---- Text access (character positions into the context's text) ----
    HRESULT AdviseSink(REFIID Id, IUnknown* Sink, DWORD Mask);
    HRESULT UnadviseSink(IUnknown* Sink);
    HRESULT RequestLock(DWORD LockFlags, HRESULT* LockResult);
    HRESULT GetStatus(TS_STATUS* Status);
    HRESULT QueryInsert(LONG StartIndex, LONG EndIndex, ULONG Length, LONG* OutStart, LONG* OutEnd);
    HRESULT GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* Selections, ULONG* Fetched);
    HRESULT SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections);
    HRESULT GetText(LONG StartIndex, LONG EndIndex, WCHAR* Text, ULONG TextSize, ULONG* CharactersCopied,
                    TS_RUNINFO* Runs, ULONG RunSize, ULONG* RunCount, LONG* NextIndex);
    HRESULT SetText(DWORD Flags, LONG StartIndex, LONG EndIndex, const WCHAR* Text, ULONG Length,
                    TS_TEXTCHANGE* Change);
    HRESULT InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Length, LONG* OutStart, LONG* OutEnd,
                                  TS_TEXTCHANGE* Change);
    // Embedded objects are not offered.
    HRESULT GetFormattedText(LONG StartIndex, LONG EndIndex, IUnknown** DataObject);
    HRESULT GetEmbedded(LONG Position, REFGUID Service, REFIID Id, IUnknown** Object);
    HRESULT QueryInsertEmbedded(const GUID* Service, const void* Format, BOOL* bInsertable);
    HRESULT InsertEmbedded(DWORD Flags, LONG StartIndex, LONG EndIndex, IUnknown* DataObject, TS_TEXTCHANGE* Change);
    HRESULT InsertEmbeddedAtSelection(DWORD Flags, IUnknown* DataObject, LONG* OutStart, LONG* OutEnd,
                                      TS_TEXTCHANGE* Change);
    // Attributes: none are offered (SupportedAttributes stays empty).
    HRESULT RequestSupportedAttrs(DWORD Flags, ULONG Count, const TS_ATTRID* Attributes);
    HRESULT RequestAttrsAtPosition(LONG Position, ULONG Count, const TS_ATTRID* Attributes, DWORD Flags);
    HRESULT RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* Values, ULONG* Fetched);
    HRESULT GetACPFromPoint(TsViewCookie View, const POINT* Point, DWORD Flags, LONG* Position);
    HRESULT GetEndACP(LONG* End);
    HRESULT GetActiveView(TsViewCookie* View);
    HRESULT GetTextExt(TsViewCookie View, LONG StartIndex, LONG EndIndex, RECT* Rect, BOOL* bClipped);
    HRESULT GetScreenExt(TsViewCookie View, RECT* Rect);
    HRESULT GetWnd(TsViewCookie View, HWND* Window);
    // ---- Composition sink ----
    HRESULT OnStartComposition(ITfCompositionView* InComposition, BOOL* bOk);
    HRESULT OnUpdateComposition(ITfCompositionView* InComposition, ITfRange* Range);
    HRESULT OnEndComposition(ITfCompositionView* InComposition);

    struct FSupportedAttribute {
        bool IsRequested = false;
        const GUID* Id = nullptr;
        VARIANT DefaultValue{};
    };

    int32 ReferenceCount = 1;
    TSharedRef<ITextInputContext> TextContext;
    TArray<FSupportedAttribute> SupportedAttributes;
    ITextStoreACPSink* AdviseSinkObject = nullptr;
    uint32 AdviseSinkMask = 0;
    ITfCompositionView* Composition = nullptr;
    ITfDocumentMgr* TSFDocumentManager = nullptr;
    ITfContext* TSFContext = nullptr;
    ITfContextOwnerCompositionServices* TSFContextOwnerCompositionServices = nullptr;
    TfEditCookie TSFEditCookie = 0;
    // 0 unlocked, TS_LF_READ or TS_LF_READWRITE while a lock is granted.
    int32 LockType = 0;
    bool IsPendingLockUpgrade = false;

private:
    bool HasReadLock() const { return (LockType & TS_LF_READ) == TS_LF_READ; }
    bool HasReadWriteLock() const { return (LockType & TS_LF_READWRITE) == TS_LF_READWRITE; }
    bool IsValidPosition(LONG Position) { return Position >= 0 && uint32(Position) <= TextContext->GetTextLength(); }
};
