/*
 * Implements a Windows Text Services Framework text store that maps the framework's character
 * positions onto calls to TextContext, plus a composition sink that tracks one active composition.
 * RequestLock grants each lock at once through the single advised sink. LockType is nonzero only
 * while the sink's OnLockGranted callback runs. The reading and editing methods check HasReadLock
 * or HasReadWriteLock first, so they are meant to be called from inside that callback. The
 * composition callbacks hold at most one ITfCompositionView and bracket TextContext's
 * BeginComposition and EndComposition calls.
 */
#include "TextStoreACP.h"

#include "Containers/Array.h"
#include "GenericPlatform/GenericWindow.h"

// Drops each COM reference this object still holds, skipping members that were never set.
FTextStoreACP::~FTextStoreACP() {
    if (AdviseSinkObject) AdviseSinkObject->Release();
    if (Composition) Composition->Release();
    if (TSFContextOwnerCompositionServices) TSFContextOwnerCompositionServices->Release();
    if (TSFContext) TSFContext->Release();
    if (TSFDocumentManager) TSFDocumentManager->Release();
}

HRESULT FTextStoreACP::QueryInterface(REFIID Id, void** Object) {
    if (!Object) return E_POINTER;
    // IUnknown and ITextStoreACP both return the same ITextStoreACP base pointer, so identity
    // checks through IUnknown see one address for this object.
    if (Id == IID_IUnknown || Id == IID_ITextStoreACP) {
        AddRef();
        *Object = static_cast<ITextStoreACP*>(this);
        return S_OK;
    }
    if (Id == IID_ITfContextOwnerCompositionSink) {
        AddRef();
        *Object = static_cast<ITfContextOwnerCompositionSink*>(this);
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG FTextStoreACP::AddRef() { return ULONG(++ReferenceCount); }

ULONG FTextStoreACP::Release() {
    // The decremented count is kept in a local so the return does not read a member after delete.
    const int32 Left = --ReferenceCount;
    if (Left == 0) delete this;
    return ULONG(Left);
}

namespace TextStoreACPLocal {
// Whether two interface pointers are the same object (compared through IUnknown).
bool IsSameObject(IUnknown* A, IUnknown* B) {
    IUnknown* UnknownA = nullptr;
    IUnknown* UnknownB = nullptr;
    if (A) A->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&UnknownA));
    if (B) B->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&UnknownB));
    // Two null or failed queries compare as different, because UnknownA must be non-null.
    const bool bSame = UnknownA && UnknownA == UnknownB;
    // Releases the extra references that the two QueryInterface calls added.
    if (UnknownA) UnknownA->Release();
    if (UnknownB) UnknownB->Release();
    return bSame;
}
} // namespace TextStoreACPLocal

// Only one sink is kept. Advising the same object again only replaces the mask, and a different
// object is refused with CONNECT_E_ADVISELIMIT.
HRESULT FTextStoreACP::AdviseSink(REFIID Id, IUnknown* Sink, DWORD Mask) {
    if (!Sink) return E_UNEXPECTED;
    if (!(Id == IID_ITextStoreACPSink)) return E_INVALIDARG;
    if (!AdviseSinkObject) {
        // The queried pointer is stored directly in AdviseSinkObject and carries the reference
        // that UnadviseSink or the destructor releases; on failure it is reset to null.
        if (Sink->QueryInterface(IID_ITextStoreACPSink, reinterpret_cast<void**>(&AdviseSinkObject)) != S_OK) {
            AdviseSinkObject = nullptr;
            return E_UNEXPECTED;
        }
        AdviseSinkMask = Mask;
        return S_OK;
    }
    if (!TextStoreACPLocal::IsSameObject(AdviseSinkObject, Sink)) return CONNECT_E_ADVISELIMIT;
    AdviseSinkMask = Mask;
    return S_OK;
}

// Clears the mask along with the sink, so a later AdviseSink starts fresh.
HRESULT FTextStoreACP::UnadviseSink(IUnknown* Sink) {
    if (!Sink) return E_INVALIDARG;
    if (!AdviseSinkObject || !TextStoreACPLocal::IsSameObject(AdviseSinkObject, Sink)) return CONNECT_E_NOCONNECTION;
    AdviseSinkObject->Release();
    AdviseSinkObject = nullptr;
    AdviseSinkMask = 0;
    return S_OK;
}

