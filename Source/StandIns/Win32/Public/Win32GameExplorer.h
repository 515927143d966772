// Win32 stand-in: the Game Explorer, which lists installed games and enforces parental
// controls, and the shell's link and Internet shortcut objects. This system has none of them:
// creating their classes answers REGDB_E_CLASSNOTREG (Win32ComObjects.h), as Windows does where
// they are not installed. The declarations let engine code drive them where a process serves
// them (CoRegisterClassObject).
#pragma once

#include "Win32ComObjects.h"

enum GAME_INSTALL_SCOPE {
    GIS_NOT_INSTALLED = 1,
    GIS_CURRENT_USER = 2,
    GIS_ALL_USERS = 3,
};

struct IGameExplorer : IUnknown {
    // Registers the game whose definition GDFBinaryPath carries, installed in InstallDirectory,
    // under *InstanceID (a new one is made when it is GUID_NULL).
    virtual HRESULT AddGame(BSTR GDFBinaryPath, BSTR InstallDirectory, GAME_INSTALL_SCOPE InstallScope,
                            GUID* InstanceID) = 0;
    virtual HRESULT RemoveGame(GUID InstanceID) = 0;
    // *HasAccess: whether the parental controls let the current user run the program.
    virtual HRESULT VerifyAccess(BSTR GDFBinaryPath, BOOL* HasAccess) = 0;

protected:
    ~IGameExplorer() = default;
};

struct IShellLinkW : IUnknown {
    virtual HRESULT SetPath(LPCWSTR File) = 0;
    virtual HRESULT SetArguments(LPCWSTR Arguments) = 0;
    virtual HRESULT SetDescription(LPCWSTR Description) = 0;

protected:
    ~IShellLinkW() = default;
};

struct IUniformResourceLocatorW : IUnknown {
    virtual HRESULT SetURL(LPCWSTR URL, DWORD InFlags) = 0;

protected:
    ~IUniformResourceLocatorW() = default;
};

extern const CLSID CLSID_GameExplorer;
extern const IID IID_IGameExplorer;
extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkW;
extern const CLSID CLSID_InternetShortcut;
extern const IID IID_IUniformResourceLocatorW;
