// Custom versions: one version number per subsystem format that versions itself, keyed by a
// GUID. Subsystems register their key, current version and friendly name at start-up
// (FCustomVersionRegistration statics); saving archives record the keys their data uses;
// loading archives answer CustomVer from the container read back from the data. No operation
// here takes a lock: registration happens during static start-up and exit only.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/Guid.h"
#include "Serialization/Archive.h"

struct FCustomVersion {
    FGuid Key;
    int32 Version = 0;
    FString FriendlyName;
    // Meaningful in the registry only: how many registrations hold the key.
    int32 ReferenceCount = 0;

    FCustomVersion() = default;
    FCustomVersion(const FGuid& InKey, int32 InVersion, FString InFriendlyName)
        : Key(InKey), Version(InVersion), FriendlyName(static_cast<FString&&>(InFriendlyName)), ReferenceCount(1) {}
};

// The key no container holds: looking it up always gives the process-wide entry of version 0.
constexpr FGuid UnusedCustomVersionKey(0, 0, 0, 0xF99D40C1u);

// An unordered set of versions, at most one per key. Copies are deep.
class FCustomVersionContainer {
public:
    // The entry of Key or null; the unused key gives the process-wide unused entry.
    const FCustomVersion* GetVersion(const FGuid& Key) const;
    // Replaces the version and name of Key's entry, or appends a new entry (reference count 1).
    // The unused key is ignored.
    void SetVersion(const FGuid& Key, int32 Version, FString FriendlyName);
    // Removes every entry; the capacity becomes ExpectedCount.
    void Empty(int32 ExpectedCount = 0) { Versions.Empty(ExpectedCount); }
    const TArray<FCustomVersion>& GetAllVersions() const { return Versions; }

    // Current form: int32 count, then per entry the key's four words, the version (int32) and
    // the friendly name as a string. Old form (load only): an int32-pair array of (tag,
    // version), each becoming key (0, 0, 0, tag) named "Old enum-based tag: <tag>". Refused
    // counts set the archive's error and leave the container empty.
    void Serialize(FArchive& Ar, ECustomVersionSerializationFormat Format = ECustomVersionSerializationFormat::Guids);

    // The process-wide registry, created on first use.
    static const FCustomVersionContainer& GetRegistered();

private:
    friend class FCustomVersionRegistration;
    static FCustomVersionContainer& GetRegisteredMutable();

    TArray<FCustomVersion> Versions;
};

// A static object of a registering subsystem. Registering a key again raises its reference
// count and replaces its version and name; the entry leaves the registry when the last
// registration of its key is destroyed.
class FCustomVersionRegistration {
public:
    FCustomVersionRegistration(const FGuid& InKey, int32 Version, const TCHAR* FriendlyName = nullptr);
    ~FCustomVersionRegistration();
    FCustomVersionRegistration(const FCustomVersionRegistration&) = delete;
    FCustomVersionRegistration& operator=(const FCustomVersionRegistration&) = delete;

private:
    FGuid Key;
};
