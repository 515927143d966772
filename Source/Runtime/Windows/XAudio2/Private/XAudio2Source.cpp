/*
 * Plays one wave playback through an XAudio2 source voice whose only send is the device's dry
 * premaster. BindPlayback takes the wave's 16-bit PCM, creates the voice, queues the whole wave as
 * one buffer (looping forever or ending the stream) and calls Update once. Update runs each frame
 * unless the voice is held: it clamps pitch, sets a low-pass filter from the high-frequency gain,
 * stores the bleed amounts, then ComputeLevels turns volume, placement and class flags into eight
 * levels. SetOutputMatrix writes the first six of those into the voice's matrix. Pause sets bHeld,
 * which freezes Update and keeps IsFinished false until Play.
 */
#include "XAudio2Source.h"

#include "Audio/SoundClass.h"
#include "Audio/SoundWave.h"
#include "Audio/WavePlayback.h"
#include "Misc/App.h"
#include "X3DAudio.h"
#include "XAudio2Device.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Indexes into the eight-slot Levels array; the first six follow the device's mix channel order,
// and SetOutputMatrix reads only those six.
enum EChannel { FL, FR, FC, LFE, LS, RS, ReverbLevel, RadioLevel };
constexpr float MinFrequencyRatio = 0.4f;
// Also passed to CreateSourceVoice as the voice's maximum ratio, so the clamped pitch in Update
// never exceeds it.
constexpr float MaxFrequencyRatio = 2.0f;
constexpr float MinHFGain = 0.126f;
// 2π × 3000: a gain of 1 is a 6000 Hz cut-off at 48 kHz.
constexpr float CutoffScale = 18849.557f;
// Upper bound for every level after the global volume multiplier.
constexpr float MaxLevel = 4.0f;

// Where a mono voice sits for the 3D-audio calculation: the direction from the listener, or the
// listener's own place with the sound spread over every speaker when it is not spatialised.
void PlaceEmitter(const FXAudio2Device& Device, const FWavePlayback& Playback, X3DAUDIO_EMITTER& Emitter) {
    Emitter.Position = {0.0f, 0.0f, 0.0f};
    Emitter.InnerRadius = 0.0f;
    if (!Playback.IsSpatialised()) return;
    FVector P = Device.ToListenerSpace(Playback.Location);
    const float Distance = P.Size();
    const float LengthSquared = P.SizeSquared();
    // Near-zero offsets become the origin, not a division by a tiny length; any other offset
    // becomes a unit direction, so only direction reaches the calculation.
    if (LengthSquared < 1e-8f) {
        P = FVector(0.0f, 0.0f, 0.0f);
    } else if (LengthSquared != 1.0f) {
        P = P / std::sqrt(LengthSquared);
    }
    Emitter.Position = {P.X, P.Y, P.Z};
    // For example, OmniRadius 100 at Distance 200 gives Ratio 0.5 and InnerRadius 0.25; at
    // Distance 0 the radius is FLT_MAX.
    const float Ratio = Distance > 0.0f ? Playback.OmniRadius / Distance : 0.0f;
    Emitter.InnerRadius = Distance > 0.0f ? Ratio * Ratio : FLT_MAX;
}

}  // namespace

FXAudio2SoundSource::~FXAudio2SoundSource() { DestroySourceVoice(); }

void FXAudio2SoundSource::DestroySourceVoice() {
    if (!SourceVoice) return;
    // Stops with tails before destroying; nulling the pointer makes a later call, such as the
    // destructor after Stop, do nothing.
    SourceVoice->Stop(XAUDIO2_PLAY_TAILS);
    SourceVoice->DestroyVoice();
    SourceVoice = nullptr;
}