// Locks are granted synchronously whether or not TS_LF_SYNC is asked for; that flag is stripped
// before the type is stored.
HRESULT FTextStoreACP::RequestLock(DWORD LockFlags, HRESULT* LockResult) {
    if (!AdviseSinkObject) return E_FAIL;
    if (!LockResult) return E_INVALIDARG;
    // Every request made while a lock is held is refused, so nothing is ever queued.
    if (LockType != 0) {
        *LockResult = TS_E_SYNCHRONOUS;
        return E_FAIL;
    }
    LockType = int32(LockFlags & ~TS_LF_SYNC);
    *LockResult = AdviseSinkObject->OnLockGranted(DWORD(LockType));
    // The flag is cleared before each read-write grant, so it is set again during that callback
    // only if another round is needed.
    while (IsPendingLockUpgrade) {
        IsPendingLockUpgrade = false;
        LockType = TS_LF_READWRITE;
        AdviseSinkObject->OnLockGranted(TS_LF_READWRITE);
    }
    // Resetting to 0 lets the next RequestLock through and makes the lock checks fail outside the
    // callback.
    LockType = 0;
    return S_OK;
}

HRESULT FTextStoreACP::GetStatus(TS_STATUS* Status) {
    if (!Status) return E_INVALIDARG;
    // Only read-only status is reported dynamically; hidden text is declared unsupported.
    Status->dwDynamicFlags = TextContext->IsReadOnly() ? TS_SD_READONLY : 0;
    Status->dwStaticFlags = TS_SS_NOHIDDENTEXT;
    return S_OK;
}

// Accepts any valid range unchanged and never narrows it; the insert length is ignored.
HRESULT FTextStoreACP::QueryInsert(LONG StartIndex, LONG EndIndex, ULONG, LONG* OutStart, LONG* OutEnd) {
    if (!IsValidPosition(StartIndex) || !IsValidPosition(EndIndex) || !OutStart || !OutEnd) return E_INVALIDARG;
    *OutStart = StartIndex;
    *OutEnd = EndIndex;
    return S_OK;
}

HRESULT FTextStoreACP::GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* Selections, ULONG* Fetched) {
    if (!HasReadLock()) return TS_E_NOLOCK;
    // Only the default selection exists, and at most one entry is returned.
    if (Index != TS_DEFAULT_SELECTION) return TS_E_NOSELECTION;
    if (!Selections || !Fetched) return E_INVALIDARG;
    *Fetched = 0;
    // With Count 0 the call succeeds with Fetched 0. Otherwise a selection at Begin 3 with Length
    // 2 becomes acpStart 3 and acpEnd 5.
    if (Count >= 1) {
        uint32 Begin = 0, Length = 0;
        ECaretPosition::Type Caret = ECaretPosition::Ending;
        TextContext->GetSelectionRange(Begin, Length, Caret);
        Selections[0].acpStart = LONG(Begin);
        Selections[0].acpEnd = LONG(Begin + Length);
        Selections[0].style.ase = Caret == ECaretPosition::Beginning ? TS_AE_START : TS_AE_END;
        Selections[0].style.fInterimChar = FALSE;
        *Fetched = 1;
    }
    return S_OK;
}

// Only the first selection is applied, and the caret is always put at the end whatever style the
// caller passed.
HRESULT FTextStoreACP::SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections) {
    if (!HasReadWriteLock()) return TS_E_NOLOCK;
    if (Count == 0) return S_OK;
    if (!Selections) return E_INVALIDARG;
    const TS_SELECTION_ACP& First = Selections[0];
    if (!IsValidPosition(First.acpStart) || !IsValidPosition(First.acpEnd)) return TS_E_INVALIDPOS;
    // A reversed range would make a huge unsigned length.
    if (First.acpEnd < First.acpStart) return TS_E_INVALIDPOS;
    TextContext->SetSelectionRange(uint32(First.acpStart), uint32(First.acpEnd - First.acpStart),
                                   ECaretPosition::Ending);
    return S_OK;
}

