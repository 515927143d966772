/*
 * Keeps the audio devices in an array of slots and hands them out as handles. Each handle packs
 * the slot index into the low 24 bits and an 8-bit generation into the top bits. Releasing a
 * device bumps its slot's generation, so an old handle stops resolving in FindDevice. The first
 * device created becomes the main one, and later acquires share it unless a new device is asked
 * for and MaxOpenDevices allows it.
 */
#include "Audio/AudioDeviceRegistry.h"

#include "Audio/AudioDevice.h"

namespace {

constexpr uint32 IndexMask = 0x00FFFFFFu;
constexpr uint32 GenerationShift = 24;

}  // namespace

void FAudioDeviceRegistry::ReportReferencedObjects(FReferenceCollector& Collector) const {
    for (const FAudioDevice* Device : Devices) {
        if (Device) Device->ReportReferencedObjects(Collector);
    }
}

FAudioDevice* FAudioDeviceRegistry::FindDevice(uint32 Handle) const {
    if (Handle == NoDevice) return nullptr;
    // Handle 0x02000005 names slot 5 at generation 2. A stale generation, an index past the end or
    // an emptied slot gives null.
    const int32 Index = int32(Handle & IndexMask);
    if (Index >= Devices.Num() || Generations[Index] != uint8(Handle >> GenerationShift)) return nullptr;
    return Devices[Index];
}

FAudioDevice* FAudioDeviceRegistry::AcquireDevice(uint32& OutHandle, bool bCreateNewDevice) {
    OutHandle = NoDevice;
    if (!Module) return nullptr;
    if (OpenHandles == 1) {
        OutHandle = MainHandle;
        return GetMainDevice();
    }
    FAudioDevice* Device = nullptr;
    if (OpenHandles == 0 || (bCreateNewDevice && OpenHandles < MaxOpenDevices)) {
        Device = Module->CreateAudioDevice();
        if (!Device) return nullptr;
        int32 Index;
        // A new slot is appended while fewer than MinFreeIndices are free; otherwise the oldest
        // freed slot is reused.
        if (FreeIndices.Num() < MinFreeIndices) {
            Index = Devices.Add(nullptr);
            Generations.Add(0);
        } else {
            Index = int32(FreeIndices[0]);
            FreeIndices.RemoveAt(0);
        }
        Devices[Index] = Device;
        Device->RegistryHandle = uint32(Index) | (uint32(Generations[Index]) << GenerationShift);
        OutHandle = Device->RegistryHandle;
        if (OpenHandles == 0) MainHandle = OutHandle;
    } else {
        ++SharedMainHandles;
        Device = GetMainDevice();
        OutHandle = MainHandle;
    }
    ++OpenHandles;
    return Device;
}

bool FAudioDeviceRegistry::ReleaseDevice(uint32 Handle) {
    if (!Module || !FindDevice(Handle)) return false;
    // OpenBefore is the count before this release. When one handle remains, the main device is
    // made active. A shared main handle only gives up its share, while any other handle, or the
    // last one, destroys the device and retires the slot's generation.
    const uint8 OpenBefore = OpenHandles--;
    if (OpenBefore != 1) {
        if (OpenHandles == 1) MakeActive(MainHandle);
        if (SharedMainHandles != 0 && Handle == MainHandle) {
            --SharedMainHandles;
            return true;
        }
    }
    const int32 Index = int32(Handle & IndexMask);
    FAudioDevice* Device = Devices[Index];
    ++Generations[Index];
    Device->ShutDownDevice();
    delete Device;
    Devices[Index] = nullptr;
    FreeIndices.Add(uint32(Index));
    return true;
}

void FAudioDeviceRegistry::MakeActive(uint32 Handle) {
    if (SoloHandle != NoDevice) return;
    for (FAudioDevice* Device : Devices) {
        if (!Device) continue;
        Device->bMuted = Device->RegistryHandle != Handle;
        if (!Device->bMuted) ActiveHandle = Handle;
    }
}

void FAudioDeviceRegistry::ReleaseAll() {
    for (int32 Index = Devices.Num() - 1; Index >= 0; --Index) {
        if (FAudioDevice* Device = Devices[Index]) {
            Device->ShutDownDevice();
            delete Device;
        }
    }
    Devices.Empty();
    Generations.Empty();
    FreeIndices.Empty();
    OpenHandles = 0;
    SharedMainHandles = 0;
    MainHandle = NoDevice;
}
