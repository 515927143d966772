/*
 * Tests a registry that hands out audio devices by handle and builds them through a device module.
 * While a handle is open, every further acquire returns the same main device and handle, and the
 * module is asked for only one device. Released handles go into a free queue and come back late
 * with a higher generation, so old handles stop working. With no module, or a module that refuses,
 * acquiring yields nullptr and the NoDevice handle.
 */
#include "Audio/AudioDeviceRegistry.h"

#include "Audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FSilentDevice final : public FAudioDevice {
protected:
    FAudioVoice* CreateSoundSource() override { return nullptr; }
};

struct FSilentModule final : IAudioDeviceModule {
    FAudioDevice* CreateAudioDevice() override {
        // Made counts every call, refused ones included, so tests can check how often the registry
        // asked for a device.
        ++Made;
        return bRefuse ? nullptr : new FSilentDevice();
    }
    int Made = 0;
    bool bRefuse = false;
};

TEST(FAudioDeviceRegistry, WhileOneHandleIsOpenEveryRequestGetsTheMainDevice) {
    FSilentModule Module;
    FAudioDeviceRegistry Registry(&Module);
    uint32 Main, Again;
    FAudioDevice* MainDevice = Registry.AcquireDevice(Main, false);
    ASSERT_NE(MainDevice, nullptr);
    EXPECT_EQ(Registry.AcquireDevice(Again, true), MainDevice);
    EXPECT_EQ(Again, Main);
    EXPECT_EQ(Registry.GetOpenHandles(), 1);
    // The second acquire, though its flag differs, did not ask the module again.
    EXPECT_EQ(Module.Made, 1);
    Registry.MakeActive(Main);
    EXPECT_FALSE(MainDevice->bMuted);
    // Main + 1 is a handle other than the main one; making it active mutes the main device.
    Registry.MakeActive(Main + 1);
    EXPECT_TRUE(MainDevice->bMuted);
}

TEST(FAudioDeviceRegistry, ReleasedIndicesAreReusedLateWithANewGeneration) {
    FSilentModule Module;
    FAudioDeviceRegistry Registry(&Module);
    std::vector<uint32> Handles;
    // MinFreeIndices + 1 rounds, each acquiring and releasing at once, so the last round is the
    // first that finds enough indices waiting in the free queue.
    for (int Round = 0; Round <= FAudioDeviceRegistry::MinFreeIndices; ++Round) {
        uint32 Handle;
        ASSERT_NE(Registry.AcquireDevice(Handle, false), nullptr);
        Handles.push_back(Handle);
        EXPECT_TRUE(Registry.ReleaseDevice(Handle));
    }
    // Fresh indices until 33 wait in the free queue; then the oldest comes back, one generation on.
    for (int Round = 0; Round < FAudioDeviceRegistry::MinFreeIndices; ++Round) EXPECT_EQ(Handles[Round], uint32(Round));
    // Index 0 returns with its generation raised by one, which the handle carries from bit 24 up,
    // giving 1 << 24.
    EXPECT_EQ(Handles.back(), 1u << 24);
    // The first handle's generation is now stale, so it no longer matches; the last handle was
    // already released inside the loop.
    EXPECT_FALSE(Registry.ReleaseDevice(Handles.front()));
    EXPECT_FALSE(Registry.ReleaseDevice(Handles.back()));
    EXPECT_EQ(Registry.GetOpenHandles(), 0);
}

TEST(FAudioDeviceRegistry, WithoutAModuleOrADeviceNothingIsHandedOut) {
    uint32 Handle = 0;
    FAudioDeviceRegistry Empty(nullptr);
    EXPECT_EQ(Empty.AcquireDevice(Handle, true), nullptr);
    // A failed acquire overwrites the handle with NoDevice rather than leaving the caller's 0.
    EXPECT_EQ(Handle, FAudioDeviceRegistry::NoDevice);
    EXPECT_FALSE(Empty.ReleaseDevice(0));

    FSilentModule Module;
    Module.bRefuse = true;
    FAudioDeviceRegistry Refused(&Module);
    EXPECT_EQ(Refused.AcquireDevice(Handle, false), nullptr);
    EXPECT_EQ(Handle, FAudioDeviceRegistry::NoDevice);
    EXPECT_EQ(Refused.GetOpenHandles(), 0);
    EXPECT_FALSE(Refused.ReleaseDevice(FAudioDeviceRegistry::NoDevice));
}

}  // namespace
