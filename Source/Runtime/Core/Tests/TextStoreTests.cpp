// The text store a text service edits a text input context through: locks, positions,
// selection, insertion and the advise sink.
#include "../Private/Windows/TextStoreACP.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The input context starts with "hello world" (11 characters), a selection from 2 of length 3
// ("llo") and the caret at the start of the selection.
class FStoreTestContext : public ITextInputContext {
public:
    FString Text = u"hello world";
    uint32 Begin = 2, Length = 3;
    ECaretPosition::Type Caret = ECaretPosition::Beginning;
    bool IsReadOnly() override { return false; }
    uint32 GetTextLength() override { return uint32(Text.Len()); }
    void GetSelectionRange(uint32& B, uint32& L, ECaretPosition::Type& C) override { B = Begin, L = Length, C = Caret; }
    void SetSelectionRange(const uint32 B, const uint32 L, const ECaretPosition::Type C) override { Begin = B, Length = L, Caret = C; }
    void GetTextInRange(const uint32 B, const uint32 L, FString& Out) override { Out = Text.Mid(int32(B), int32(L)); }
    void SetTextInRange(const uint32 B, const uint32 L, const FString& In) override {
        // The range from B to B+L is replaced by In, so inserted text can be longer or shorter
        // than what it replaces.
        Text = Text.Left(int32(B)) + In + Text.Mid(int32(B + L));
    }
    int32 GetCharacterIndexFromPoint(const FVector2D&) override { return 0; }
    // Every range reports the same box at (10.7, 20.2) with size 5 by 8. The extent test expects
    // left 10 and bottom 28, since 20.2 + 8 = 28.2.
    bool GetTextBounds(const uint32, const uint32, FVector2D& P, FVector2D& S) override {
        P = FVector2D(10.7f, 20.2f);
        S = FVector2D(5.0f, 8.0f);
        return true;
    }
    void GetScreenBounds(FVector2D& P, FVector2D& S) override { P = S = FVector2D(0.0f, 0.0f); }
    TSharedPtr<FGenericWindow> GetWindow() override { return nullptr; }
    void BeginComposition() override {}
    void UpdateCompositionRange(const int32, const uint32) override {}
    void EndComposition() override {}
};

