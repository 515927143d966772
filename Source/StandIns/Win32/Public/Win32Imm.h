// Win32 stand-in: the Input Method Manager and the Text Services Framework objects the engine's
// text input method system uses. Composition comes from SDL's text editing events: a window
// whose input context is associated receives WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and
// WM_IME_ENDCOMPOSITION, and the strings are read back with ImmGetCompositionStringW. The text
// services offer no input processor (the active keyboard profile is a plain keyboard layout),
// as on a system with no text service installed.
#pragma once

#include "Win32Ole.h"
#include "Win32User.h"

using HIMC = HANDLE;
using HKL = HANDLE;
using LANGID = WORD;
using REFGUID = const GUID&;

#define IGP_PROPERTY 0x00000004u
#define IME_PROP_AT_CARET 0x00010000u
#define IME_PROP_SPECIAL_UI 0x00020000u
#define IME_PROP_UNICODE 0x00080000u
#define ISC_SHOWUICOMPOSITIONWINDOW 0x80000000u
#define GCS_COMPSTR 0x0008u
#define GCS_CURSORPOS 0x0080u
#define GCS_RESULTSTR 0x0800u
#define CS_NOMOVECARET 0x4000u
#define NI_COMPOSITIONSTR 0x0015u
#define CPS_COMPLETE 0x0001u
#define CPS_CANCEL 0x0004u
#define CFS_POINT 0x0002u
#define CFS_EXCLUDE 0x0080u

struct CANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};
struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

// The keyboard layout of the thread (one layout here, with the SDL input method behind it).
HKL GetKeyboardLayout(DWORD ThreadId);
HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC Context);
DWORD ImmGetProperty(HKL Layout, DWORD Index);
// Length of the layout's input method file name (without terminator); 0 when it has none.
UINT ImmGetIMEFileNameW(HKL Layout, LPWSTR Buffer, UINT BufferLength);
// Associates the context (null: none, input methods off) with the window; the previous one.
HIMC ImmAssociateContext(HWND Window, HIMC Context);
HIMC ImmGetContext(HWND Window);
BOOL ImmReleaseContext(HWND Window, HIMC Context);
// NI_COMPOSITIONSTR with CPS_COMPLETE commits a running composition, CPS_CANCEL drops it.
BOOL ImmNotifyIME(HIMC Context, DWORD Action, DWORD Index, DWORD Value);
// GCS_COMPSTR / GCS_RESULTSTR: with Bytes 0 the size in bytes, else the bytes copied (no
// terminator). GCS_CURSORPOS: the cursor position in the composition. Negative on error.
LONG ImmGetCompositionStringW(HIMC Context, DWORD Index, LPVOID Buffer, DWORD Bytes);
BOOL ImmSetCandidateWindow(HIMC Context, CANDIDATEFORM* Form);
BOOL ImmSetCompositionWindow(HIMC Context, COMPOSITIONFORM* Form);

// ---- Text Services Framework ----
using TfClientId = DWORD;
using TfEditCookie = DWORD;
#define TF_INVALID_COOKIE 0xFFFFFFFFu
#define TF_POPF_ALL 0x1u
#define TF_PROFILETYPE_INPUTPROCESSOR 1u
#define TF_PROFILETYPE_KEYBOARDLAYOUT 2u
#define TF_IPSINK_FLAG_ACTIVE 1u
#define CONNECT_E_NOCONNECTION HRESULT(0x80040200u)
#define CONNECT_E_ADVISELIMIT HRESULT(0x80040201u)

struct TF_INPUTPROCESSORPROFILE {
    DWORD dwProfileType;
    LANGID langid;
    CLSID clsid;
    GUID guidProfile;
    GUID catid;
    HKL hklSubstitute;
    DWORD dwCaps;
    HKL hkl;
    DWORD dwFlags;
};

struct ITfCompositionView : public IUnknown {};
struct ITfContextOwnerCompositionServices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE TerminateComposition(ITfCompositionView* Composition) = 0;
};
struct ITfContext : public IUnknown {};
struct ITfDocumentMgr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateContext(TfClientId ClientId, DWORD Flags, IUnknown* Store,
                                                    ITfContext** Context, TfEditCookie* EditCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Push(ITfContext* Context) = 0;
    virtual HRESULT STDMETHODCALLTYPE Pop(DWORD Flags) = 0;
};
struct ITfThreadMgr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate(TfClientId* ClientId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Deactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDocumentMgr(ITfDocumentMgr** DocumentManager) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocus(ITfDocumentMgr** DocumentManager) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFocus(ITfDocumentMgr* DocumentManager) = 0;
    virtual HRESULT STDMETHODCALLTYPE AssociateFocus(HWND Window, ITfDocumentMgr* New, ITfDocumentMgr** Previous) = 0;
};
struct ITfSource : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Id, IUnknown* Sink, DWORD* Cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD Cookie) = 0;
};
struct ITfInputProcessorProfiles : public IUnknown {};
struct ITfInputProcessorProfileMgr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetActiveProfile(REFGUID Category, TF_INPUTPROCESSORPROFILE* Profile) = 0;
};
struct ITfInputProcessorProfileActivationSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnActivated(DWORD ProfileType, LANGID LanguageId, REFCLSID ClassId,
                                                  REFGUID Category, REFGUID Profile, HKL Layout, DWORD Flags) = 0;
};
struct ITfActiveLanguageProfileNotifySink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnActivated(REFCLSID ClassId, REFGUID Profile, BOOL Activated) = 0;
};

