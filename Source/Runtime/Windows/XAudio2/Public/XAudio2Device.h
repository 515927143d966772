// The audio device over the platform audio engine: a mastering voice, a six-channel dry premaster
// voice that downmixes the system's six mixing channels (FL FR FC LFE LS RS) to the output, the
// 3D-audio state that places mono voices, and the source voices of Private/XAudio2Source.h.
// Game thread only, like its base.
#pragma once

#include "Audio/AudioDevice.h"

struct IXAudio2;
struct IXAudio2MasteringVoice;
struct IXAudio2SubmixVoice;

class FXAudio2Device : public FAudioDevice {
public:
    // The system mixes in six channels: FL FR FC LFE LS RS.
    static constexpr uint32 MixChannels = 6;

    enum class EOutput { Device, Pulled };
    // Pulled: the engine opens no output device; its mix is read with XAudio2PullMix
    // (XAudio2StandIn.h) through GetEngine, for exact checks of what the device plays.
    explicit FXAudio2Device(EOutput InOutput = EOutput::Device) : Output(InOutput) {}
    ~FXAudio2Device() override;

    // Null before the hardware opens and after it closes. Not owned by the caller.
    IXAudio2* GetEngine() const { return Engine; }
    IXAudio2SubmixVoice* GetDryPremaster() const { return DryPremaster; }
    uint32 GetOutputChannels() const { return OutputChannels; }
    uint32 GetSampleRate() const { return SampleRate; }
    // Listener 0's frame, refreshed every tick: moves a world position into listener space
    // (X right, Y up, Z forward), where the mono voices are placed.
    FVector ToListenerSpace(const FVector& WorldPosition) const;
    // The 3D-audio instance (X3DAUDIO_HANDLE bytes) made when the hardware opened.
    const uint8* GetX3DInstance() const { return X3DInstance; }

    bool CheckCallResult(const char* CallName, int32 Result) override;

protected:
    bool OpenHardware() override;
    void CloseHardware() override;
    void TickHardware() override;
    FAudioVoice* CreateSoundSource() override;

private:
    EOutput Output;
    IXAudio2* Engine = nullptr;
    IXAudio2MasteringVoice* MasteringVoice = nullptr;
    IXAudio2SubmixVoice* DryPremaster = nullptr;
    uint32 OutputChannels = 0;
    uint32 SampleRate = 0;
    FTransform ListenerFrame;
    alignas(4) uint8 X3DInstance[20] = {};
};