// EndIndex -1 means the end of the text. For example, with length 10, StartIndex 4, EndIndex -1
// and TextSize 3, three characters are copied and NextIndex is 7.
HRESULT FTextStoreACP::GetText(LONG StartIndex, LONG EndIndex, WCHAR* Text, ULONG TextSize, ULONG* CharactersCopied,
                               TS_RUNINFO* Runs, ULONG RunSize, ULONG* RunCount, LONG* NextIndex) {
    if (!HasReadLock()) return TS_E_NOLOCK;
    if (!IsValidPosition(StartIndex) || (EndIndex != -1 && !IsValidPosition(EndIndex))) return TS_E_INVALIDPOS;
    const LONG End = EndIndex == -1 ? LONG(TextContext->GetTextLength()) : EndIndex;
    // A range ending before its start reads nothing.
    const ULONG Length = End > StartIndex ? ULONG(End - StartIndex) : 0;
    const ULONG Copied = Length < TextSize ? Length : TextSize;
    FString Range;
    if (Copied > 0) TextContext->GetTextInRange(uint32(StartIndex), uint32(Copied), Range);
    // Guards against TextContext returning fewer characters than requested.
    const ULONG Available = ULONG(Range.Len()) < Copied ? ULONG(Range.Len()) : Copied;
    if (Text) {
        for (ULONG Index = 0; Index < Available; ++Index) Text[Index] = (*Range)[Index];
    }
    // With no buffer, zero is reported as copied, but the run and NextIndex still count Available
    // characters.
    if (CharactersCopied) *CharactersCopied = Text ? Available : 0;
    if (RunCount) *RunCount = 0;
    // All text is described as a single plain run.
    if (Runs && RunSize > 0 && RunCount) {
        Runs[0].uCount = Available;
        Runs[0].type = TS_RT_PLAIN;
        *RunCount = 1;
    }
    if (NextIndex) *NextIndex = StartIndex + LONG(Available);
    return S_OK;
}

// Replaces a range by selecting it and then inserting at the selection. The flags are dropped, and
// the locals satisfy the output pointers that InsertTextAtSelection requires when no flags are
// given.
HRESULT FTextStoreACP::SetText(DWORD, LONG StartIndex, LONG EndIndex, const WCHAR* Text, ULONG Length,
                               TS_TEXTCHANGE* Change) {
    if (!HasReadWriteLock()) return TS_E_NOLOCK;
    if (!IsValidPosition(StartIndex) || !IsValidPosition(EndIndex)) return TS_E_INVALIDPOS;
    TS_SELECTION_ACP Selection{StartIndex, EndIndex, {TS_AE_END, FALSE}};
    // SetSelection rejects a reversed range before anything is replaced.
    const HRESULT Selected = SetSelection(1, &Selection);
    if (Selected != S_OK) return Selected;
    LONG Start = 0, End = 0;
    return InsertTextAtSelection(0, Text, Length, &Start, &End, Change);
}

HRESULT FTextStoreACP::InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Length, LONG* OutStart,
                                             LONG* OutEnd, TS_TEXTCHANGE* Change) {
    const bool bQueryOnly = (Flags & TS_IAS_QUERYONLY) != 0;
    if (bQueryOnly ? !HasReadLock() : !HasReadWriteLock()) return TS_E_NOLOCK;
    if (Length > 0 && !Text) return E_INVALIDARG;
    TArray<TCHAR> Characters;
    // The extra zeroed element ends the buffer, so the FString constructor finds the string's end.
    Characters.AddZeroed(int32(Length) + 1);
    for (ULONG Index = 0; Index < Length; ++Index) Characters[int32(Index)] = Text[Index];
    const FString Inserted(Characters.GetData());
    uint32 Begin = 0, SelectionLength = 0;
    ECaretPosition::Type Caret = ECaretPosition::Ending;
    TextContext->GetSelectionRange(Begin, SelectionLength, Caret);
    // The change length comes from the built string, not from Length.
    const LONG InsertedLength = LONG(Inserted.Len());
    // For a selection at 5 with length 2 and the text "abc", the change is start 5, old end 7 and
    // new end 8.
    const TS_TEXTCHANGE Changed{LONG(Begin), LONG(Begin + SelectionLength), LONG(Begin) + InsertedLength};
    // A query-only call reports where the text would go and changes nothing.
    if (bQueryOnly) {
        if (!OutStart || !OutEnd) return E_INVALIDARG;
        *OutStart = LONG(Begin);
        *OutEnd = LONG(Begin + SelectionLength);
        if (Change) *Change = Changed;
        return S_OK;
    }
    // With TS_IAS_NOQUERY, OutStart and OutEnd may be null and are left untouched, but Change is
    // always required.
    const bool bNoQuery = (Flags & TS_IAS_NOQUERY) != 0;
    if (!bNoQuery && (!OutStart || !OutEnd)) return E_INVALIDARG;
    if (!Change) return E_INVALIDARG;
    TextContext->SetTextInRange(Begin, SelectionLength, Inserted);
    // The caret is collapsed just after the inserted text.
    TextContext->SetSelectionRange(Begin + uint32(InsertedLength), 0, ECaretPosition::Ending);
    *Change = Changed;
    if (!bNoQuery) {
        *OutStart = LONG(Begin);
        *OutEnd = LONG(Begin) + InsertedLength;
    }
    return S_OK;
}

