// The engine's one console-variable sink: after console variables change, it applies the cached
// scalability values (re-registering components when detail, lighting or material quality
// changed), the requested display resolution ("r.SetRes") and the texture sampling settings.
// Registered by the engine loop during pre-initialisation, unregistered when the engine releases
// its services. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/WindowMode.h"

// The scalability values as last applied; bValid once the first sink run stored them.
struct FCachedScalabilitySettings {
    bool bValid = false;
    int32 DetailMode = -1;
    // "r.MaterialQualityLevel" clamped to 0..1.
    int32 MaterialQualityLevel = 2;
    int32 MaxAnisotropy = -1;
    int32 MaxShadowResolution = -1;
    // "r.ViewDistanceScale" clamped to 0..1, and its square.
    float ViewDistanceScale = -1.0f;
    float ViewDistanceScaleSquared = -1.0f;
    float DepthOfFieldNearBlurSizeThreshold = -1.0f;
    // "r.SimpleDynamicLighting" clamped to 0..1.
    int32 SimpleDynamicLighting = -1;
};

// The process-wide record; valid only after the sink first ran.
const FCachedScalabilitySettings& GetCachedScalabilitySettings();

// The display resolution the game runs at, as last applied from "r.SetRes".
struct FSystemResolutionRecord {
    int32 ResX = 0;
    int32 ResY = 0;
    EWindowMode::Type WindowMode = EWindowMode::Windowed;
    // Set to apply the resolution again even when it is unchanged (a lost window mode, a new frame).
    bool bForceRefresh = false;
};
extern FSystemResolutionRecord GSystemResolution;

// Registers the sink with the console manager, resets the cached material quality and runs the
// resolution and scalability steps once. A second call is ignored while registered.
void RegisterScalabilitySink();
// Removes the sink; nothing when it is not registered.
void UnregisterScalabilitySink();
// The sink itself: texture sampling, scalability, skeletal-mesh buffers, resolution.
void ScalabilitySinkCallback();

// The sink's steps, each reading the game thread's console variables.
enum class EScalabilityChange : uint8 {
    // Only the cached record changed (or was stored for the first time).
    Stored,
    // Detail mode or dynamic lighting changed: every component was registered again.
    ComponentsReregistered,
    // Material quality changed as well: materials were recompiled inside the re-registration.
    MaterialsRecompiled,
};
EScalabilityChange ApplyScalabilitySettings();
// True when the resolution differed (or a refresh was forced) and was applied.
bool ApplySystemResolution();
// True when the mip bias or anisotropy changed and textures and materials were refreshed.
bool ApplyTextureSampling();
