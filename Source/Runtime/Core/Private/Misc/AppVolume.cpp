// The application's volume multiplier and the multiplier for while it is not in front.
#include "Misc/App.h"

#include "Misc/ConfigCacheIni.h"

float FApp::VolumeMultiplier = 1.0f;
double FApp::CurrentTime = 0.0;
double FApp::LastTime = 0.0;
double FApp::DeltaTime = 1.0 / 30.0;
double FApp::FixedDeltaTime = 1.0 / 30.0;

float FApp::GetUnfocusedVolumeMultiplier() {
    static bool bRead = false;
    static float Multiplier = 0.0f;
    // Before the configuration is loaded there is nothing to read yet: nothing is cached.
    if (!bRead && GConfig) {
        GConfig->GetFloat(TEXT("Audio"), TEXT("UnfocusedVolumeMultiplier"), Multiplier, GEngineIni);
        bRead = true;
    }
    return Multiplier;
}