HRESULT FTextStoreACP::GetEndACP(LONG* End) {
    if (!HasReadLock()) return TS_E_NOLOCK;
    if (!End) return E_INVALIDARG;
    *End = LONG(TextContext->GetTextLength());
    return S_OK;
}

// There is a single view whose cookie is 0; GetScreenExt accepts only that cookie.
HRESULT FTextStoreACP::GetActiveView(TsViewCookie* View) {
    if (!View) return E_INVALIDARG;
    *View = 0;
    return S_OK;
}

HRESULT FTextStoreACP::GetTextExt(TsViewCookie, LONG StartIndex, LONG EndIndex, RECT* Rect, BOOL* bClipped) {
    if (!HasReadLock()) return TS_E_NOLOCK;
    // An empty range is refused before the positions are checked.
    if (!Rect || !bClipped || StartIndex == EndIndex) return E_INVALIDARG;
    if (!IsValidPosition(StartIndex) || (EndIndex != -1 && !IsValidPosition(EndIndex))) return TS_E_INVALIDPOS;
    // -1 is the text's end.
    const LONG End = EndIndex == -1 ? LONG(TextContext->GetTextLength()) : EndIndex;
    const uint32 Length = End > StartIndex ? uint32(End - StartIndex) : 0;
    FVector2D Position(0.0f, 0.0f), Size(0.0f, 0.0f);
    *bClipped = TextContext->GetTextBounds(uint32(StartIndex), Length, Position, Size) ? TRUE : FALSE;
    // Floating-point bounds are truncated toward zero to whole pixels.
    Rect->left = LONG(Position.X);
    Rect->top = LONG(Position.Y);
    Rect->right = LONG(Position.X + Size.X);
    Rect->bottom = LONG(Position.Y + Size.Y);
    return S_OK;
}

// Unlike GetTextExt, this needs no lock.
HRESULT FTextStoreACP::GetScreenExt(TsViewCookie View, RECT* Rect) {
    if (View != 0 || !Rect) return E_INVALIDARG;
    FVector2D Position(0.0f, 0.0f), Size(0.0f, 0.0f);
    TextContext->GetScreenBounds(Position, Size);
    Rect->left = LONG(Position.X);
    Rect->top = LONG(Position.Y);
    Rect->right = LONG(Position.X + Size.X);
    Rect->bottom = LONG(Position.Y + Size.Y);
    return S_OK;
}

HRESULT FTextStoreACP::GetWnd(TsViewCookie, HWND* Window) {
    if (!Window) return E_INVALIDARG;
    const TSharedPtr<FGenericWindow> Native = TextContext->GetWindow();
    *Window = Native.IsValid() ? static_cast<HWND>(Native->GetOSWindowHandle()) : nullptr;
    return S_OK;
}

HRESULT FTextStoreACP::OnStartComposition(ITfCompositionView* InComposition, BOOL* bOk) {
    if (!bOk) return E_INVALIDARG;
    // A second composition is refused through bOk while the call still succeeds.
    if (Composition) {
        *bOk = FALSE;
        return S_OK;
    }
    // The reference is held until OnEndComposition or the destructor releases it.
    if (InComposition) InComposition->AddRef();
    Composition = InComposition;
    TextContext->BeginComposition();
    *bOk = TRUE;
    return S_OK;
}

