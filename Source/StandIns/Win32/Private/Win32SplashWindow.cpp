// The painting of application windows: GDI objects, paint contexts over a window's client
// pixels, text, and the window search and update a splash screen needs.
#include "Win32SplashWindow.h"

#include "Win32ErrorMapping.h"
#include "Win32TextRaster.h"
#include "Win32Text.h"
#include "Win32WindowTable.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace Win32StandIn {
namespace {

// The three kinds of drawing object a handle can stand for. Brushes exist only as the stock ones
// made in this file.
enum class EGdiKind { Brush, Font, Bitmap };

// One drawing object, of which only the fields for its kind are used. Fonts use Font; bitmaps use
// Width, Height and Bits, one 32-bit pixel per entry with rows from top to bottom.
struct FGdiObject {
    EGdiKind Kind;
    // Stock objects are shared for the life of the process, and DeletePaintObject leaves them in
    // place.
    bool bStock = false;
    LOGFONTW Font{};
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Bits;
};

// The state behind an HDC from BeginPaint: the window it draws into, the selected font, and the
// text settings TextOutW reads. The font starts as the default GUI font.
struct FPaintContext {
    HWND Window;
    FGdiObject* Font;
    UINT Align = TA_LEFT | TA_TOP;
    int BkMode = OPAQUE;
    COLORREF TextColour = 0;
};

// Built once, thread-safely, on first use: white and black brushes and the default GUI font, each
// at its stock number. Every other index in 0..31, and any index outside that range, yields null.
FGdiObject* StockObject(int Index) {
    static FGdiObject* Objects[32] = {};
    static std::once_flag Once;
    std::call_once(Once, [] {
        for (int Brush : {WHITE_BRUSH, BLACK_BRUSH}) Objects[Brush] = new FGdiObject{EGdiKind::Brush, true};
        FGdiObject* Font = new FGdiObject{EGdiKind::Font, true};
        // TextOutW uses the absolute height, so this font draws at height 11.
        Font->Font.lfHeight = -11;
        Font->Font.lfWeight = FW_NORMAL;
        const std::u16string Face = u"Tahoma";
        // The value-initialised LOGFONTW leaves lfFaceName zero-filled, so copying six characters
        // leaves it terminated.
        std::copy(Face.begin(), Face.end(), Font->Font.lfFaceName);
        Objects[DEFAULT_GUI_FONT] = Font;
    });
    return Index >= 0 && Index < 32 ? Objects[Index] : nullptr;
}

// Objects made by the functions below, and paint contexts, are heap records; the handle is the
// record's address.
std::mutex GGdiMutex;
// Both tables are heap-allocated once and never destroyed, so they stay usable from code running
// during static destruction. Owned records live until erased, and handles are their addresses, so
// each live handle is unique.
std::map<void*, std::unique_ptr<FGdiObject>>& GdiObjects() {
    static auto* Objects = new std::map<void*, std::unique_ptr<FGdiObject>>();
    return *Objects;
}
std::map<HDC, std::unique_ptr<FPaintContext>>& PaintContexts() {
    static auto* Contexts = new std::map<HDC, std::unique_ptr<FPaintContext>>();
    return *Contexts;
}

// Stock objects are checked first, without the lock, since they are never in the table. Null and
// unknown handles give null.
FGdiObject* FindGdiObject(HGDIOBJ Handle) {
    if (!Handle) return nullptr;
    for (int Index = 0; Index < 32; ++Index) {
        if (StockObject(Index) == Handle) return StockObject(Index);
    }
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    auto Found = GdiObjects().find(Handle);
    return Found != GdiObjects().end() ? Found->second.get() : nullptr;
}

HGDIOBJ AddGdiObject(std::unique_ptr<FGdiObject> Object) {
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    // The key is the record's own address, taken before ownership moves into the table.
    HGDIOBJ Handle = Object.get();
    GdiObjects()[Handle] = std::move(Object);
    return Handle;
}

FPaintContext* FindContext(HDC Context) {
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    auto Found = PaintContexts().find(Context);
    return Found != PaintContexts().end() ? Found->second.get() : nullptr;
}

// A window this layer paints: an application window (message-only ones have no pixels).
// Expects the window table's lock.
FWindowRecord* FindPaintableRecord(HWND Window) {
    // Windows without a window procedure, or marked message-only, yield null, so painting calls on
    // them fail.
    FWindowRecord* Record = FindWindowRecord(Window);
    return Record && Record->Procedure && !Record->bMessageOnly ? Record : nullptr;
}

// Brings the pixels to the client area's size, white where new. Expects the lock.
void SizePixelsToClient(FWindowRecord& Record) {
    // The client size is the window rect less the client insets, clamped at 0: a 300-wide rect
    // with 8-pixel insets on each side gives 284.
    const LONG Width = std::max<LONG>(0, Record.Rect.right - Record.Rect.left - Record.ClientInsets.left -
                                             Record.ClientInsets.right);
    const LONG Height = std::max<LONG>(0, Record.Rect.bottom - Record.Rect.top - Record.ClientInsets.top -
                                              Record.ClientInsets.bottom);
    if (Width == Record.PixelsWidth && Height == Record.PixelsHeight) return;
    // New pixels start white with zero alpha. The overlapping top-left block of old rows is copied
    // over, so growing keeps the drawing and shrinking crops it. Equal sizes returned early above,
    // leaving the pixels untouched.
    std::vector<std::uint32_t> Resized(std::size_t(Width) * std::size_t(Height), 0x00FFFFFFu);
    for (LONG Row = 0; Row < std::min(Height, Record.PixelsHeight); ++Row) {
        const auto* Source = Record.Pixels.data() + std::size_t(Row) * std::size_t(Record.PixelsWidth);
        std::copy(Source, Source + std::min(Width, Record.PixelsWidth), Resized.data() + std::size_t(Row) * Width);
    }
    Record.Pixels = std::move(Resized);
    Record.PixelsWidth = Width;
    Record.PixelsHeight = Height;
}

// Shows the pixels on SDL's window surface. Expects the lock.
void PresentWindow(FWindowRecord& Record) {
    // Pixels are 32-bit ARGB rows of PixelsWidth entries. Only the part that fits both the buffer
    // and the surface is converted, into the surface's own format and pitch.
    if (!Record.SdlWindow || Record.Pixels.empty()) return;
    SDL_Window* Window = static_cast<SDL_Window*>(Record.SdlWindow);
    SDL_Surface* Surface = SDL_GetWindowSurface(Window);
    if (!Surface) return;
    const int Width = std::min<int>(Record.PixelsWidth, Surface->w);
    const int Height = std::min<int>(Record.PixelsHeight, Surface->h);
    SDL_ConvertPixels(Width, Height, SDL_PIXELFORMAT_ARGB8888, Record.Pixels.data(), int(Record.PixelsWidth) * 4,
                      Surface->format->format, Surface->pixels, Surface->pitch);
    SDL_UpdateWindowSurface(Window);
}

} // namespace

