/*
 * Tests X3DAudioCalculate's panning, spreading, distance attenuation, reverb, Doppler and
 * rejection of bad input. FScene builds a fixed listener and a one-channel emitter, then points
 * the settings at a six-entry matrix. Each test moves the emitter, or changes its fields, and then
 * calls Calculate. It then reads Matrix, where each index is a destination channel in speaker-mask
 * order, or the scalar outputs in Settings.
 */
#include "X3DAudio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The listener at the origin facing +Z, and a mono emitter with the curves the engine gives
// (volume 1 at every distance, reverb 0.5).
struct FScene {
    // The mask only sets which speakers get sound. DstChannelCount stays 6 either way, so the
    // matrix tail shows whether Calculate writes past the mask's speakers.
    FScene(UINT32 Mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT) {
        EXPECT_EQ(X3DAudioInitialize(Mask, X3DAUDIO_SPEED_OF_SOUND, Handle), S_OK);
        Listener.OrientFront = {0, 0, 1};
        Listener.OrientTop = {0, 1, 0};
        Emitter.OrientFront = {0, 0, 1};
        Emitter.OrientTop = {0, 1, 0};
        Emitter.ChannelCount = 1;
        Emitter.pVolumeCurve = &VolumeCurve;
        Emitter.pReverbCurve = &ReverbCurve;
        // Curve points are scaled by this factor. With 1, the flat curves give volume 1 and reverb
        // 0.5 at every distance.
        Emitter.CurveDistanceScaler = 1.0f;
        Emitter.DopplerScaler = 1.0f;
        Settings.SrcChannelCount = 1;
        Settings.DstChannelCount = 6;
        Settings.pMatrixCoefficients = Matrix;
    }
    void Calculate(X3DAUDIO_VECTOR Position, UINT32 Flags = X3DAUDIO_CALCULATE_MATRIX) {
        Emitter.Position = Position;
        X3DAudioCalculate(Handle, &Listener, &Emitter, Flags, &Settings);
    }

    X3DAUDIO_HANDLE Handle{};
    X3DAUDIO_DISTANCE_CURVE_POINT Flat[2] = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    X3DAUDIO_DISTANCE_CURVE VolumeCurve{Flat, 2};
    X3DAUDIO_DISTANCE_CURVE_POINT Half[2] = {{0.0f, 0.5f}, {1.0f, 0.5f}};
    X3DAUDIO_DISTANCE_CURVE ReverbCurve{Half, 2};
    X3DAUDIO_LISTENER Listener{};
    X3DAUDIO_EMITTER Emitter{};
    // Every entry starts at 9, so any entry still 9 after Calculate was never written.
    float Matrix[6] = {9, 9, 9, 9, 9, 9};
    X3DAUDIO_DSP_SETTINGS Settings{};
};

TEST(X3DAudio, PansByDirectionWithConstantPower) {
    struct FCase {
        const char* Name;
        X3DAUDIO_VECTOR Position;
        float Left, Right;
    };
    // Even is about 0.7071, so Even² + Even² = 1: an equal split that keeps total power at 1.
    const float Even = std::sqrt(0.5f);
    // The left speaker sits at (-0.5, 0, √3/2), 30 degrees left of front. Positions past a speaker
    // clamp to it, and for a stereo pair a sound behind pans like one in front.
    const FCase Cases[] = {
        {"front", {0, 0, 1}, Even, Even},
        {"at the left speaker", {-0.5f, 0, std::sqrt(3.0f) / 2}, 1, 0},
        {"at the right speaker", {0.5f, 0, std::sqrt(3.0f) / 2}, 0, 1},
        {"behind", {0, 0, -1}, Even, Even},
        {"right, beyond the right speaker", {1, 0, 0}, 0, 1},
        {"behind on the left", {-1, 0, -1}, 1, 0},
        {"far above is still straight ahead", {0, 0, 1000}, Even, Even},
    };
    for (const FCase& Case : Cases) {
        // Each case gets a new scene, so nothing carries over from the case before.
        FScene Scene;
        Scene.Calculate(Case.Position);
        EXPECT_NEAR(Scene.Matrix[0], Case.Left, 1e-5f) << Case.Name;
        EXPECT_NEAR(Scene.Matrix[1], Case.Right, 1e-5f) << Case.Name;
        // Destination channels past the mask's two speakers get nothing.
        for (int Channel = 2; Channel < 6; ++Channel) EXPECT_EQ(Scene.Matrix[Channel], 0.0f) << Case.Name;
    }
}

TEST(X3DAudio, FiveOneLayoutPutsARearSoundInTheRearSpeakers) {
    // The six lowest mask bits give one speaker per destination channel. Index 3 is the
    // low-frequency speaker and index 4 is back-left.
    FScene Scene(0x3F);
    Scene.Calculate({-1, 0, -1});  // 135 degrees to the left: the back-left speaker
    EXPECT_NEAR(Scene.Matrix[4], 1.0f, 1e-5f);
    // The other speakers sum to zero, so all the gain lands in channel 4.
    EXPECT_NEAR(Scene.Matrix[0] + Scene.Matrix[1] + Scene.Matrix[2] + Scene.Matrix[5], 0.0f, 1e-5f);
    EXPECT_EQ(Scene.Matrix[3], 0.0f);  // nothing panned to the low-frequency speaker
}

