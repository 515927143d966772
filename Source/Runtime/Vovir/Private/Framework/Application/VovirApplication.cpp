/*
 * Keeps the UI application as one shared instance: Create builds it along with a Windows platform
 * application that sends its messages to it, Get requires that Create ran first, and Shutdown
 * deletes the platform application before dropping the instance.
 */
#include "Framework/Application/VovirApplication.h"

#include "GenericPlatform/GenericApplication.h"
#include "Misc/AssertionMacros.h"
#include "Modules/ModuleManager.h"
#include "Windows/WindowsApplication.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, Vovir);

namespace VovirApplicationDetail {
// Shared so that the platform application can hold the handler by reference.
TSharedPtr<FVovirApplication> GApplication;
} // namespace VovirApplicationDetail

void FVovirApplication::Create() {
    using namespace VovirApplicationDetail;
    // A second Create keeps the existing instance and its platform application.
    if (GApplication) return;
    GApplication = TSharedPtr<FVovirApplication>(new FVovirApplication());
    GApplication->PlatformApplication = CreateWindowsApplication();
    GApplication->PlatformApplication->SetMessageHandler(GApplication.ToSharedRef());
}

bool FVovirApplication::IsInitialized() { return VovirApplicationDetail::GApplication.IsValid(); }

FVovirApplication& FVovirApplication::Get() {
    checkf(IsInitialized(), u"The UI application is used before it was created.");
    return *VovirApplicationDetail::GApplication;
}

void FVovirApplication::Shutdown() {
    using namespace VovirApplicationDetail;
    if (!GApplication) return;
    // The platform application holds the handler: it goes first.
    delete GApplication->PlatformApplication;
    // Cleared so that no pointer to the deleted platform application is left while the instance is
    // released.
    GApplication->PlatformApplication = nullptr;
    GApplication.Reset();
}

// Device state is polled before deferred events are processed, both with the same frame time.
void FVovirApplication::PollGameDeviceState(float DeltaTime) {
    PlatformApplication->PollGameDeviceState(DeltaTime);
    PlatformApplication->ProcessDeferredEvents(DeltaTime);
}

void FVovirApplication::Tick(float DeltaTime) { PlatformApplication->Tick(DeltaTime); }
