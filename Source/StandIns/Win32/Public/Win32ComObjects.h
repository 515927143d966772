// Win32 stand-in: component objects. Objects are made by CoCreateInstance from the class
// factories registered in this process (CoRegisterClassObject), as Windows does for classes a
// process serves itself, and from the classes this layer serves (the imaging factory,
// Win32Imaging.h). No other classes are installed on this system: creating one answers
// REGDB_E_CLASSNOTREG, as Windows does for a class that is not installed. Interfaces declare
// only the operations the engine calls, after the three of IUnknown.
// Threading: any thread; the class table is guarded.
#pragma once

#include "Win32Com.h"

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline bool IsEqualGUID(REFGUID A, REFGUID B) {
    if (A.Data1 != B.Data1 || A.Data2 != B.Data2 || A.Data3 != B.Data3) return false;
    for (int Index = 0; Index < 8; ++Index) {
        if (A.Data4[Index] != B.Data4[Index]) return false;
    }
    return true;
}

#define E_NOTIMPL HRESULT(0x80004001u)
#define E_NOINTERFACE HRESULT(0x80004002u)
#define E_POINTER HRESULT(0x80004003u)
#define E_OUTOFMEMORY HRESULT(0x8007000Eu)
#define CLASS_E_NOAGGREGATION HRESULT(0x80040110u)
#define REGDB_E_CLASSNOTREG HRESULT(0x80040154u)
#define CO_E_OBJNOTREG HRESULT(0x800401FBu)
#define RPC_E_CHANGED_MODE HRESULT(0x80010106u)
#define FAILED(Result) (HRESULT(Result) < 0)

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_ALL 0x17u

#define REGCLS_SINGLEUSE 0u
#define REGCLS_MULTIPLEUSE 1u

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID Iid, void** Object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* Outer, REFIID Iid, void** Object) = 0;
    virtual HRESULT LockServer(BOOL Lock) = 0;

protected:
    ~IClassFactory() = default;
};

// IPersistFile: only Save. FileName is the file to write; Remember makes it the object's file.
struct IPersistFile : IUnknown {
    virtual HRESULT Save(LPCWSTR FileName, BOOL Remember) = 0;

protected:
    ~IPersistFile() = default;
};

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IPersistFile;

// Makes an object of the class Class and asks it for Iid. Aggregation is not served
// (CLASS_E_NOAGGREGATION when Outer is given). REGDB_E_CLASSNOTREG for a class nobody serves
// here; E_POINTER for a null Object. *Object is null on failure.
HRESULT CoCreateInstance(REFCLSID Class, IUnknown* Outer, DWORD ClassContext, REFIID Iid, LPVOID* Object);
// Serves Class from Factory (which gets a reference until revoked) for this process's later
// CoCreateInstance calls; *Register receives the cookie for CoRevokeClassObject. Flags
// REGCLS_SINGLEUSE and REGCLS_MULTIPLEUSE are taken alike.
HRESULT CoRegisterClassObject(REFCLSID Class, IUnknown* Factory, DWORD ClassContext, DWORD Flags, LPDWORD Register);
// CO_E_OBJNOTREG for a cookie that is none.
HRESULT CoRevokeClassObject(DWORD Register);

// Length-prefixed texts of the automation interfaces. SysAllocString copies Text (null for a
// null text); SysFreeString takes null.
using BSTR = WCHAR*;
BSTR SysAllocString(LPCWSTR Text);
void SysFreeString(BSTR Text);

// The registry text of a GUID, braces included ("{01234567-89AB-CDEF-0123-456789ABCDEF}",
// upper-case hexadecimal digits): 39 characters with the terminator. Returns that count, or 0
// when Max is smaller.
int StringFromGUID2(REFGUID Guid, LPWSTR Text, int Max);
