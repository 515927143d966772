// FVovirApplication: the UI application, the one object that owns the platform application and
// receives its messages. It exists in regular game runs from pre-initialisation to exit. There
// are no widgets or windows yet: a frame's platform tick polls the input devices and delivers the
// window messages deferred to it, and the UI tick ticks the platform application. Game thread.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericApplicationMessageHandler.h"
#include "Templates/SharedPointer.h"

class FGenericApplication;

class FVovirApplication : public FApplicationMessageHandler {
public:
    // Makes the application over the platform's application; nothing when it exists.
    static void Create();
    static bool IsInitialized();
    // The application; fatal before Create.
    static FVovirApplication& Get();
    // Shuts the platform application down and destroys the application; nothing without one.
    static void Shutdown();

    // Input of the frame: game devices are polled and deferred window messages delivered.
    void PollGameDeviceState(float DeltaTime);
    void FinishedInputThisFrame() {}
    // The UI frame: ticks the platform application.
    void Tick(float DeltaTime);

    FGenericApplication* GetPlatformApplication() const { return PlatformApplication; }

private:
    FVovirApplication() = default;
    FGenericApplication* PlatformApplication = nullptr;
};