// Returns the first window in application order that belongs to Thread, is visible and still needs
// painting, limited to Filter when Filter is not null. It takes no lock itself.
HWND NextWindowToPaint(DWORD Thread, HWND Filter) {
    for (HWND Window : ApplicationWindowOrder()) {
        if (Filter && Window != Filter) continue;
        const FWindowRecord* Record = FindWindowRecord(Window);
        if (Record && Record->OwnerThread == Thread && Record->bVisible && Record->bNeedsPaint) return Window;
    }
    return nullptr;
}

// Unknown handles give FALSE, and stock objects report TRUE but are kept. Any other object is
// erased, which frees it and invalidates its handle.
BOOL DeletePaintObject(HGDIOBJ Handle) {
    FGdiObject* Object = FindGdiObject(Handle);
    if (!Object) return FALSE;
    if (Object->bStock) return TRUE;
    std::lock_guard<std::mutex> Lock(GGdiMutex);
    GdiObjects().erase(Handle);
    return TRUE;
}

} // namespace Win32StandIn

using namespace Win32StandIn;

// The window procedure is called after the lock is released, because its WM_PAINT handling reaches
// BeginPaint, which takes the same non-recursive mutex. A hidden window, or one that needs no
// painting, gets TRUE with no message.
BOOL UpdateWindow(HWND Window) {
    WNDPROC Procedure = nullptr;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record || !Record->Procedure) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (Record->bVisible && Record->bNeedsPaint) Procedure = Record->Procedure;
    }
    if (Procedure) Procedure(Window, WM_PAINT, 0, 0);
    return TRUE;
}