bool FXAudio2SoundSource::BindPlayback(FWavePlayback* Playback) {
    if (!Playback || Playback->OutputTarget == uint8(EAudioOutputTarget::Controller)) return false;
    // A wave's samples are decoded (once, shared by every voice) when a voice first needs them.
    const FWaveSamples* Wave = Playback->SoundWave ? Device.GetPlayableSamples(Playback->SoundWave) : Playback->Wave;
    if (!Wave || Wave->NumChannels <= 0 || Wave->Pcm.Num() == 0 || !Device.GetEngine() || !Device.GetDryPremaster()) {
        return false;
    }
    // Stored before the voice exists because ComputeLevels and SetOutputMatrix switch on it;
    // counts other than 1, 2, 4 and 6 still bind but get no matrix.
    NumChannels = Wave->NumChannels;
    const WORD Channels = WORD(NumChannels);
    const DWORD Rate = DWORD(Wave->SampleRate);
    // 16-bit PCM: block align is channels × 2 bytes, so stereo at 48000 Hz gives 4-byte blocks and
    // 192000 bytes per second.
    const WAVEFORMATEX Format{WAVE_FORMAT_PCM, Channels, Rate, Rate * Channels * 2u, WORD(Channels * 2), 16, 0};
    XAUDIO2_SEND_DESCRIPTOR Send{0, Device.GetDryPremaster()};
    const XAUDIO2_VOICE_SENDS Sends{1, &Send};
    // XAUDIO2_VOICE_USEFILTER lets Update's SetFilterParameters take effect on this voice.
    const UINT32 Flags = XAUDIO2_VOICE_USEFILTER | ((Playback->ClassFlags & FWavePlayback::IsMusic) ? XAUDIO2_VOICE_MUSIC : 0u);
    if (!Device.CheckCallResult("CreateSourceVoice (source)",
                                Device.GetEngine()->CreateSourceVoice(&SourceVoice, &Format, Flags, MaxFrequencyRatio,
                                                                      this, &Sends))) {
        // Kept null on failure so DestroySourceVoice and Update skip the voice.
        SourceVoice = nullptr;
        return false;
    }
    BoundPlayback = Playback;

    // The wave's samples are played in place: they outlive the playback that refers to them.
    XAUDIO2_BUFFER Buffer{};
    // Bytes, not samples: 4800 mono samples make 9600 bytes.
    Buffer.AudioBytes = UINT32(Wave->Pcm.Num() * sizeof(int16));
    Buffer.pAudioData = reinterpret_cast<const BYTE*>(Wave->Pcm.GetData());
    Buffer.pContext = this;
    const bool bLoops = Playback->LoopMode != LOOP_Never;
    if (bLoops) {
        Buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
    } else {
        // Without the end-of-stream flag the queue never drains, and IsFinished depends on it
        // draining.
        Buffer.Flags = XAUDIO2_END_OF_STREAM;
    }
    if (!Device.CheckCallResult(bLoops ? "SubmitSourceBuffer - PCM - LOOP_*" : "SubmitSourceBuffer - PCM - LOOP_Never",
                                SourceVoice->SubmitSourceBuffer(&Buffer))) {
        DestroySourceVoice();
        BoundPlayback = nullptr;
        return false;
    }
    // XAudio2 creates source voices stopped, so pitch, filter and matrix are set before Play
    // starts the voice.
    Update();
    return true;
}

