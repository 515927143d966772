/*
 * Opens an XAudio2 output device and converts world positions into the listener's space.
 * OpenHardware creates the engine in pull or ordinary mode, reads the format of device 0, then
 * creates a mastering voice, initialises X3DAudio with the device's channel mask and creates a
 * six-channel dry premaster. That premaster's output matrix is taken from the downmix table row
 * that fits the device. Any failure after the engine exists goes through CloseHardware.
 * TickHardware copies the first listener's transform, which ToListenerSpace then reads.
 */
#include "XAudio2Device.h"

#include "Audio/AudioDeviceRegistry.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "XAudio2Source.h"
#include "X3DAudio.h"
#include "XAudio2StandIn.h"

#include <algorithm>

namespace {

// Kept as a compile-time constant so the downmix table and the matrix loops can size their arrays
// with it.
constexpr uint32 MixChannels = FXAudio2Device::MixChannels;

// A device reporting 96000 runs at 48000; one reporting 44100 keeps 44100.
constexpr uint32 MaxOutputSampleRate = 48000;

// How the six mixing channels (FL FR FC LFE LS RS) reach the outputs of a device: the first row
// whose channel count is the device's and whose mask holds every bit of the device's mask.
struct FDownmixRow {
    uint32 Channels;
    uint32 Mask;
    // Row Out holds the gains from each mixing channel into device output Out; rows past Channels
    // are zero-filled by aggregate initialisation.
    float Matrix[8][MixChannels];
};

// clang-format off
const FDownmixRow DownmixRows[] = {
    {1, 0x4, {{0.7f, 0.7f, 0.5f, 0, 0.5f, 0.5f}}},
    {2, 0x3, {{1, 0, 0.7f, 0, 1.25f, 0}, {0, 1, 0.7f, 0, 0, 1.25f}}},
    {3, 0xB, {{1, 0, 0.7f, 0, 1.25f, 0}, {0, 1, 0.7f, 0, 0, 1.25f}, {0, 0, 0, 1, 0, 0}}},
    {4, 0x107, {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1}}},
    {4, 0x33, {{1, 0, 0.7f, 0, 0, 0}, {0, 1, 0.7f, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
    {5, 0x3B, {{1, 0, 0.7f, 0, 0, 0}, {0, 1, 0.7f, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
    {5, 0x607, {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
    {6, 0x3F, {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
    {6, 0x60F, {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}}},
    {7, 0x70F, {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0.8f, 0}, {0, 0, 0, 0, 0, 0.8f}, {0, 0, 0, 0, 0.5f, 0.5f}}},
    {8, 0xFF, {{0.7f, 0, 0, 0, 0, 0}, {0, 0.7f, 0, 0, 0, 0}, {0, 0, 0.7f, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}, {0.7f, 0, 0.5f, 0, 0, 0}, {0, 0.7f, 0.5f, 0, 0, 0}}},
    {8, 0x63F, {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0.7f, 0}, {0, 0, 0, 0, 0, 0.7f}, {0, 0, 0, 0, 0.7f, 0}, {0, 0, 0, 0, 0, 0.7f}}},
};
// clang-format on
constexpr int32 StereoRow = 1;

// The mask test is a subset test, so table order settles ties: Channels 4 with Mask 0x3 takes the
// 0x107 row, because 0x107 & 0x3 == 0x3.
const FDownmixRow& SelectDownmix(uint32 Channels, uint32 Mask) {
    for (const FDownmixRow& Row : DownmixRows) {
        if (Row.Channels == Channels && (Row.Mask & Mask) == Mask) return Row;
    }
    // With no match (e.g. 2 channels and mask 0x7, or more than 8 channels) the stereo row is
    // used, which fills only outputs 0 and 1.
    return DownmixRows[StereoRow];
}

}  // namespace

// A device destroyed while still started is shut down first.
FXAudio2Device::~FXAudio2Device() {
    if (IsStarted()) ShutDownDevice();
}

// Only a result of exactly zero counts as success, so any nonzero HRESULT, positive ones included,
// makes the caller fail.
bool FXAudio2Device::CheckCallResult(const char*, int32 Result) { return Result == 0; }

bool FXAudio2Device::OpenHardware() {
    // Cleared first so that a failed open leaves no rate behind from an earlier one.
    SampleRate = 0;
    const HRESULT Created = Output == EOutput::Pulled ? XAudio2CreateForPull(&Engine) : XAudio2Create(&Engine);
    if (Created != S_OK) {
        Engine = nullptr;
        return false;
    }
    UINT32 DeviceCount = 0;
    XAUDIO2_DEVICE_DETAILS Details{};
    // A device count of zero also fails the open; the format always comes from device index 0.
    if (!CheckCallResult("GetDeviceCount", Engine->GetDeviceCount(&DeviceCount)) || DeviceCount == 0 ||
        !CheckCallResult("GetDeviceDetails", Engine->GetDeviceDetails(0, &Details))) {
        CloseHardware();
        return false;
    }
    OutputChannels = Details.OutputFormat.Format.nChannels;
    const uint32 Mask = Details.OutputFormat.dwChannelMask;
    // Every voice created below uses this capped rate.
    SampleRate = std::min<uint32>(Details.OutputFormat.Format.nSamplesPerSec, MaxOutputSampleRate);
    const FDownmixRow& Downmix = SelectDownmix(OutputChannels, Mask);
    if (!CheckCallResult("CreateMasteringVoice", Engine->CreateMasteringVoice(&MasteringVoice, OutputChannels, SampleRate))) {
        CloseHardware();
        return false;
    }
    if (X3DAudioInitialize(Mask, X3DAUDIO_SPEED_OF_SOUND, X3DInstance) != S_OK) {
        CloseHardware();
        return false;
    }
    // The dry premaster carries every voice until the EQ, reverb and radio voices exist.
    if (CheckCallResult("CreateSubmixVoice (DryPremaster)",
                        Engine->CreateSubmixVoice(&DryPremaster, MixChannels, SampleRate, 0, 4))) {
        // The row's outputs beyond its own count stay silent on a device wider than the row.
        float Matrix[8 * MixChannels] = {};
        // A 2-channel device copies rows 0 and 1 into Matrix[0..11]; a device wider than 8
        // channels receives only 8 rows.
        const uint32 Rows = std::min<uint32>(OutputChannels, 8);
        for (uint32 Out = 0; Out < Rows; ++Out) {
            // Output-major layout, MixChannels gains per output, which is the order
            // SetOutputMatrix reads.
            for (uint32 In = 0; In < MixChannels; ++In) Matrix[Out * MixChannels + In] = Downmix.Matrix[Out][In];
        }
        // The open does not depend on this call succeeding.
        CheckCallResult("SetOutputMatrix (DryPremaster)",
                        DryPremaster->SetOutputMatrix(nullptr, MixChannels, OutputChannels, Matrix));
    }
    // Success hinges only on whether the premaster was created.
    return DryPremaster != nullptr;
}

// Has no effect without an engine; the voice pointers are cleared either way, so a second call
// does nothing.
void FXAudio2Device::CloseHardware() {
    if (Engine) Engine->Release();
    Engine = nullptr;
    MasteringVoice = nullptr;
    DryPremaster = nullptr;
}

void FXAudio2Device::TickHardware() {
    // With no listeners the previous frame is kept.
    if (ListenerList.Num() > 0) ListenerFrame = ListenerList[0].Transform;
}

FVector FXAudio2Device::ToListenerSpace(const FVector& WorldPosition) const {
    // The engine's axes are X forward, Y right, Z up.
    const FVector Local = ListenerFrame.GetRotation().Inverse().RotateVector(WorldPosition - ListenerFrame.GetTranslation());
    // With an unrotated listener at the origin, world (100, 0, 0) gives Local (100, 0, 0) and
    // returns (0, 0, 100).
    return FVector(Local.Y, Local.Z, Local.X);
}

// Each call makes a new source bound to this device and its voice pool.
FAudioVoice* FXAudio2Device::CreateSoundSource() { return new FXAudio2SoundSource(*this, GetVoicePool()); }

namespace {

// The audio back end as the engine loads it by the name in [Audio] AudioDeviceModuleName.
class FXAudio2Module final : public IModuleInterface, public IAudioDeviceModule {
public:
    // The new device is not opened here.
    FAudioDevice* CreateAudioDevice() override { return new FXAudio2Device(); }
};

}  // namespace

// Registers the module under the name XAudio2.
IMPLEMENT_MODULE(FXAudio2Module, XAudio2);