// Application windows are searched in their order, then message-only windows, and the first match
// wins. Class names are compared through FoldCase and titles exactly; a null argument matches
// anything.
HWND FindWindowW(LPCWSTR ClassName, LPCWSTR WindowName) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    const std::u16string Key = ClassName ? FoldCase(ClassName) : std::u16string();
    std::vector<HWND> Candidates = ApplicationWindowOrder();
    Candidates.insert(Candidates.end(), MessageOnlyWindows().begin(), MessageOnlyWindows().end());
    for (HWND Window : Candidates) {
        const FWindowRecord* Record = FindWindowRecord(Window);
        if (!Record) continue;
        if ((!ClassName || FoldCase(Record->ClassName) == Key) && (!WindowName || Record->Text == WindowName)) {
            return Window;
        }
    }
    return nullptr;
}

HGDIOBJ GetStockObject(int Object) { return StockObject(Object); }

// The font is copied into a new record, so the caller's LOGFONTW may change afterwards.
HFONT CreateFontIndirectW(const LOGFONTW* Font) {
    if (!Font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Object = std::make_unique<FGdiObject>();
    Object->Kind = EGdiKind::Font;
    Object->Font = *Font;
    return static_cast<HFONT>(AddGdiObject(std::move(Object)));
}

// Fills Buffer and returns the bytes written only for a font with room for a LOGFONTW, or a bitmap
// with room for a BITMAP. Brushes, short buffers and null inputs give 0.
int GetObjectW(HGDIOBJ Handle, int Size, LPVOID Buffer) {
    FGdiObject* Object = FindGdiObject(Handle);
    if (!Object || !Buffer) return 0;
    if (Object->Kind == EGdiKind::Font && Size >= int(sizeof(LOGFONTW))) {
        std::memcpy(Buffer, &Object->Font, sizeof(LOGFONTW));
        return int(sizeof(LOGFONTW));
    }
    if (Object->Kind == EGdiKind::Bitmap && Size >= int(sizeof(BITMAP))) {
        // Rows are Width*4 bytes, in one plane at 32 bits per pixel. bmBits points into the
        // object's own pixels and is valid while the object exists.
        BITMAP Bitmap{0, Object->Width, Object->Height, Object->Width * 4, 1, 32, Object->Bits.data()};
        std::memcpy(Buffer, &Bitmap, sizeof(BITMAP));
        return int(sizeof(BITMAP));
    }
    return 0;
}

// Only fonts can be selected; for any other kind the context keeps its font and null comes back.
// The previous font is returned so the caller can restore it.
HGDIOBJ SelectObject(HDC Context, HGDIOBJ Handle) {
    FPaintContext* Paint = FindContext(Context);
    FGdiObject* Object = FindGdiObject(Handle);
    if (!Paint || !Object || Object->Kind != EGdiKind::Font) return nullptr;
    FGdiObject* Previous = Paint->Font;
    Paint->Font = Object;
    return Previous;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD) {
    // Accepts only 32-bit uncompressed sections with no file mapping, a positive width, a nonzero
    // height and at most 2^28 pixels. For 1024 by -768 the bitmap is 1024 by 768, with 786432
    // zeroed pixels.
    if (!Info || Usage != DIB_RGB_COLORS || Section || Info->bmiHeader.biBitCount != 32 ||
        Info->bmiHeader.biCompression != BI_RGB || Info->bmiHeader.biWidth <= 0 || Info->bmiHeader.biHeight == 0 ||
        std::int64_t(Info->bmiHeader.biWidth) * std::llabs(Info->bmiHeader.biHeight) > (std::int64_t(1) << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto Object = std::make_unique<FGdiObject>();
    Object->Kind = EGdiKind::Bitmap;
    Object->Width = Info->bmiHeader.biWidth;
    Object->Height = int(std::llabs(Info->bmiHeader.biHeight));
    Object->Bits.assign(std::size_t(Object->Width) * std::size_t(Object->Height), 0);
    // Bottom-up sections are kept top-down: only the top-down kind is written through Bits here.
    if (Bits) *Bits = Object->Bits.data();
    return static_cast<HBITMAP>(AddGdiObject(std::move(Object)));
}

// Marks the window painted, sizes its pixels to the client area and hands out a context whose
// handle is its own address. The window lock and the GDI lock are taken one after the other, never
// together.
HDC BeginPaint(HWND Window, PAINTSTRUCT* Paint) {
    if (!Paint) return nullptr;
    LONG Width, Height;
    {
        std::lock_guard<std::mutex> Lock(WindowMutex());
        FWindowRecord* Record = FindPaintableRecord(Window);
        if (!Record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        Record->bNeedsPaint = false;
        SizePixelsToClient(*Record);
        Width = Record->PixelsWidth;
        Height = Record->PixelsHeight;
    }
    auto Context = std::make_unique<FPaintContext>();
    Context->Window = Window;
    Context->Font = StockObject(DEFAULT_GUI_FONT);
    const HDC Handle = reinterpret_cast<HDC>(Context.get());
    {
        std::lock_guard<std::mutex> Lock(GGdiMutex);
        PaintContexts()[Handle] = std::move(Context);
    }
    std::memset(Paint, 0, sizeof(*Paint));
    Paint->hdc = Handle;
    // The whole client area is reported as needing paint; every other field stays zero from the
    // memset.
    Paint->rcPaint = {0, 0, Width, Height};
    return Handle;
}

// The context is discarded first, so its HDC is invalid afterwards, and then the pixels are shown.
// A null Paint still presents the window.
BOOL EndPaint(HWND Window, const PAINTSTRUCT* Paint) {
    if (Paint) {
        std::lock_guard<std::mutex> Lock(GGdiMutex);
        PaintContexts().erase(Paint->hdc);
    }
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindPaintableRecord(Window);
    if (!Record) return FALSE;
    PresentWindow(*Record);
    return TRUE;
}

// Draws only the DST_BITMAP form, with LParam carrying a bitmap handle from CreateDIBSection. The
// brush, callback and WParam are ignored.
BOOL DrawStateW(HDC Context, HBRUSH, DRAWSTATEPROC, LPARAM LParam, WPARAM, int X, int Y, int Width, int Height,
                UINT Flags) {
    FPaintContext* Paint = FindContext(Context);
    FGdiObject* Bitmap = FindGdiObject(reinterpret_cast<HGDIOBJ>(LParam));
    if (!Paint || !Bitmap || Bitmap->Kind != EGdiKind::Bitmap || (Flags & 0xF) != DST_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zero or negative sizes mean the bitmap's own size, and larger sizes are cut to the bitmap.
    // Pixels outside the client area are skipped, so at X = -2 the first two columns are dropped.
    if (Width <= 0) Width = Bitmap->Width;
    if (Height <= 0) Height = Bitmap->Height;
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindPaintableRecord(Paint->Window);
    if (!Record) return FALSE;
    for (int Row = 0; Row < std::min(Height, Bitmap->Height); ++Row) {
        for (int Column = 0; Column < std::min(Width, Bitmap->Width); ++Column) {
            const int TargetX = X + Column;
            const int TargetY = Y + Row;
            if (TargetX < 0 || TargetY < 0 || TargetX >= Record->PixelsWidth || TargetY >= Record->PixelsHeight) continue;
            // The bitmap's top byte is cleared so the window keeps zero alpha, like its white
            // background.
            Record->Pixels[std::size_t(TargetY) * std::size_t(Record->PixelsWidth) + std::size_t(TargetX)] =
                Bitmap->Bits[std::size_t(Row) * std::size_t(Bitmap->Width) + std::size_t(Column)] & 0x00FFFFFFu;
        }
    }
    return TRUE;
}

// These setters return the previous value. An unknown HDC gives 0xFFFFFFFF here and for the
// colour, and 0 for the background mode.
UINT SetTextAlign(HDC Context, UINT Align) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint) return 0xFFFFFFFFu;
    const UINT Previous = Paint->Align;
    Paint->Align = Align;
    return Previous;
}

int SetBkMode(HDC Context, int Mode) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint) return 0;
    const int Previous = Paint->BkMode;
    Paint->BkMode = Mode;
    return Previous;
}

COLORREF SetTextColor(HDC Context, COLORREF Colour) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint) return 0xFFFFFFFFu;
    const COLORREF Previous = Paint->TextColour;
    Paint->TextColour = Colour;
    return Previous;
}

