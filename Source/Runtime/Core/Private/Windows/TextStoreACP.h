// The text store of one registered text input context: the object a text service reads and
// edits the context's text through. Game thread only; the count is plain.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "GenericPlatform/ITextInputMethodSystem.h"
#include "Templates/SharedPointer.h"

#include "Win32Imm.h"

// The composition sink is the second base, so its IUnknown calls reach the overrides below
// through the compiler's adjusting thunks: one count for the whole object.
class FTextStoreACP : public ITextStoreACP, public ITfContextOwnerCompositionSink {
public:
    // Starts ReferenceCount at 1, so whoever creates the store holds the first reference without
    // calling AddRef; the context reference cannot be null and stays the same for the store's
    // life.
    explicit FTextStoreACP(const TSharedRef<ITextInputContext>& InContext) : TextContext(InContext) {}
    virtual ~FTextStoreACP();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void** Object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- Text access (character positions into the context's text) ----
    HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Id, IUnknown* Sink, DWORD Mask) override;
    // AdviseSink keeps its sink in AdviseSinkObject and its mask in AdviseSinkMask; with a single
    // pointer, at most one sink is held at a time.
    HRESULT STDMETHODCALLTYPE UnadviseSink(IUnknown* Sink) override;
    // The lock granted here is recorded in LockType, and the text methods can test it with
    // HasReadLock and HasReadWriteLock.
    HRESULT STDMETHODCALLTYPE RequestLock(DWORD LockFlags, HRESULT* LockResult) override;
    HRESULT STDMETHODCALLTYPE GetStatus(TS_STATUS* Status) override;
    // Positions here and in the methods below count characters from the start of the context's
    // text; IsValidPosition accepts 0 through the text length.
    HRESULT STDMETHODCALLTYPE QueryInsert(LONG StartIndex, LONG EndIndex, ULONG Length, LONG* OutStart, LONG* OutEnd) override;
    HRESULT STDMETHODCALLTYPE GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* Selections, ULONG* Fetched) override;
    HRESULT STDMETHODCALLTYPE SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections) override;
    HRESULT STDMETHODCALLTYPE GetText(LONG StartIndex, LONG EndIndex, WCHAR* Text, ULONG TextSize, ULONG* CharactersCopied,
                                      TS_RUNINFO* Runs, ULONG RunSize, ULONG* RunCount, LONG* NextIndex) override;
    // Change receives where the edit starts, where the replaced text ended and where the new text
    // now ends.
    HRESULT STDMETHODCALLTYPE SetText(DWORD Flags, LONG StartIndex, LONG EndIndex, const WCHAR* Text, ULONG Length,
                                      TS_TEXTCHANGE* Change) override;
    HRESULT STDMETHODCALLTYPE InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Length, LONG* OutStart, LONG* OutEnd,
                                                    TS_TEXTCHANGE* Change) override;
    // Embedded objects are not offered.
    HRESULT STDMETHODCALLTYPE GetFormattedText(LONG StartIndex, LONG EndIndex, IUnknown** DataObject) override;
    HRESULT STDMETHODCALLTYPE GetEmbedded(LONG Position, REFGUID Service, REFIID Id, IUnknown** Object) override;
    HRESULT STDMETHODCALLTYPE QueryInsertEmbedded(const GUID* Service, const void* Format, BOOL* bInsertable) override;
    HRESULT STDMETHODCALLTYPE InsertEmbedded(DWORD Flags, LONG StartIndex, LONG EndIndex, IUnknown* DataObject, TS_TEXTCHANGE* Change) override;
    HRESULT STDMETHODCALLTYPE InsertEmbeddedAtSelection(DWORD Flags, IUnknown* DataObject, LONG* OutStart, LONG* OutEnd,
                                                        TS_TEXTCHANGE* Change) override;
    // Attributes: none are offered (SupportedAttributes stays empty).
    HRESULT STDMETHODCALLTYPE RequestSupportedAttrs(DWORD Flags, ULONG Count, const TS_ATTRID* Attributes) override;
    HRESULT STDMETHODCALLTYPE RequestAttrsAtPosition(LONG Position, ULONG Count, const TS_ATTRID* Attributes, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* Values, ULONG* Fetched) override;
    HRESULT STDMETHODCALLTYPE GetACPFromPoint(TsViewCookie View, const POINT* Point, DWORD Flags, LONG* Position) override;
    HRESULT STDMETHODCALLTYPE GetEndACP(LONG* End) override;
    HRESULT STDMETHODCALLTYPE GetActiveView(TsViewCookie* View) override;
    HRESULT STDMETHODCALLTYPE GetTextExt(TsViewCookie View, LONG StartIndex, LONG EndIndex, RECT* Rect, BOOL* bClipped) override;
    HRESULT STDMETHODCALLTYPE GetScreenExt(TsViewCookie View, RECT* Rect) override;
    HRESULT STDMETHODCALLTYPE GetWnd(TsViewCookie View, HWND* Window) override;
    // ---- Composition sink ----
    HRESULT STDMETHODCALLTYPE OnStartComposition(ITfCompositionView* InComposition, BOOL* bOk) override;
    HRESULT STDMETHODCALLTYPE OnUpdateComposition(ITfCompositionView* InComposition, ITfRange* Range) override;
    HRESULT STDMETHODCALLTYPE OnEndComposition(ITfCompositionView* InComposition) override;

    // One attribute a text service can ask about: Id names it, DefaultValue holds its value and
    // IsRequested marks whether it has been asked for.
    struct FSupportedAttribute {
        bool IsRequested = false;
        const GUID* Id = nullptr;
        VARIANT DefaultValue{};
    };

    int32 ReferenceCount = 1;
    TSharedRef<ITextInputContext> TextContext;
    TArray<FSupportedAttribute> SupportedAttributes;
    // A raw interface pointer, null when no sink is advised.
    ITextStoreACPSink* AdviseSinkObject = nullptr;
    uint32 AdviseSinkMask = 0;
    // The view of the current composition, null when none is under way.
    ITfCompositionView* Composition = nullptr;
    // The Text Services Framework objects for this context, each a raw interface pointer that is
    // null until set.
    ITfDocumentMgr* TSFDocumentManager = nullptr;
    ITfContext* TSFContext = nullptr;
    ITfContextOwnerCompositionServices* TSFContextOwnerCompositionServices = nullptr;
    TfEditCookie TSFEditCookie = 0;
    // 0 unlocked, TS_LF_READ or TS_LF_READWRITE while a lock is granted.
    int32 LockType = 0;
    bool IsPendingLockUpgrade = false;

private:
    // Tests only the read bit, so a read-write lock, whose flags include that bit, also passes;
    // LockType 0 fails both checks.
    bool HasReadLock() const { return (LockType & TS_LF_READ) == TS_LF_READ; }
    // Needs every bit of TS_LF_READWRITE, so a read-only lock fails.
    bool HasReadWriteLock() const { return (LockType & TS_LF_READWRITE) == TS_LF_READWRITE; }
    // The end of the text is a valid position, for insertion after the last character: with 5
    // characters, 0 to 5 pass while -1 and 6 fail. The negative test comes first, so the unsigned
    // cast never sees a negative value.
    bool IsValidPosition(LONG Position) { return Position >= 0 && uint32(Position) <= TextContext->GetTextLength(); }
};
