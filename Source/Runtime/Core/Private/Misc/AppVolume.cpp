// The application's volume multiplier and the multiplier for while it is not in front.
#include "Misc/App.h"

#include "Misc/ConfigCacheIni.h"

float FApp::VolumeMultiplier = 1.0f;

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
