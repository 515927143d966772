// Angle wrapping shared by the math natives (degrees).
#pragma once

#include <cmath>

// Into [0, 360): C remainder, 360 added when negative.
inline float ScriptWrapDegrees(float Angle) {
    Angle = std::fmod(Angle, 360.0f);
    if (Angle < 0.0f) Angle += 360.0f;
    return Angle;
}
// Into (-180, 180].
inline float ScriptNormalizeDegrees(float Angle) {
    Angle = ScriptWrapDegrees(Angle);
    return Angle > 180.0f ? Angle - 360.0f : Angle;
}
