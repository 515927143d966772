// Win32 stand-in: the component-object start-up of user interface threads (OLE), the drop-target
// registration of windows, the component classes the engine asks for and the desktop window
// manager's attributes. No other program can drag anything here. Component objects themselves
// (IUnknown, CoCreateInstance) are those of Win32ComObjects.h.
#pragma once

#include "Win32Com.h"
#include "Win32ComObjects.h"
#include "Win32Window.h"

#define E_UNEXPECTED HRESULT(0x8000FFFFu)
#define DRAGDROP_E_ALREADYREGISTERED HRESULT(0x80040101u)
#define DRAGDROP_E_NOTREGISTERED HRESULT(0x80040100u)
#define DRAGDROP_E_INVALIDHWND HRESULT(0x80040102u)
#define STDMETHODCALLTYPE

inline bool operator==(const GUID& A, const GUID& B) {
    return A.Data1 == B.Data1 && A.Data2 == B.Data2 && A.Data3 == B.Data3 &&
           A.Data4[0] == B.Data4[0] && A.Data4[1] == B.Data4[1] && A.Data4[2] == B.Data4[2] &&
           A.Data4[3] == B.Data4[3] && A.Data4[4] == B.Data4[4] && A.Data4[5] == B.Data4[5] &&
           A.Data4[6] == B.Data4[6] && A.Data4[7] == B.Data4[7];
}

struct POINTL {
    LONG x;
    LONG y;
};
struct IDataObject;
using DROPEFFECT = DWORD;
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
struct IDropTarget : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* DataObject, DWORD KeyState, POINTL Point,
                                                DWORD* Effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
    virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* DataObject, DWORD KeyState, POINTL Point, DWORD* Effect) = 0;
};
// {00000122-0000-0000-C000-000000000046}
inline constexpr GUID IID_IDropTarget = {0x00000122u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- Data objects of a drag ----
// Dragged data comes from the desktop (files and text dropped on a window): the stand-in offers
// it through a data object of its own and calls the window's drop target on the thread that
// pumps the window's messages, enter then drop (or leave when the target refuses).
#define CF_HDROP 15u
#define DVASPECT_CONTENT 1u
#define TYMED_HGLOBAL 1u
#define DV_E_FORMATETC HRESULT(0x80040064u)
#define DV_E_TYMED HRESULT(0x80040069u)
#define DV_E_DVASPECT HRESULT(0x8004006Bu)
using CLIPFORMAT = std::uint16_t;
struct DVTARGETDEVICE;
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
struct STGMEDIUM {
    DWORD tymed;
    HGLOBAL hGlobal;
    IUnknown* pUnkForRelease;
};
// The block of a file drop: the names follow at pFiles bytes from its start, each ending in a
// zero, the list ending in an empty name; wide names when fWide is non-zero.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
struct IDataObject : public IUnknown {
    // The caller owns the medium and frees it with ReleaseStgMedium.
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) = 0;
    // S_OK when GetData would give the format.
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) = 0;
};
// {0000010E-0000-0000-C000-000000000046}
inline constexpr GUID IID_IDataObject = {0x0000010Eu, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Frees the medium's global block (or releases pUnkForRelease when set instead).
void ReleaseStgMedium(STGMEDIUM* Medium);

// The ANSI code page of this system is 1252; its five unassigned bytes become '?'.
#define CP_ACP 0u
// Converts Count bytes (-1: up to and with the terminator) of code page CodePage (CP_ACP only)
// into Wide; with WideCount 0 answers the characters needed. 0 on failure.
int MultiByteToWideChar(UINT CodePage, DWORD Flags, LPCSTR Text, int Count, LPWSTR Wide, int WideCount);

// Like CoInitialize, counted per thread: S_OK first, S_FALSE after. Reserved must be null.
HRESULT OleInitialize(LPVOID Reserved);
void OleUninitialize();
// Registers the window's drop target (AddRef taken, released by RevokeDragDrop or when the window
// goes). DRAGDROP_E_INVALIDHWND for a window that is none, E_INVALIDARG for a null target,
// DRAGDROP_E_ALREADYREGISTERED when it has one.
HRESULT RegisterDragDrop(HWND Window, IDropTarget* DropTarget);
HRESULT RevokeDragDrop(HWND Window);

// ---- Desktop window manager ----
#define DWMWA_NCRENDERING_POLICY 2
#define DWMWA_ALLOW_NCPAINT 4
#define DWMNCRP_USEWINDOWSTYLE 0
#define DWMNCRP_DISABLED 1
#define DWMNCRP_ENABLED 2
// Records the attribute of an application window (4-byte values only); E_INVALIDARG otherwise.
HRESULT DwmSetWindowAttribute(HWND Window, DWORD Attribute, const void* Value, DWORD Size);
HRESULT DwmGetWindowAttribute(HWND Window, DWORD Attribute, void* Value, DWORD Size);

// ---- The shell's taskbar list (no such class here: CoCreateInstance answers REGDB_E_CLASSNOTREG) ----
struct ITaskbarList3 : public IUnknown {};
// {56FDF344-FD6D-11d0-958A-006097C9A090}
inline constexpr GUID CLSID_TaskbarList = {0x56FDF344u, 0xFD6Du, 0x11D0u, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// {EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}
inline constexpr GUID IID_ITaskbarList3 = {0xEA1AFB91u, 0x9E28u, 0x4B86u, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};
