/*
 * Hooks up external profiling tools by loading their DLLs and looking up their pause and resume
 * exports. A static object tries three connectors in turn while statics are constructed, and
 * deletes each connector whose Initialize fails. Each Initialize loads its DLL and looks up the
 * exports. If any export is missing, it frees the DLL and clears the pointers, so it returns true
 * only when every function was found. PauseProfiler and ResumeProfiler call the exports directly,
 * so they require a successful Initialize. The destructors free the handle through FreeLoaded.
 */
#include "Windows/WindowsExternalProfilers.h"

#include "HAL/PlatformProcess.h"

namespace WindowsExternalProfilers {

// Level and id arguments of the tool's start and stop calls: the whole process, current thread.
constexpr int32 ProfileGlobalLevel = 1;
constexpr uint32 ProfileCurrentId = 0xFFFFFFFFu;

// Casts whatever GetDllExport returns to the caller's function type; a null stays null, and each
// Initialize below tests for it.
template <typename FunctionType>
FunctionType FindExport(void* DllHandle, const TCHAR* Name) {
    return reinterpret_cast<FunctionType>(FPlatformProcess::GetDllExport(DllHandle, Name));
}

// Tries the plain export name first and then the decorated one; the result is null only when
// neither is exported.
template <typename FunctionType>
FunctionType FindExport(void* DllHandle, const TCHAR* Name, const TCHAR* DecoratedName) {
    FunctionType Function = FindExport<FunctionType>(DllHandle, Name);
    return Function ? Function : FindExport<FunctionType>(DllHandle, DecoratedName);
}

// Nulls the caller's variable after freeing, so a second call, or the destructor after a failed
// Initialize, does nothing.
void FreeLoaded(void*& DllHandle) {
    if (DllHandle) FPlatformProcess::FreeDllHandle(DllHandle);
    DllHandle = nullptr;
}

// Made and initialised while statics are constructed; the survivors live until exit.
struct FStartupConnectors {
    // The connectors are tried one after another, and a failure of one does not stop the next.
    FStartupConnectors() {
        MakeConnector<FAQtimeExternalProfiler>();
        MakeConnector<FVSPerfExternalProfiler>();
        MakeConnector<FVTuneExternalProfiler>();
    }
    template <typename ConnectorType>
    static void MakeConnector() {
        // Allocated on the heap and not stored here; only a connector that fails to initialise is
        // deleted.
        ConnectorType* Connector = new ConnectorType();
        if (!Connector->Initialize()) delete Connector;
    }
};
FStartupConnectors GStartupExternalProfilers;

} // namespace WindowsExternalProfilers

using namespace WindowsExternalProfilers;

// ---- AQtime ----

FAQtimeExternalProfiler::FAQtimeExternalProfiler() : DllHandle(nullptr), EnableProfilingFunction(nullptr) {}

FAQtimeExternalProfiler::~FAQtimeExternalProfiler() { FreeLoaded(DllHandle); }

// Calls the export unchecked, so Initialize must have succeeded first; the same holds for every
// Pause and Resume below.
void FAQtimeExternalProfiler::PauseProfiler() { EnableProfilingFunction(0); }

void FAQtimeExternalProfiler::ResumeProfiler() { EnableProfilingFunction(-1); }

bool FAQtimeExternalProfiler::Initialize() {
    DllHandle = FPlatformProcess::GetDllHandle(TEXT("aqProf.dll"));
    if (!DllHandle) return false;
    EnableProfilingFunction = FindExport<FEnableProfilingFunction>(DllHandle, TEXT("EnableProfiling"));
    // A DLL without the export is released, which makes the return below false.
    if (!EnableProfilingFunction) FreeLoaded(DllHandle);
    return DllHandle != nullptr;
}

// ---- VSPerf ----

FVSPerfExternalProfiler::FVSPerfExternalProfiler()
    : DllHandle(nullptr), StopProfileFunction(nullptr), StartProfileFunction(nullptr) {}

FVSPerfExternalProfiler::~FVSPerfExternalProfiler() { FreeLoaded(DllHandle); }

void FVSPerfExternalProfiler::PauseProfiler() { StopProfileFunction(ProfileGlobalLevel, ProfileCurrentId); }

void FVSPerfExternalProfiler::ResumeProfiler() { StartProfileFunction(ProfileGlobalLevel, ProfileCurrentId); }

bool FVSPerfExternalProfiler::Initialize() {
    DllHandle = FPlatformProcess::GetDllHandle(TEXT("VSPerf120.dll"));
    if (!DllHandle) return false;
    StopProfileFunction = FindExport<FProfileFunction>(DllHandle, TEXT("StopProfile"));
    StartProfileFunction = FindExport<FProfileFunction>(DllHandle, TEXT("StartProfile"));
    // If either export is missing, the DLL is freed and both pointers are cleared, so Initialize
    // returns false and the destructor has nothing to free.
    if (!StopProfileFunction || !StartProfileFunction) {
        FreeLoaded(DllHandle);
        StopProfileFunction = nullptr;
        StartProfileFunction = nullptr;
    }
    return DllHandle != nullptr;
}

// ---- VTune ----

FVTuneExternalProfiler::FVTuneExternalProfiler()
    : DllHandle(nullptr), VTPauseFunction(nullptr), VTResumeFunction(nullptr) {}

FVTuneExternalProfiler::~FVTuneExternalProfiler() { FreeLoaded(DllHandle); }

void FVTuneExternalProfiler::PauseProfiler() { VTPauseFunction(); }

void FVTuneExternalProfiler::ResumeProfiler() { VTResumeFunction(); }

bool FVTuneExternalProfiler::Initialize() {
    DllHandle = FPlatformProcess::GetDllHandle(TEXT("VtuneApi.dll"));
    // Falls back to the second DLL name when the first cannot be loaded.
    if (!DllHandle) DllHandle = FPlatformProcess::GetDllHandle(TEXT("VtuneApi32e.dll"));
    if (!DllHandle) return false;
    // Each export is found under its plain name or, failing that, under its decorated one.
    VTPauseFunction = FindExport<FPauseResumeFunction>(DllHandle, TEXT("VTPause"), TEXT("_VTPause@0"));
    VTResumeFunction = FindExport<FPauseResumeFunction>(DllHandle, TEXT("VTResume"), TEXT("_VTResume@0"));
    if (!VTPauseFunction || !VTResumeFunction) {
        FreeLoaded(DllHandle);
        VTPauseFunction = nullptr;
        VTResumeFunction = nullptr;
    }
    return DllHandle != nullptr;
}