HRESULT FTextStoreACP::OnUpdateComposition(ITfCompositionView* InComposition, ITfRange* Range) {
    // Only the composition that was started may update it; a null range leaves the composition
    // range unchanged.
    if (InComposition != Composition) return E_UNEXPECTED;
    if (!Range) return S_OK;
    ITfRangeACP* RangeACP = nullptr;
    if (Range->QueryInterface(IID_ITfRangeACP, reinterpret_cast<void**>(&RangeACP)) != S_OK || !RangeACP) return E_FAIL;
    LONG Start = 0, Length = 0;
    const HRESULT Read = RangeACP->GetExtent(&Start, &Length);
    // The range interface is released before the result is checked, so every path after the query
    // releases it.
    RangeACP->Release();
    if (Read != S_OK) return E_FAIL;
    TextContext->UpdateCompositionRange(int32(Start), uint32(Length));
    return S_OK;
}

HRESULT FTextStoreACP::OnEndComposition(ITfCompositionView* InComposition) {
    // A null composition matches when none is active, so EndComposition can still run in that
    // case.
    if (InComposition != Composition) return E_UNEXPECTED;
    if (Composition) Composition->Release();
    Composition = nullptr;
    TextContext->EndComposition();
    return S_OK;
}

// Formatted and embedded content is unsupported, but the lock error takes precedence over
// E_NOTIMPL.
HRESULT FTextStoreACP::GetFormattedText(LONG, LONG, IUnknown**) { return HasReadLock() ? E_NOTIMPL : TS_E_NOLOCK; }

HRESULT FTextStoreACP::GetEmbedded(LONG, REFGUID, REFIID, IUnknown**) {
    return HasReadLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

// Needs no lock and is always unsupported.
HRESULT FTextStoreACP::QueryInsertEmbedded(const GUID*, const void*, BOOL*) { return E_NOTIMPL; }

HRESULT FTextStoreACP::InsertEmbedded(DWORD, LONG, LONG, IUnknown*, TS_TEXTCHANGE*) {
    return HasReadWriteLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

// Only a read lock is checked here, even though InsertEmbedded checks for a read-write lock.
HRESULT FTextStoreACP::InsertEmbeddedAtSelection(DWORD, IUnknown*, LONG*, LONG*, TS_TEXTCHANGE*) {
    return HasReadLock() ? E_NOTIMPL : TS_E_NOLOCK;
}

// Marks each supported attribute whose id matches a requested one. Marks are never cleared here,
// and a null list changes nothing.
HRESULT FTextStoreACP::RequestSupportedAttrs(DWORD, ULONG Count, const TS_ATTRID* Attributes) {
    for (ULONG Index = 0; Attributes && Index < Count; ++Index) {
        for (FSupportedAttribute& Attribute : SupportedAttributes) {
            if (Attribute.Id && *Attribute.Id == Attributes[Index]) Attribute.IsRequested = true;
        }
    }
    return S_OK;
}

// The position and flags do not matter, because the supported attributes have the same value
// everywhere; only the attribute list is used.
HRESULT FTextStoreACP::RequestAttrsAtPosition(LONG, ULONG Count, const TS_ATTRID* Attributes, DWORD Flags) {
    return RequestSupportedAttrs(Flags, Count, Attributes);
}

// Returns default values for the marked attributes in SupportedAttributes order, up to Count. The
// marks stay set, so later calls return them again.
HRESULT FTextStoreACP::RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* Values, ULONG* Fetched) {
    if (!Fetched) return E_INVALIDARG;
    *Fetched = 0;
    for (const FSupportedAttribute& Attribute : SupportedAttributes) {
        // A null Values array yields zero fetched while the call still succeeds.
        if (*Fetched >= Count || !Values) break;
        if (!Attribute.IsRequested || !Attribute.Id) continue;
        Values[*Fetched].idAttr = *Attribute.Id;
        Values[*Fetched].dwOverlapId = 0;
        Values[*Fetched].varValue = Attribute.DefaultValue;
        ++*Fetched;
    }
    return S_OK;
}

HRESULT FTextStoreACP::GetACPFromPoint(TsViewCookie, const POINT* Point, DWORD, LONG* Position) {
    if (!HasReadLock()) return TS_E_NOLOCK;
    if (!Point || !Position) return E_INVALIDARG;
    *Position = LONG(TextContext->GetCharacterIndexFromPoint(FVector2D(float(Point->x), float(Point->y))));
    return S_OK;
}
