// Helpers the light proxies' source files share. Private to the Engine module.
#pragma once

#include "Math/Matrix.h"

namespace LightSceneProxyShared {

// Shadow depths never reach past this from the light's view.
inline constexpr float WorldMax = 2097152.0f;
inline constexpr float HalfWorldMax = 1048576.0f;
inline constexpr float MaxDistanceToCast = 32768.0f;

// The value of a registered console variable on the calling thread, or Default.
float ReadFloatVariable(const TCHAR* Name, float Default);
int32 ReadIntVariable(const TCHAR* Name, int32 Default);
// Ray-traced distance-field shadows need a shader platform of the highest class.
bool IsDistanceFieldShadowPlatform(int32 FeatureLevel);
// The rotation into a light space whose +X looks along Direction (zero rotation for a zero
// direction).
FMatrix WorldToLightAlong(const FVector& Direction);

} // namespace LightSceneProxyShared