// A sink that runs the test's body while the lock is held.
class FLockSink : public ITextStoreACPSink {
public:
    // The body runs inside OnLockGranted, which is where calls to the store hold the granted lock.
    std::function<void()> WhileLocked;
    HRESULT QueryInterface(REFIID Id, void** Object) override {
        if (Id == IID_IUnknown || Id == IID_ITextStoreACPSink) {
            *Object = static_cast<ITextStoreACPSink*>(this);
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    // The sink lives on the stack of the fixture, so its counts are fixed and never free it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnTextChange(DWORD, const TS_TEXTCHANGE*) override { return S_OK; }
    HRESULT OnSelectionChange() override { return S_OK; }
    HRESULT OnLayoutChange(int, TsViewCookie) override { return S_OK; }
    HRESULT OnLockGranted(DWORD) override {
        if (WhileLocked) WhileLocked();
        return S_OK;
    }
};

class FTextStoreTest : public ::testing::Test {
protected:
    TSharedRef<FStoreTestContext> Context = MakeShared<FStoreTestContext>();
    // The store starts with the count from new, and TearDown's single Release is expected to drop
    // it.
    FTextStoreACP* Store = new FTextStoreACP(Context);
    FLockSink Sink;
    // Every test starts with Sink advised, because a lock request is granted by calling back into
    // the advised sink.
    void SetUp() override { ASSERT_EQ(Store->AdviseSink(IID_ITextStoreACPSink, &Sink, 0), S_OK); }
    void TearDown() override { Store->Release(); }
    // The lock request must return S_OK. The result written to Result is not checked here.
    void Locked(DWORD Flags, std::function<void()> Body) {
        Sink.WhileLocked = std::move(Body);
        HRESULT Result = E_FAIL;
        EXPECT_EQ(Store->RequestLock(Flags, &Result), S_OK);
    }
};

// Reading without a lock is refused. Inside a read lock, a nested request returns E_FAIL with
// TS_E_SYNCHRONOUS in its result, and a selection change is still refused because the lock is
// read-only.
TEST_F(FTextStoreTest, LocksAreNeededAndNotNested) {
    LONG End = 0;
    EXPECT_EQ(Store->GetEndACP(&End), TS_E_NOLOCK);
    Locked(TS_LF_READ | TS_LF_SYNC, [&] {
        EXPECT_EQ(Store->GetEndACP(&End), S_OK);
        HRESULT Inner = S_OK;
        EXPECT_EQ(Store->RequestLock(TS_LF_READ, &Inner), E_FAIL);
        EXPECT_EQ(Inner, TS_E_SYNCHRONOUS);
        TS_SELECTION_ACP Selection{0, 1, {TS_AE_END, FALSE}};
        EXPECT_EQ(Store->SetSelection(1, &Selection), TS_E_NOLOCK);
    });
    EXPECT_EQ(End, 11);
}

TEST_F(FTextStoreTest, TextSelectionAndExtents) {
    Locked(TS_LF_READ, [&] {
        WCHAR Buffer[32] = {};
        ULONG Copied = 0, Runs = 0;
        TS_RUNINFO Run[1];
        LONG Next = 0;
        // An end of -1 reads to the end of the text, so reading from 6 gives "world", and the next
        // position is 11.
        EXPECT_EQ(Store->GetText(6, -1, Buffer, 32, &Copied, Run, 1, &Runs, &Next), S_OK);
        EXPECT_EQ(FString(Buffer), FString(u"world"));
        EXPECT_EQ(Next, 11);
        // Position 12 lies beyond the 11 characters.
        EXPECT_EQ(Store->GetText(12, -1, Buffer, 32, &Copied, Run, 1, &Runs, &Next), TS_E_INVALIDPOS);
        // A reversed range reads nothing.
        EXPECT_EQ(Store->GetText(5, 2, Buffer, 32, &Copied, Run, 1, &Runs, &Next), S_OK);
        EXPECT_EQ(Copied, 0u);

        TS_SELECTION_ACP Selection{};
        ULONG Fetched = 0;
        // Index 0 reports no selection, while TS_DEFAULT_SELECTION returns the context's range 2
        // to 5. The active end is the start because the caret sits at the beginning.
        EXPECT_EQ(Store->GetSelection(0, 1, &Selection, &Fetched), TS_E_NOSELECTION);
        EXPECT_EQ(Store->GetSelection(TS_DEFAULT_SELECTION, 1, &Selection, &Fetched), S_OK);
        EXPECT_EQ(Selection.acpStart, 2);
        EXPECT_EQ(Selection.acpEnd, 5);
        EXPECT_EQ(Selection.style.ase, TS_AE_START);

        RECT Rect{};
        BOOL bClipped = FALSE;
        // An empty range from 4 to 4 is invalid. The range 1 to 3 gets the context's fixed box.
        EXPECT_EQ(Store->GetTextExt(0, 4, 4, &Rect, &bClipped), E_INVALIDARG);
        EXPECT_EQ(Store->GetTextExt(0, 1, 3, &Rect, &bClipped), S_OK);
        EXPECT_EQ(Rect.left, 10);
        EXPECT_EQ(Rect.bottom, 28);
        EXPECT_TRUE(bClipped);
    });
}

TEST_F(FTextStoreTest, InsertingReplacesTheSelection) {
    Locked(TS_LF_READWRITE, [&] {
        LONG Start = 0, End = 0;
        TS_TEXTCHANGE Change{};
        // Only the first 2 of the 4 characters are used, so "XY" replaces "llo" at 2 to 5. The
        // change record goes from old end 5 to new end 4, and the context's selection moves to 4.
        EXPECT_EQ(Store->InsertTextAtSelection(0, u"XYZW", 2, &Start, &End, &Change), S_OK);
        EXPECT_EQ(Context->Text, FString(u"heXY world"));
        EXPECT_EQ(Start, 2);
        EXPECT_EQ(End, 4);
        EXPECT_EQ(Change.acpOldEnd, 5);
        EXPECT_EQ(Change.acpNewEnd, 4);
        EXPECT_EQ(Context->Begin, 4u);
        EXPECT_EQ(Store->InsertTextAtSelection(0, nullptr, 3, &Start, &End, &Change), E_INVALIDARG);
        // Replacing 0 to 2 ("he") with "J" gives "JXY world". An end of 40 is rejected as out of
        // range.
        EXPECT_EQ(Store->SetText(0, 0, 2, u"J", 1, &Change), S_OK);
        EXPECT_EQ(Context->Text, FString(u"JXY world"));
        EXPECT_EQ(Store->SetText(0, 0, 40, u"J", 1, &Change), TS_E_INVALIDPOS);
    });
}

// Formatted text and embedded objects are refused without a lock. Under a read lock, formatted
// text gives E_NOTIMPL and embedding still gives TS_E_NOLOCK.
TEST_F(FTextStoreTest, EmbeddedObjectsAndAttributesAreNotOffered) {
    IUnknown* Object = nullptr;
    EXPECT_EQ(Store->GetFormattedText(0, 1, &Object), TS_E_NOLOCK);
    EXPECT_EQ(Store->InsertEmbedded(0, 0, 1, nullptr, nullptr), TS_E_NOLOCK);
    Locked(TS_LF_READ, [&] {
        EXPECT_EQ(Store->GetFormattedText(0, 1, &Object), E_NOTIMPL);
        EXPECT_EQ(Store->InsertEmbedded(0, 0, 1, nullptr, nullptr), TS_E_NOLOCK);
    });
    // Attribute requests need no lock, and retrieving them returns none, overwriting the 7 in
    // Fetched with 0.
    const TS_ATTRID Asked = IID_IUnknown;
    EXPECT_EQ(Store->RequestSupportedAttrs(0, 1, &Asked), S_OK);
    TS_ATTRVAL Values[2];
    ULONG Fetched = 7;
    EXPECT_EQ(Store->RetrieveRequestedAttrs(2, Values, &Fetched), S_OK);
    EXPECT_EQ(Fetched, 0u);
}

TEST_F(FTextStoreTest, OneAdviseSinkAtATime) {
    // Advising the same sink again with another mask succeeds. A second, different sink hits the
    // advise limit, and unadvising a sink that was never advised reports no connection.
    EXPECT_EQ(Store->AdviseSink(IID_ITextStoreACPSink, &Sink, 5), S_OK);
    FLockSink Other;
    EXPECT_EQ(Store->AdviseSink(IID_ITextStoreACPSink, &Other, 0), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(Store->UnadviseSink(&Other), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(Store->UnadviseSink(&Sink), S_OK);
    HRESULT Result = S_OK;
    // Once the only sink is removed, no sink can grant the lock, and the request fails.
    EXPECT_EQ(Store->RequestLock(TS_LF_READ, &Result), E_FAIL);
}

} // namespace

namespace {
// The composition view answers no interfaces and keeps fixed counts. Its only use is as an
// identity passed to the composition sink.
class FTestCompositionView : public ITfCompositionView {
public:
  HRESULT QueryInterface(REFIID, void **Object) override {
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
};
} // namespace

// A text service knows the store only through the interfaces it asks for, so
// each must be reachable and callable through its own pointer, sharing the
// object's one count.
TEST_F(FTextStoreTest, InterfacesAreReachableThroughQueryInterface) {
  ITextStoreACP *TextStore = nullptr;
  // The store must answer ITextStoreACP, and its static status flags are just TS_SS_NOHIDDENTEXT.
  ASSERT_EQ(Store->QueryInterface(IID_ITextStoreACP,
                                  reinterpret_cast<void **>(&TextStore)),
            S_OK);
  ASSERT_NE(TextStore, nullptr);
  TS_STATUS Status{};
  EXPECT_EQ(TextStore->GetStatus(&Status), S_OK);
  EXPECT_EQ(Status.dwStaticFlags, DWORD(TS_SS_NOHIDDENTEXT));
  HRESULT LockResult = S_OK;
  // The lock is requested through the interface pointer, and the read inside the body goes through
  // that pointer too.
  Sink.WhileLocked = [&] {
    LONG End = -1;
    EXPECT_EQ(TextStore->GetEndACP(&End), S_OK);
    EXPECT_EQ(End, 11);
  };
  EXPECT_EQ(TextStore->RequestLock(TS_LF_READ, &LockResult), S_OK);

  ITfContextOwnerCompositionSink *CompositionSink = nullptr;
  ASSERT_EQ(Store->QueryInterface(IID_ITfContextOwnerCompositionSink,
                                  reinterpret_cast<void **>(&CompositionSink)),
            S_OK);
  ASSERT_NE(CompositionSink, nullptr);
  FTestCompositionView View, OtherView;
  BOOL bOk = FALSE;
  // Starting a composition with View is accepted. Ending it with a different view is rejected as
  // unexpected, and ending it with View succeeds.
  EXPECT_EQ(CompositionSink->OnStartComposition(&View, &bOk), S_OK);
  EXPECT_TRUE(bOk);
  EXPECT_EQ(CompositionSink->OnEndComposition(&OtherView), E_UNEXPECTED);
  EXPECT_EQ(CompositionSink->OnEndComposition(&View), S_OK);

  // The sink's IUnknown is the object's: it answers the same pointers and
  // counts the same.
  ITextStoreACP *FromSink = nullptr;
  ASSERT_EQ(CompositionSink->QueryInterface(
                IID_ITextStoreACP, reinterpret_cast<void **>(&FromSink)),
            S_OK);
  EXPECT_EQ(FromSink, TextStore);
  IUnknown *Identity = nullptr;
  ASSERT_EQ(CompositionSink->QueryInterface(
                IID_IUnknown, reinterpret_cast<void **>(&Identity)),
            S_OK);
  EXPECT_EQ(Identity, static_cast<IUnknown *>(TextStore));
  // The count is 5: 1 from new plus 4 successful QueryInterface calls. Each Release lowers the
  // same counter, leaving the 1 that TearDown releases.
  EXPECT_EQ(Store->ReferenceCount, 5);
  EXPECT_EQ(CompositionSink->Release(), 4u);
  EXPECT_EQ(Identity->Release(), 3u);
  EXPECT_EQ(FromSink->Release(), 2u);
  EXPECT_EQ(TextStore->Release(), 1u);

  // Unknown starts non-null so the test can see that a failed QueryInterface writes nullptr.
  void *Unknown = &Status;
  EXPECT_EQ(Store->QueryInterface(IID_ITfContext, &Unknown), E_NOINTERFACE);
  EXPECT_EQ(Unknown, nullptr);
}
