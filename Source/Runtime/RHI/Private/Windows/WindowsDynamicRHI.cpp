#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "RHI.h"
#include "RHIPrivate.h"

namespace WindowsDynamicRHIDetail {

bool HasAnySwitch(std::initializer_list<const TCHAR*> Switches) {
    for (const TCHAR* Switch : Switches) {
        if (FParseHelpers::HasParam(FCommandLine::Get(), Switch)) return true;
    }
    return false;
}

// The back end the module creates when it is supported. A module this program was built without
// gives null with the reason in the log, so that start-up can draw with the null back end; one
// that exists but cannot run here shows the reason and ends the process.
FDynamicRHI* CreateFromModule(const TCHAR* ModuleName, const TCHAR* MissingKey, const TCHAR* MissingMessage) {
    IDynamicRHIModule* const Module = RHIDetail::FindDynamicRHIModule(ModuleName);
    if (!Module) {
        FW_LOG(LogRHI, Warning, u"%s This program has no module \"%s\": frames are drawn by the null back end.", MissingMessage, ModuleName);
        return nullptr;
    }
    if (!Module->IsSupported()) {
        RHIDetail::ExitWithMessage(u"WindowsDynamicRHI", MissingKey, MissingMessage);
        return nullptr;
    }
    return Module->CreateRHI();
}

} // namespace WindowsDynamicRHIDetail

FDynamicRHI* PlatformCreateDynamicRHI() {
    using namespace WindowsDynamicRHIDetail;
    const bool bForceD3D11 = HasAnySwitch({u"d3d11", u"sm5", u"dx11"});
    const bool bForceD3D10 = HasAnySwitch({u"d3d10", u"sm4", u"dx10"});
    // Systems before Windows 6 have no Direct3D 11.
    const bool bForceOpenGL = HasAnySwitch({u"opengl", u"opengl3", u"opengl4"}) || !FPlatformMisc::VerifyWindowsMajorVersion(6, 0);
    if (int32(bForceD3D11) + int32(bForceD3D10) + int32(bForceOpenGL) > 1) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"-d3d11, -d3d10, and -opengl[3|4] mutually exclusive options, but more than one was specified on the command-line.");
    }
    if (bForceOpenGL) {
        return CreateFromModule(u"OpenGLDrv", u"RequiredOpenGL", u"OpenGL 3.2 is required to run the engine.");
    }
    // The Direct3D 10 switches pick the feature level inside the Direct3D back end.
    IDynamicRHIModule* const Module = RHIDetail::FindDynamicRHIModule(u"D3D11RHI");
    if (Module && Module->IsSupported() && FPlatformProcess::IsApplicationRunning(u"fraps.exe")) {
        ShowMessageDialog(EMessageDialogType::Ok,
                          FText::CreateLocalizedLiteral(u"Fraps has been known to crash D3D11. Please use Microsoft Expression Encoder instead for capturing.",
                                                        u"WindowsDynamicRHI", u"UseExpressionEncoder"));
    }
    return CreateFromModule(u"D3D11RHI", u"RequiredDX11Feature", u"DX11 feature level 10.0 is required to run the engine.");
}