inline constexpr GUID CLSID_TF_InputProcessorProfiles = {0x33C53A50u, 0xF456u, 0x4884u, {0xB0, 0x49, 0x85, 0xFD, 0x64, 0x3E, 0xCF, 0xED}};
inline constexpr GUID CLSID_TF_ThreadMgr = {0x529A9E6Bu, 0x6587u, 0x4F23u, {0xAB, 0x9E, 0x9C, 0x7D, 0x68, 0x3E, 0x3C, 0x50}};
inline constexpr GUID IID_ITfInputProcessorProfiles = {0x1F02B6C5u, 0x7842u, 0x4EE6u, {0x8A, 0x0B, 0x9A, 0x24, 0x18, 0x3A, 0x95, 0xCA}};
inline constexpr GUID IID_ITfInputProcessorProfileMgr = {0x71C6E74Cu, 0x0F28u, 0x11D8u, {0xA8, 0x2A, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr GUID IID_ITfThreadMgr = {0xAA80E801u, 0x2021u, 0x11D2u, {0x93, 0xE0, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
inline constexpr GUID IID_ITfSource = {0x4EA48A35u, 0x60AEu, 0x446Fu, {0x8F, 0xD6, 0xE6, 0xA8, 0xD8, 0x24, 0x59, 0xF7}};
inline constexpr GUID IID_ITfDocumentMgr = {0xAA80E7F4u, 0x2021u, 0x11D2u, {0x93, 0xE0, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
inline constexpr GUID IID_ITfContext = {0xAA80E7FDu, 0x2021u, 0x11D2u, {0x93, 0xE0, 0x00, 0x60, 0xB0, 0x67, 0xB8, 0x6E}};
inline constexpr GUID IID_ITfContextOwnerCompositionServices = {0x86462810u, 0x593Bu, 0x4916u, {0x97, 0x64, 0x19, 0xC0, 0x8E, 0x9C, 0xE1, 0x10}};
inline constexpr GUID IID_ITfInputProcessorProfileActivationSink = {0x71C6E74Eu, 0x0F28u, 0x11D8u, {0xA8, 0x2A, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
inline constexpr GUID IID_ITfActiveLanguageProfileNotifySink = {0xB246CB75u, 0xA93Eu, 0x4652u, {0xBF, 0x8C, 0xB3, 0xFE, 0x0C, 0xFD, 0x7E, 0x57}};
inline constexpr GUID GUID_TFCAT_TIP_KEYBOARD = {0x34745C63u, 0xB2F0u, 0x4784u, {0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31}};

// ---- Text stores ----
#define TS_LC_CREATE 0
#define TS_LC_CHANGE 1
#define TS_LC_DESTROY 2
struct TS_TEXTCHANGE {
    LONG acpStart;
    LONG acpOldEnd;
    LONG acpNewEnd;
};
using TsViewCookie = DWORD;
// The sink a text service hands the text store; the store tells it of changes it did not make.
struct ITextStoreACPSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnTextChange(DWORD Flags, const TS_TEXTCHANGE* Change) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSelectionChange() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLayoutChange(int LayoutCode, TsViewCookie View) = 0;
    // The lock asked for is held for the length of this call.
    virtual HRESULT STDMETHODCALLTYPE OnLockGranted(DWORD LockFlags) = 0;
};
inline constexpr GUID IID_ITextStoreACPSink = {0x22D44C94u, 0xA419u, 0x4542u, {0xA2, 0x72, 0xAE, 0x26, 0x09, 0x3E, 0xCE, 0xCF}};

// The system version: major in the low byte, minor in the next (6.1 here, the text services'
// newer activation sink is available).
DWORD GetVersion();

// ---- The text store interface a text service reads and edits text through ----
#define TS_LF_SYNC 0x1u
#define TS_LF_READ 0x2u
#define TS_LF_READWRITE 0x6u
#define TS_SD_READONLY 0x1u
#define TS_SS_NOHIDDENTEXT 0x8u
#define TS_DEFAULT_SELECTION ULONG(-1)
#define TS_IAS_NOQUERY 0x1u
#define TS_IAS_QUERYONLY 0x2u
#define TS_E_INVALIDPOS HRESULT(0x80040200u)
#define TS_E_NOLOCK HRESULT(0x80040201u)
#define TS_E_NOSELECTION HRESULT(0x80040205u)
#define TS_E_SYNCHRONOUS HRESULT(0x8004020Au)
#define TS_RT_PLAIN 0
#define TS_AE_START 1
#define TS_AE_END 2
using TS_ATTRID = GUID;
struct VARIANT {
    std::uint16_t vt;
    std::uint64_t Value;
};
struct TS_STATUS {
    DWORD dwDynamicFlags;
    DWORD dwStaticFlags;
};
struct TS_SELECTIONSTYLE {
    int ase;
    BOOL fInterimChar;
};
struct TS_SELECTION_ACP {
    LONG acpStart;
    LONG acpEnd;
    TS_SELECTIONSTYLE style;
};
struct TS_RUNINFO {
    ULONG uCount;
    int type;
};
struct TS_ATTRVAL {
    TS_ATTRID idAttr;
    DWORD dwOverlapId;
    VARIANT varValue;
};
struct ITfRange : public IUnknown {};
struct ITfRangeACP : public ITfRange {
    virtual HRESULT STDMETHODCALLTYPE GetExtent(LONG* Start, LONG* Length) = 0;
};
inline constexpr GUID IID_ITfRangeACP = {0x057A6296u, 0x029Bu, 0x4154u, {0xB7, 0x9A, 0x0D, 0x46, 0x1D, 0x4E, 0xA9, 0x4C}};
// The store a text service reads and edits a document's text through, by character position.
struct ITextStoreACP : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AdviseSink(REFIID Id, IUnknown* Sink, DWORD Mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnadviseSink(IUnknown* Sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestLock(DWORD LockFlags, HRESULT* LockResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(TS_STATUS* Status) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInsert(LONG StartIndex, LONG EndIndex, ULONG Length, LONG* OutStart,
                                                  LONG* OutEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(ULONG Index, ULONG Count, TS_SELECTION_ACP* Selections,
                                                   ULONG* Fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelection(ULONG Count, const TS_SELECTION_ACP* Selections) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(LONG StartIndex, LONG EndIndex, WCHAR* Text, ULONG TextSize,
                                              ULONG* CharactersCopied, TS_RUNINFO* Runs, ULONG RunSize,
                                              ULONG* RunCount, LONG* NextIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(DWORD Flags, LONG StartIndex, LONG EndIndex, const WCHAR* Text,
                                              ULONG Length, TS_TEXTCHANGE* Change) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormattedText(LONG StartIndex, LONG EndIndex, IUnknown** DataObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbedded(LONG Position, REFGUID Service, REFIID Id, IUnknown** Object) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInsertEmbedded(const GUID* Service, const void* Format,
                                                          BOOL* bInsertable) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertEmbedded(DWORD Flags, LONG StartIndex, LONG EndIndex,
                                                     IUnknown* DataObject, TS_TEXTCHANGE* Change) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertTextAtSelection(DWORD Flags, const WCHAR* Text, ULONG Length,
                                                            LONG* OutStart, LONG* OutEnd, TS_TEXTCHANGE* Change) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertEmbeddedAtSelection(DWORD Flags, IUnknown* DataObject, LONG* OutStart,
                                                                LONG* OutEnd, TS_TEXTCHANGE* Change) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestSupportedAttrs(DWORD Flags, ULONG Count,
                                                            const TS_ATTRID* Attributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestAttrsAtPosition(LONG Position, ULONG Count,
                                                             const TS_ATTRID* Attributes, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE RetrieveRequestedAttrs(ULONG Count, TS_ATTRVAL* Values, ULONG* Fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEndACP(LONG* End) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetActiveView(TsViewCookie* View) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetACPFromPoint(TsViewCookie View, const POINT* Point, DWORD Flags,
                                                      LONG* Position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTextExt(TsViewCookie View, LONG StartIndex, LONG EndIndex, RECT* Rect,
                                                 BOOL* bClipped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenExt(TsViewCookie View, RECT* Rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWnd(TsViewCookie View, HWND* Window) = 0;
};
// Told by the text services when a composition in the document starts, changes and ends.
struct ITfContextOwnerCompositionSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnStartComposition(ITfCompositionView* Composition, BOOL* bOk) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUpdateComposition(ITfCompositionView* Composition, ITfRange* Range) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEndComposition(ITfCompositionView* Composition) = 0;
};
inline constexpr GUID IID_ITextStoreACP = {0x28888FE3u, 0xC2A0u, 0x483Au, {0xA3, 0xEA, 0x8C, 0xB1, 0xCE, 0x51, 0xFF, 0x3D}};
inline constexpr GUID IID_ITfContextOwnerCompositionSink = {0x5F20AA40u, 0xB57Au, 0x4F34u, {0x96, 0xAB, 0x35, 0x76, 0xF3, 0x77, 0xCC, 0x79}};
