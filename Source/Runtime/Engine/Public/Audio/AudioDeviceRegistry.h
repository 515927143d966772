// Hands out audio devices by handle. The engine object owns the registry; the back-end module it
// was given makes the devices. A handle is index | generation << 24, so a handle kept after its
// device was released is refused. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class FAudioDevice;
class FReferenceCollector;

// The back end's module: makes a device the registry then owns.
class IAudioDeviceModule {
public:
    virtual ~IAudioDeviceModule() = default;
    // A new device, not yet started; null when the back end cannot make one.
    virtual FAudioDevice* CreateAudioDevice() = 0;
};

class FAudioDeviceRegistry {
public:
    static constexpr uint32 NoDevice = 0xFFFFFFFFu;
    // At most this many devices are open at once; further requests share the main device.
    static constexpr uint8 MaxOpenDevices = 8;
    // A freed index is reused only once more than this many wait, so stale handles stay rare.
    static constexpr int32 MinFreeIndices = 33;

    // Module is not owned and must outlive the registry; null: no device is ever made.
    explicit FAudioDeviceRegistry(IAudioDeviceModule* InModule) : Module(InModule) {}
    ~FAudioDeviceRegistry() { ReleaseAll(); }
    FAudioDeviceRegistry(const FAudioDeviceRegistry&) = delete;
    FAudioDeviceRegistry& operator=(const FAudioDeviceRegistry&) = delete;

    // The main device (the first one made) while one handle is open or when no further device
    // may be made; otherwise a new device. Null, with OutHandle NoDevice, when none can be made.
    // The registry keeps ownership.
    FAudioDevice* AcquireDevice(uint32& OutHandle, bool bCreateNewDevice);
    // Shuts down and deletes the handle's device unless it is the shared main device. False for
    // a handle that is stale or names no device.
    bool ReleaseDevice(uint32 Handle);
    // Unmutes the handle's device and mutes every other one (unless a solo device is set).
    void MakeActive(uint32 Handle);
    // Shuts down and deletes every device, highest index first.
    void ReleaseAll();
    // What every device keeps alive (FAudioDevice::ReportReferencedObjects).
    void ReportReferencedObjects(FReferenceCollector& Collector) const;

    FAudioDevice* GetMainDevice() const { return FindDevice(MainHandle); }
    uint32 GetMainHandle() const { return MainHandle; }
    uint32 GetActiveHandle() const { return ActiveHandle; }
    uint8 GetOpenHandles() const { return OpenHandles; }
    // Read by the game viewport client while it draws.
    uint8 GetSharedMainHandles() const { return SharedMainHandles; }
    // Null for a stale handle.
    FAudioDevice* FindDevice(uint32 Handle) const;

private:
    IAudioDeviceModule* Module;
    TArray<FAudioDevice*> Devices;
    TArray<uint8> Generations;
    // First in, first out.
    TArray<uint32> FreeIndices;
    uint8 OpenHandles = 0;
    uint8 SharedMainHandles = 0;
    uint32 MainHandle = NoDevice;
    uint32 SoloHandle = NoDevice;
    uint32 ActiveHandle = NoDevice;
};
