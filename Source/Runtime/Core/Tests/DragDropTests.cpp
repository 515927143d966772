// Text and files dragged from other programs onto a window: how the dragged data is read, and
// when the message handler hears of it (at once on the game thread, else at the next tick).
#include "WindowsApplicationTestHelpers.h"

#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"

#include "Win32Clipboard.h"
#include "Win32Ole.h"

#include <cstring>
#include <map>
#include <thread>

namespace {

using namespace WindowsAppTest;

// A data object offering fixed blocks by format; counts the blocks handed out and released.
class FFixedDataObject : public IDataObject {
public:
    // Bytes per clipboard format; offering a format again replaces its block.
    std::map<CLIPFORMAT, std::vector<char>> Blocks;
    // Counts successful GetData calls, so a test can show a format was never read.
    int32 Handed = 0;
    // Every block handed out, kept so a test can check afterwards that the receiver freed it.
    std::vector<HGLOBAL> HandedBlocks;

    void Offer(CLIPFORMAT Format, const void* Bytes, size_t Size) {
        const char* Start = static_cast<const char*>(Bytes);
        Blocks[Format] = std::vector<char>(Start, Start + Size);
    }
    void OfferWide(CLIPFORMAT Format, const std::u16string& Text) {
        // The size includes the terminating zero: (size + 1) two-byte units.
        Offer(Format, Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
    }

    // No other interface is offered, and AddRef and Release return a fixed 1 because the object
    // lives on the test's stack.
    HRESULT QueryInterface(REFIID, void** Object) override {
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Serves only whole-content HGLOBAL requests with lindex -1 and no target device; anything
    // else is refused, even for an offered format.
    HRESULT QueryGetData(FORMATETC* Format) override {
        if (Format->dwAspect != DVASPECT_CONTENT || Format->lindex != -1 || Format->tymed != TYMED_HGLOBAL ||
            Format->ptd != nullptr) {
            return DV_E_FORMATETC;
        }
        return Blocks.count(Format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    // Each call copies the stored bytes into a new movable global block and hands it over with a
    // null pUnkForRelease, so releasing the medium frees the block.
    HRESULT GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
        if (QueryGetData(Format) != S_OK) return DV_E_FORMATETC;
        const std::vector<char>& Bytes = Blocks[Format->cfFormat];
        const HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
        std::memcpy(GlobalLock(Block), Bytes.data(), Bytes.size());
        GlobalUnlock(Block);
        Medium->tymed = TYMED_HGLOBAL;
        Medium->hGlobal = Block;
        Medium->pUnkForRelease = nullptr;
        ++Handed;
        HandedBlocks.push_back(Block);
        return S_OK;
    }
};

// A DROPFILES block with the names after the header, ending in an empty name.
template <typename CharType>
std::vector<char> DropFilesBlock(const std::vector<std::basic_string<CharType>>& Names) {
    // pFiles is the byte offset of the first name, directly after the header; fWide says whether
    // names use two-byte characters.
    DROPFILES Header{};
    Header.pFiles = sizeof(DROPFILES);
    Header.fWide = sizeof(CharType) == 2 ? TRUE : FALSE;
    std::vector<char> Bytes(sizeof(Header));
    std::memcpy(Bytes.data(), &Header, sizeof(Header));
    for (const auto& Name : Names) {
        const char* Start = reinterpret_cast<const char*>(Name.c_str());
        // Each name is copied together with its terminator.
        Bytes.insert(Bytes.end(), Start, Start + (Name.size() + 1) * sizeof(CharType));
    }
    // One more zero character ends the list, after the last name's own terminator.
    Bytes.insert(Bytes.end(), sizeof(CharType), 0);
    return Bytes;
}

class FDragDropTest : public FWindowsApplicationTest {
protected:
    // The test window also serves as the OLE drop target.
    IDropTarget* Target() { return static_cast<IDropTarget*>(Window.Get()); }

    void PushDrop(Uint32 Type, const char* Item) {
        SDL_Event Event{};
        Event.type = Type;
        Event.drop.windowID = SdlId;
        // Drop events carry a heap copy of the item made with SDL_strdup; begin and complete
        // events pass null.
        Event.drop.file = Item ? SDL_strdup(Item) : nullptr;
        SDL_PushEvent(&Event);
    }
};

TEST_F(FDragDropTest, TheDataObjectIsReadInOrderOfPreference) {
    // Unicode text wins over ANSI text, which wins over files.
    FFixedDataObject Both;
    Both.OfferWide(CF_UNICODETEXT, u"wide \u00e9t\u00e9");
    Both.Offer(CF_TEXT, "ansi", 5);
    Both.Offer(CF_HDROP, DropFilesBlock<char16_t>({u"C:/a.txt"}).data(), DropFilesBlock<char16_t>({u"C:/a.txt"}).size());
    DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Target()->DragEnter(&Both, 0, POINTL{1, 2}, &Effect), S_OK);
    // Only the Unicode block was read: one announcement, and a single block handed out.
    EXPECT_EQ(Handler->Take(), std::vector<std::string>{"DragEnterText"});
    EXPECT_TRUE(Handler->DraggedText == FString(u"wide \u00e9t\u00e9"));
    // An effect offered as copy-or-move comes back as copy alone.
    EXPECT_EQ(Effect, DWORD(EDropEffect::Copy));
    EXPECT_EQ(Both.Handed, 1);

    // ANSI text comes through the code page; a byte it does not assign becomes '?'.
    FFixedDataObject Ansi;
    // The size of 10 counts the terminating zero after the nine characters.
    Ansi.Offer(CF_TEXT, "caf\xe9 \x80 \x81!", 10);
    Target()->DragEnter(&Ansi, 0, POINTL{0, 0}, &Effect);
    EXPECT_TRUE(Handler->DraggedText == FString(u"caf\u00e9 \u20ac ?!"));

    // Three files, wide and ANSI, in the order of the list.
    for (const bool bWide : {true, false}) {
        FFixedDataObject Files;
        const std::vector<char> Block =
            bWide ? DropFilesBlock<char16_t>({u"C:/One.txt", u"D:/Two \u00e9.png", u"E:/Three"})
                  : DropFilesBlock<char>({"C:/One.txt", "D:/Two \xe9.png", "E:/Three"});
        Files.Offer(CF_HDROP, Block.data(), Block.size());
        // Take clears earlier records, so only this enter's record is compared.
        Handler->Take();
        Target()->DragEnter(&Files, 0, POINTL{0, 0}, &Effect);
        // Streaming bWide labels a failure with the width of the block being tested.
        EXPECT_EQ(Handler->Take(), std::vector<std::string>{"DragEnterFiles 3"}) << bWide;
        ASSERT_EQ(Handler->DraggedFiles.Num(), 3);
        EXPECT_TRUE(Handler->DraggedFiles[0] == FString(u"C:/One.txt"));
        EXPECT_TRUE(Handler->DraggedFiles[1] == FString(u"D:/Two \u00e9.png"));
        EXPECT_TRUE(Handler->DraggedFiles[2] == FString(u"E:/Three"));
    }
}

TEST_F(FDragDropTest, DataWithoutAUsableFormatIsNotAnnounced) {
    FFixedDataObject Nothing;
    // Format 2 is offered, but it is none of the three formats the target reads.
    Nothing.Offer(CLIPFORMAT(2), "bitmap", 6);
    DWORD Effect = DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(Target()->DragEnter(&Nothing, 0, POINTL{0, 0}, &Effect), S_OK);
    EXPECT_TRUE(Handler->Take().empty());
    // When nothing usable is found the effect is left as it was given.
    EXPECT_EQ(Effect, DROPEFFECT_MOVE | DROPEFFECT_LINK);
    EXPECT_EQ(Nothing.Handed, 0);
    // A null data object is also accepted and leaves the effect unchanged.
    EXPECT_EQ(Target()->DragEnter(nullptr, 0, POINTL{0, 0}, &Effect), S_OK);
    EXPECT_EQ(Effect, DROPEFFECT_MOVE | DROPEFFECT_LINK);
}

TEST_F(FDragDropTest, BlocksAreReleasedAndReadsStayInsideThem) {
    // Text without its terminator, and a file list whose last name runs to the block's end.
    FFixedDataObject Unterminated;
    // Exactly three characters and no terminator, so the reader must stop at the block's end.
    Unterminated.Offer(CF_UNICODETEXT, u"abc", 3 * sizeof(char16_t));
    DWORD Effect = 0;
    Target()->DragEnter(&Unterminated, 0, POINTL{0, 0}, &Effect);
    EXPECT_TRUE(Handler->DraggedText == FString(u"abc"));
    ASSERT_EQ(Unterminated.HandedBlocks.size(), 1u);
    // The medium was released: the block is no longer a block.
    EXPECT_EQ(GlobalLock(Unterminated.HandedBlocks[0]), nullptr);

    std::vector<char> Block = DropFilesBlock<char16_t>({u"C:/Kept", u"C:/Cut"});
    // Dropping the last 4 bytes removes both the list's final zero and the terminator of C:/Cut,
    // so that name runs to the end and is not reported.
    Block.resize(Block.size() - 4);
    FFixedDataObject Cut;
    Cut.Offer(CF_HDROP, Block.data(), Block.size());
    Target()->DragEnter(&Cut, 0, POINTL{0, 0}, &Effect);
    ASSERT_EQ(Handler->DraggedFiles.Num(), 1);
    EXPECT_TRUE(Handler->DraggedFiles[0] == FString(u"C:/Kept"));

    // A header that points past the block gives an empty list.
    DROPFILES Bad{};
    // An offset of 4096 lies far past this header-only block.
    Bad.pFiles = 4096;
    Bad.fWide = TRUE;
    FFixedDataObject Past;
    Past.Offer(CF_HDROP, &Bad, sizeof(Bad));
    Target()->DragEnter(&Past, 0, POINTL{0, 0}, &Effect);
    EXPECT_EQ(Handler->DraggedFiles.Num(), 0);
}

TEST_F(FDragDropTest, OverLeaveAndDropOnTheGameThreadAnswerAtOnce) {
    // The handler's answer becomes the effect reported back to OLE.
    Handler->DropAnswer = EDropEffect::Link;
    DWORD Effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target()->DragOver(0, POINTL{0, 0}, &Effect), S_OK);
    EXPECT_EQ(Effect, DROPEFFECT_LINK);
    EXPECT_EQ(Target()->DragLeave(), S_OK);
    FFixedDataObject Text;
    Text.OfferWide(CF_UNICODETEXT, u"x");
    Effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target()->Drop(&Text, 0, POINTL{0, 0}, &Effect), S_OK);
    EXPECT_EQ(Effect, DROPEFFECT_LINK);
    // Each call reached the handler at once, in the order it was made.
    EXPECT_EQ(Handler->Take(), (std::vector<std::string>{"DragOver", "DragLeave", "DragDrop"}));
}

TEST_F(FDragDropTest, OtherThreadsWaitForTheNextTick) {
    // This thread is the game thread for the test, so the OLE thread below is not.
    const uint32 OldGameThread = GGameThreadIdentifier;
    const bool bOldKnown = GGameThreadKnown;
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    FFixedDataObject Text;
    Text.OfferWide(CF_UNICODETEXT, u"later");
    // Filled with 7 to show that the deferred calls leave each effect untouched; DragLeave takes
    // no effect, so Effects[2] is never passed.
    DWORD Effects[4] = {7, 7, 7, 7};
    std::thread Ole([&] {
        Target()->DragEnter(&Text, 0, POINTL{0, 0}, &Effects[0]);
        Target()->DragOver(0, POINTL{0, 0}, &Effects[1]);
        Target()->DragLeave();
        Target()->Drop(&Text, 0, POINTL{0, 0}, &Effects[3]);
    });
    Ole.join();
    GGameThreadIdentifier = OldGameThread;
    GGameThreadKnown = bOldKnown;
    EXPECT_TRUE(Handler->Take().empty());
    EXPECT_EQ(Effects[0], 7u);
    EXPECT_EQ(Effects[1], 7u);
    EXPECT_EQ(Effects[3], 7u);
    // The queued operations are delivered here, in the order they were queued.
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_EQ(Handler->Take(), (std::vector<std::string>{"DragEnterText", "DragOver", "DragLeave", "DragDrop"}));
    EXPECT_TRUE(Handler->DraggedText == FString(u"later"));
    // The queue was emptied.
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_TRUE(Handler->Take().empty());
}

TEST_F(FDragDropTest, AWindowTheApplicationNoLongerOwnsHearsNothing) {
    FDeferredDragDropOperation Operation;
    Operation.Action = EDragDropOLEAction::Drop;
    // A window handle the application never created.
    Operation.HWnd = reinterpret_cast<HWND>(uintptr_t(0xdead0));
    Application->DeferDragDropOperation(Operation);
    // The queued drop for that window is discarded without reaching the handler.
    Application->ProcessDeferredEvents(0.0f);
    EXPECT_TRUE(Handler->Take().empty());
    FDragDropOLEData Data;
    Data.Type = 1;
    // Delivering straight to an unknown window returns 0.
    EXPECT_EQ(Application->DeliverDragDropOperation(EDragDropOLEAction::DragEnter, Operation.HWnd, Data), 0);
}

TEST_F(FDragDropTest, DesktopDropsReachTheHandlerThroughThePump) {
    // Files between a begin and a complete arrive as one list, then are dropped.
    PushDrop(SDL_DROPBEGIN, nullptr);
    PushDrop(SDL_DROPFILE, "/home/user/one.txt");
    PushDrop(SDL_DROPFILE, "/home/user/t\xc3\xa9o.png");
    PushDrop(SDL_DROPFILE, "/home/user/three");
    PushDrop(SDL_DROPCOMPLETE, nullptr);
    Frame();
    // The three files arrive as one enter followed by one drop.
    EXPECT_EQ(Handler->Take(), (std::vector<std::string>{"DragEnterFiles 3", "DragDrop"}));
    ASSERT_EQ(Handler->DraggedFiles.Num(), 3);
    EXPECT_TRUE(Handler->DraggedFiles[1] == FString(u"/home/user/t\u00e9o.png"));

    // Text on its own; a refused enter ends in a leave.
    PushDrop(SDL_DROPTEXT, "dragged words");
    Frame();
    EXPECT_EQ(Handler->Take(), (std::vector<std::string>{"DragEnterText", "DragDrop"}));
    EXPECT_TRUE(Handler->DraggedText == FString(u"dragged words"));
    // A None answer to the enter makes the drop end in a leave instead.
    Handler->DropAnswer = EDropEffect::None;
    PushDrop(SDL_DROPFILE, "/tmp/refused");
    Frame();
    EXPECT_EQ(Handler->Take(), (std::vector<std::string>{"DragEnterFiles 1", "DragLeave"}));
}

} // namespace
