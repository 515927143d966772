// Audio platform stand-in: the 3D-audio calculation. From a listener and an emitter it gives the
// emitter's output matrix towards the speakers, its reverb level and its Doppler factor.
// Coordinates are left-handed: with front (0, 0, 1) and top (0, 1, 0), +X is to the right.
// Pure functions of their arguments; any thread.
#pragma once

#include "XAudio2.h"

#define X3DAUDIO_HANDLE_BYTESIZE 20
using X3DAUDIO_HANDLE = BYTE[X3DAUDIO_HANDLE_BYTESIZE];

#define X3DAUDIO_PI 3.141592654f
#define X3DAUDIO_2PI 6.283185307f
#define X3DAUDIO_SPEED_OF_SOUND 343.5f

#define X3DAUDIO_CALCULATE_MATRIX 0x1u
#define X3DAUDIO_CALCULATE_DELAY 0x2u
#define X3DAUDIO_CALCULATE_LPF_DIRECT 0x4u
#define X3DAUDIO_CALCULATE_LPF_REVERB 0x8u
#define X3DAUDIO_CALCULATE_REVERB 0x10u
#define X3DAUDIO_CALCULATE_DOPPLER 0x20u
#define X3DAUDIO_CALCULATE_EMITTER_ANGLE 0x40u
// The front centre speaker gets nothing from panning.
#define X3DAUDIO_CALCULATE_ZEROCENTER 0x10000u
// The low-frequency speaker gets the mean of the other speakers' levels.
#define X3DAUDIO_CALCULATE_REDIRECT_TO_LFE 0x20000u

struct X3DAUDIO_VECTOR {
    float x, y, z;
};

struct X3DAUDIO_DISTANCE_CURVE_POINT {
    float Distance;  // normalised: distance ÷ CurveDistanceScaler, 0 to 1
    float DSPSetting;
};

// Piecewise linear over normalised distance; points ascend in distance, the first at 0 and the
// last at 1; beyond the last point the last setting holds.
struct X3DAUDIO_DISTANCE_CURVE {
    X3DAUDIO_DISTANCE_CURVE_POINT* pPoints;
    UINT32 PointCount;
};

// Angles in radians (full width of the cone). Inside the inner cone the inner values apply,
// outside the outer cone the outer ones; between them they are interpolated by angle.
struct X3DAUDIO_CONE {
    float InnerAngle;
    float OuterAngle;
    float InnerVolume;
    float OuterVolume;
    float InnerLPF;
    float OuterLPF;
    float InnerReverb;
    float OuterReverb;
};

struct X3DAUDIO_LISTENER {
    X3DAUDIO_VECTOR OrientFront;  // unit length
    X3DAUDIO_VECTOR OrientTop;    // unit length, orthogonal to OrientFront
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;  // units per second
    X3DAUDIO_CONE* pCone;
};

struct X3DAUDIO_EMITTER {
    X3DAUDIO_CONE* pCone;
    X3DAUDIO_VECTOR OrientFront;
    X3DAUDIO_VECTOR OrientTop;
    X3DAUDIO_VECTOR Position;
    X3DAUDIO_VECTOR Velocity;
    // Within InnerRadius of the listener the sound spreads over every speaker, fully so at the
    // listener; InnerRadiusAngle is not used by this stand-in.
    float InnerRadius;
    float InnerRadiusAngle;
    UINT32 ChannelCount;
    // Channels of a multi-channel emitter sit ChannelRadius from its position, at their azimuths
    // (radians, clockwise from its front) in its horizontal plane.
    float ChannelRadius;
    float* pChannelAzimuths;
    // Null volume curve: inverse distance (1 up to the scaler's distance). Null reverb and LFE
    // curves: 0. The low-pass curves are not used (their coefficients are 1).
    X3DAUDIO_DISTANCE_CURVE* pVolumeCurve;
    X3DAUDIO_DISTANCE_CURVE* pLFECurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFDirectCurve;
    X3DAUDIO_DISTANCE_CURVE* pLPFReverbCurve;
    X3DAUDIO_DISTANCE_CURVE* pReverbCurve;
    float CurveDistanceScaler;
    float DopplerScaler;
};

// pMatrixCoefficients holds DstChannelCount rows of SrcChannelCount levels, in the layout of
// IXAudio2Voice::SetOutputMatrix. Destination channel i is the i-th speaker of the channel mask
// given at initialisation; destination channels beyond the mask's speakers get 0.
struct X3DAUDIO_DSP_SETTINGS {
    float* pMatrixCoefficients;
    float* pDelayTimes;
    UINT32 SrcChannelCount;
    UINT32 DstChannelCount;
    float LPFDirectCoefficient;
    float LPFReverbCoefficient;
    float ReverbLevel;
    // Frequency ratio the emitter's and listener's motion cause (1 at rest).
    float DopplerFactor;
    float EmitterToListenerAngle;
    float EmitterToListenerDistance;
    float EmitterVelocityComponent;
    float ListenerVelocityComponent;
};

// Records the speaker layout and the speed of sound in Instance. E_INVALIDARG for an empty mask
// or a speed of sound that is not positive.
HRESULT X3DAudioInitialize(UINT32 SpeakerChannelMask, float SpeedOfSound, X3DAUDIO_HANDLE Instance);

// Fills the parts of DSPSettings that Flags ask for. Needs an instance made by
// X3DAudioInitialize; SrcChannelCount must equal the emitter's channel count.
void X3DAudioCalculate(const X3DAUDIO_HANDLE Instance, const X3DAUDIO_LISTENER* Listener,
                       const X3DAUDIO_EMITTER* Emitter, UINT32 Flags, X3DAUDIO_DSP_SETTINGS* DSPSettings);