TEST(X3DAudio, InnerRadiusSpreadsTheSoundOverEverySpeaker) {
    FScene Scene;
    // With no direction, the gain is split evenly: 0.7071 to each speaker.
    Scene.Calculate({0, 0, 0});  // at the listener: no direction at all
    EXPECT_NEAR(Scene.Matrix[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(Scene.Matrix[1], std::sqrt(0.5f), 1e-6f);

    Scene.Emitter.InnerRadius = 2.0f;  // halfway inside: half spread, half panned right
    Scene.Calculate({1, 0, 0});
    // The spread half gives the left speaker 0.5 × 0.7071 ≈ 0.354. The right speaker gets that
    // plus the panned half.
    EXPECT_NEAR(Scene.Matrix[0], 0.5f * std::sqrt(0.5f), 1e-5f);
    EXPECT_GT(Scene.Matrix[1], Scene.Matrix[0]);
}

TEST(X3DAudio, DistanceCurvesAndReverb) {
    FScene Scene;
    // With no volume curve, gain is scaler / distance = 10 / 40 = 0.25. At front centre that is
    // 0.25 × 0.7071 ≈ 0.177.
    Scene.Emitter.pVolumeCurve = nullptr;  // inverse distance past the scaler
    Scene.Emitter.CurveDistanceScaler = 10.0f;
    Scene.Calculate({0, 0, 40}, X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_REVERB);
    EXPECT_NEAR(Scene.Matrix[0], 0.25f * std::sqrt(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(Scene.Settings.ReverbLevel, 0.5f);
    EXPECT_FLOAT_EQ(Scene.Settings.EmitterToListenerDistance, 40.0f);

    X3DAUDIO_DISTANCE_CURVE_POINT Falling[2] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    X3DAUDIO_DISTANCE_CURVE Curve{Falling, 2};
    Scene.Emitter.pVolumeCurve = &Curve;
    // The distance 2.5 over the scaler 10 gives 0.25 on the falling curve, so volume is 1 − 0.25 =
    // 0.75.
    Scene.Calculate({0, 0, 2.5f});
    EXPECT_NEAR(Scene.Matrix[0], 0.75f * std::sqrt(0.5f), 1e-6f);
}

TEST(X3DAudio, DopplerFollowsApproachAndRetreat) {
    FScene Scene;
    Scene.Emitter.Velocity = {0, 0, -34.35f};  // towards the listener at a tenth of the speed of sound
    Scene.Calculate({0, 0, 10}, X3DAUDIO_CALCULATE_DOPPLER);
    // An emitter approaching at a tenth of the speed of sound gives c / (c − 0.1c) = 1/0.9 ≈
    // 1.111.
    EXPECT_NEAR(Scene.Settings.DopplerFactor, 1.0f / 0.9f, 1e-5f);

    Scene.Emitter.Velocity = {0, 0, 0};
    Scene.Listener.Velocity = {0, 0, -34.35f};  // the listener moving away
    Scene.Calculate({0, 0, 10}, X3DAUDIO_CALCULATE_DOPPLER);
    // A listener moving away at a tenth of the speed of sound gives (c − 0.1c) / c = 0.9.
    EXPECT_NEAR(Scene.Settings.DopplerFactor, 0.9f, 1e-5f);

    // 1000 is above the speed of sound, so c − v would go negative. The factor must still come out
    // finite and above 1.
    Scene.Emitter.Velocity = {0, 0, -1000.0f};  // faster than sound: limited, never infinite
    Scene.Listener.Velocity = {0, 0, 0};
    Scene.Calculate({0, 0, 10}, X3DAUDIO_CALCULATE_DOPPLER);
    EXPECT_TRUE(std::isfinite(Scene.Settings.DopplerFactor));
    EXPECT_GT(Scene.Settings.DopplerFactor, 1.0f);
}

TEST(X3DAudio, UninitialisedHandleAndBadArgumentsChangeNothing) {
    X3DAUDIO_HANDLE Handle;
    // Both an empty speaker mask and a zero speed of sound are rejected.
    EXPECT_EQ(X3DAudioInitialize(0, 343.5f, Handle), E_INVALIDARG);
    EXPECT_EQ(X3DAudioInitialize(3, 0.0f, Handle), E_INVALIDARG);
    FScene Scene;
    X3DAUDIO_HANDLE Blank{};
    Scene.Emitter.Position = {1, 0, 0};
    // The handle was never filled in by X3DAudioInitialize, so Calculate must leave the matrix at
    // its sentinel.
    X3DAudioCalculate(Blank, &Scene.Listener, &Scene.Emitter, X3DAUDIO_CALCULATE_MATRIX, &Scene.Settings);
    EXPECT_EQ(Scene.Matrix[0], 9.0f);
    // The emitter still has one channel, so this count of 2 is a mismatch and the matrix must stay
    // untouched.
    Scene.Settings.SrcChannelCount = 2;  // does not match the emitter
    Scene.Calculate({1, 0, 0});
    EXPECT_EQ(Scene.Matrix[0], 9.0f);
}

}  // namespace