void FXAudio2SoundSource::ComputeLevels(float (&Levels)[8]) const {
    std::fill(std::begin(Levels), std::end(Levels), 0.0f);
    if (FApp::VolumeMultiplier == 0.0f || Device.bMuted) return;
    // Requires a bound playback; Update checks this before calling.
    const FWavePlayback& Playback = *BoundPlayback;
    const float V = Playback.GetActualVolume();
    const bool bSixChannelDevice = Device.GetOutputChannels() == 6;
    switch (NumChannels) {
        case 1: {
            Levels[FL] = Levels[FR] = Levels[FC] = Levels[LS] = Levels[RS] = V;
            Levels[ReverbLevel] = bSendsToReverb ? V : 0.0f;
            X3DAUDIO_LISTENER Listener{};
            Listener.OrientFront = {0.0f, 0.0f, 1.0f};
            Listener.OrientTop = {0.0f, 1.0f, 0.0f};
            // Flat curves: volume stays 1 and reverb 0.5 at every distance, so the calculation
            // supplies only directional panning.
            X3DAUDIO_DISTANCE_CURVE_POINT VolumePoints[] = {{0.0f, 1.0f}, {1.0f, 1.0f}};
            X3DAUDIO_DISTANCE_CURVE VolumeCurve{VolumePoints, 2};
            X3DAUDIO_DISTANCE_CURVE_POINT ReverbPoints[] = {{0.0f, 0.5f}, {1.0f, 0.5f}};
            X3DAUDIO_DISTANCE_CURVE ReverbCurve{ReverbPoints, 2};
            // With both cone angles zero, the outer values (all 1) apply in every direction.
            X3DAUDIO_CONE Cone{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
            float Azimuth = 0.0f;
            X3DAUDIO_EMITTER Emitter{};
            Emitter.pCone = &Cone;
            Emitter.OrientFront = {0.0f, 0.0f, 1.0f};
            Emitter.OrientTop = {0.0f, 1.0f, 0.0f};
            Emitter.ChannelCount = 1;
            Emitter.pChannelAzimuths = &Azimuth;
            Emitter.pVolumeCurve = &VolumeCurve;
            Emitter.pReverbCurve = &ReverbCurve;
            Emitter.CurveDistanceScaler = 1.0f;
            Emitter.DopplerScaler = 1.0f;
            PlaceEmitter(Device, Playback, Emitter);
            float Coefficients[FXAudio2Device::MixChannels] = {};
            X3DAUDIO_DSP_SETTINGS Settings{};
            Settings.pMatrixCoefficients = Coefficients;
            Settings.SrcChannelCount = 1;
            Settings.DstChannelCount = FXAudio2Device::MixChannels;
            X3DAudioCalculate(Device.GetX3DInstance(), &Listener, &Emitter,
                              X3DAUDIO_CALCULATE_MATRIX | X3DAUDIO_CALCULATE_REVERB | X3DAUDIO_CALCULATE_DOPPLER, &Settings);
            // FL, FR, FC, LS and RS start at V and are scaled by their panning coefficients; LFE
            // starts at zero.
            for (uint32 Channel = 0; Channel < FXAudio2Device::MixChannels; ++Channel) Levels[Channel] *= Coefficients[Channel];
            Levels[ReverbLevel] *= Settings.ReverbLevel;
            const float Centre = V * Playback.VoiceCenterChannelVolume;
            // Radio keeps only the radio level, not scaled by V.
            if (Playback.PlaybackFlags & FWavePlayback::RadioOn) {
                std::fill(std::begin(Levels), std::end(Levels), 0.0f);
                Levels[RadioLevel] = Playback.RadioFilterVolume;
            } else if (Playback.ClassFlags & FWavePlayback::CenterChannelOnly) {
                std::fill(std::begin(Levels), std::end(Levels), 0.0f);
                Levels[FC] = Centre;
            } else if (bSixChannelDevice) {
                Levels[LFE] = V * LFEBleed;
                // Pulls a quieter front side halfway toward the centre: FL 0.2 with FC 0.6 becomes
                // 0.4.
                if (Levels[FC] > Levels[FL]) Levels[FL] = (Levels[FL] + Levels[FC]) * 0.5f;
                if (Levels[FC] > Levels[FR]) Levels[FR] = (Levels[FR] + Levels[FC]) * 0.5f;
            }
            // Runs after every branch, so radio and centre-only sounds also keep FC at least at
            // Centre.
            Levels[FC] = std::max(Levels[FC], Centre);
            break;
        }
        case 2:
            Levels[FL] = Levels[FR] = V;
            if (bSixChannelDevice) {
                // StereoBleed is nonzero only for two-channel waves, as set in Update.
                Levels[LS] = Levels[RS] = V * StereoBleed;
                Levels[LFE] = V * LFEBleed * 0.5f;
            }
            Levels[ReverbLevel] = bSendsToReverb ? V : 0.0f;
            if (Playback.PlaybackFlags & FWavePlayback::RadioOn) Levels[RadioLevel] = Playback.RadioFilterVolume;
            break;
        // Four-channel waves get no reverb or radio send.
        case 4:
            Levels[FL] = Levels[FR] = Levels[LS] = Levels[RS] = V;
            if (bSixChannelDevice) Levels[LFE] = V * LFEBleed * 0.25f;
            break;
        case 6:
            for (uint32 Channel = 0; Channel < FXAudio2Device::MixChannels; ++Channel) Levels[Channel] = V;
            break;
        // Unsupported channel counts stay silent.
        default:
            break;
    }
    for (float& Level : Levels) {
        // A non-finite level becomes 0; then a level of 3 with multiplier 2 clamps to 4.
        if (!std::isfinite(Level)) Level = 0.0f;
        Level = std::clamp(Level * FApp::VolumeMultiplier, 0.0f, MaxLevel);
    }
}

void FXAudio2SoundSource::SetOutputMatrix(const float (&Levels)[8]) {
    // FXAudio2Device::MixChannels rows (FL FR FC LFE LS RS) of NumChannels source levels.
    float Matrix[FXAudio2Device::MixChannels * 6] = {};
    // Row-major by output channel: for stereo, row LFE (3) and column 1 is element 7; 36 floats
    // fit six source channels.
    auto At = [&](int32 Row, int32 Column) -> float& { return Matrix[Row * NumChannels + Column]; };
    const char* Name = nullptr;
    switch (NumChannels) {
        case 1:
            for (uint32 Row = 0; Row < FXAudio2Device::MixChannels; ++Row) At(Row, 0) = Levels[Row];
            Name = "SetOutputMatrix (mono)";
            break;
        case 2:
            At(FL, 0) = Levels[FL];
            At(FR, 1) = Levels[FR];
            // Both stereo channels feed the LFE.
            At(LFE, 0) = At(LFE, 1) = Levels[LFE];
            At(LS, 0) = Levels[LS];
            At(RS, 1) = Levels[RS];
            Name = "SetOutputMatrix (stereo)";
            break;
        case 4:
            At(FL, 0) = Levels[FL];
            At(FR, 1) = Levels[FR];
            // All four source channels feed the LFE; the rear pair (columns 2 and 3) feeds LS and
            // RS.
            for (int32 Column = 0; Column < 4; ++Column) At(LFE, Column) = Levels[LFE];
            At(LS, 2) = Levels[LS];
            At(RS, 3) = Levels[RS];
            Name = "SetOutputMatrix (4 channel)";
            break;
        case 6:
            for (uint32 Row = 0; Row < FXAudio2Device::MixChannels; ++Row) At(Row, Row) = Levels[Row];
            Name = "SetOutputMatrix (6 channel)";
            break;
        default:
            // Leaves the voice's current matrix unchanged.
            return;
    }
    Device.CheckCallResult(Name, SourceVoice->SetOutputMatrix(Device.GetDryPremaster(), NumChannels, FXAudio2Device::MixChannels, Matrix));
}

void FXAudio2SoundSource::Update() {
    if (!BoundPlayback || !SourceVoice || bHeld) return;
    const FWavePlayback& Playback = *BoundPlayback;
    Device.CheckCallResult("SetFrequencyRatio",
                           SourceVoice->SetFrequencyRatio(std::clamp(Playback.Pitch, MinFrequencyRatio, MaxFrequencyRatio)));
    // Stored before ComputeLevels reads the bleeds.
    StereoBleed = NumChannels == 2 ? Playback.StereoBleed : 0.0f;
    LFEBleed = Playback.LFEBleed;
    HFGainLevel = std::clamp(Playback.HFGainLevel, MinHFGain, 1.0f);
    // Frequency 1 with OneOverQ 1 leaves the low-pass filter fully open.
    XAUDIO2_FILTER_PARAMETERS Filter{LowPassFilter, 1.0f, 1.0f};
    if (HFGainLevel < 0.9999f) {
        // XAudio2's 2·sin(π·f/rate) form: gain 1 is 6000 Hz, and the minimum 0.126 gives about 756
        // Hz.
        Filter.Frequency = 2.0f * std::sin(HFGainLevel * CutoffScale / 48000.0f);
        // The audio settings' filter resonance replaces this once those settings exist.
        Filter.OneOverQ = 1.0f;
    }
    Device.CheckCallResult("SetFilterParameters", SourceVoice->SetFilterParameters(&Filter));
    float Levels[8];
    ComputeLevels(Levels);
    SetOutputMatrix(Levels);
}

void FXAudio2SoundSource::Play() {
    if (SourceVoice) Device.CheckCallResult("Start", SourceVoice->Start());
    bHeld = false;
    bRunning = true;
    // Clears the flag set by OnLoopEnd so a new start does not see an old loop end.
    bLoopEndReached = false;
}

void FXAudio2SoundSource::Pause() {
    // Stop without tails keeps the play position for a later Start; bHeld makes Update and
    // IsFinished wait.
    if (SourceVoice) Device.CheckCallResult("Stop", SourceVoice->Stop());
    bHeld = true;
}

void FXAudio2SoundSource::Stop() {
    // The voice is destroyed before the base Stop, so this voice no longer plays anything when the
    // base class handles the stop.
    DestroySourceVoice();
    bLoopEndReached = false;
    FAudioVoice::Stop();
}

bool FXAudio2SoundSource::IsFinished() {
    if (bHeld) return false;
    if (!BoundPlayback || !SourceVoice) return true;
    XAUDIO2_VOICE_STATE State{};
    SourceVoice->GetState(&State);
    // A looping buffer stays queued, so a looping voice ends only through Stop or destruction.
    if (State.BuffersQueued > 0) {
        // A notifying loop tells its owner at every loop end; finish hooks join with the sounds.
        bLoopEndReached = false;
        return false;
    }
    return true;
}