// A null Text is accepted only with Count 0. The draw record is built before the window lock is
// taken, and the magnitude of lfHeight is the height, so -11 and 11 both draw at 11.
BOOL TextOutW(HDC Context, int X, int Y, LPCWSTR Text, int Count) {
    FPaintContext* Paint = FindContext(Context);
    if (!Paint || Count < 0 || (!Text && Count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LOGFONTW& Font = Paint->Font->Font;
    FWin32TextDraw Draw{X, Y, std::u16string(Text, std::size_t(Count)), Paint->TextColour, Paint->Align,
                        int(std::labs(long(Font.lfHeight))), int(Font.lfWeight), std::u16string(Font.lfFaceName)};
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindPaintableRecord(Paint->Window);
    if (!Record) return FALSE;
    FTextRasterTarget Target{Record->Pixels.data(), int(Record->PixelsWidth), int(Record->PixelsHeight)};
    // Weights from FW_BOLD upward draw bold. Any alignment with the TA_RIGHT bit set anchors the
    // text's right end at X, and the colour is split into its red, green and blue bytes.
    RasteriseText(Target, Draw.X, Draw.Y, Draw.Text, Draw.FontHeight, Draw.FontWeight >= FW_BOLD,
                  (Draw.Align & TA_RIGHT) != 0, GetRValue(Draw.Colour), GetGValue(Draw.Colour), GetBValue(Draw.Colour));
    // The draw is also kept on the window, and Win32StandInGetWindowTextDraws returns copies of
    // it.
    Record->TextDraws.push_back(std::move(Draw));
    return TRUE;
}

// Returns a copy of the window's recorded text draws, empty for unknown or unpaintable windows.
std::vector<FWin32TextDraw> Win32StandInGetWindowTextDraws(HWND Window) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindPaintableRecord(Window);
    return Record ? Record->TextDraws : std::vector<FWin32TextDraw>();
}

bool Win32StandInGetWindowPixels(HWND Window, std::vector<std::uint32_t>& Pixels, int& Width, int& Height) {
    std::lock_guard<std::mutex> Lock(WindowMutex());
    FWindowRecord* Record = FindPaintableRecord(Window);
    if (!Record) return false;
    // Sizing first means a window that was never painted still yields a client-sized white buffer.
    SizePixelsToClient(*Record);
    Pixels = Record->Pixels;
    Width = int(Record->PixelsWidth);
    Height = int(Record->PixelsHeight);
    return true;
}
