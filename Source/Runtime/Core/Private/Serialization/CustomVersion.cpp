/*
 * Keeps a list of custom versions keyed by GUID, writes it to or reads it from an archive, and
 * runs a process-wide registry. Registration objects add to that registry and remove from it by
 * reference count. The unused key is never stored: looking it up returns one fixed static entry,
 * and SetVersion ignores it. Serialize either reads the old layout of enum/version pairs, turning
 * each enum into a GUID, or handles a count followed by key, version and friendly name for each
 * entry.
 */
#include "Serialization/CustomVersion.h"

#include "Containers/Map.h"

namespace {

const FCustomVersion& UnusedCustomVersion() {
    static const FCustomVersion Unused(UnusedCustomVersionKey, 0, FString(u"Unused custom version"));
    return Unused;
}

// Key, version and at least the 4-byte count of the friendly name.
constexpr int64 MinStoredEntryBytes = 16 + 4 + 4;

} // namespace

// A linear search that returns the first entry with the key; the pointer stays valid only until
// the array grows or shrinks.
const FCustomVersion* FCustomVersionContainer::GetVersion(const FGuid& Key) const {
    if (Key == UnusedCustomVersionKey) return &UnusedCustomVersion();
    for (const FCustomVersion& Version : Versions) {
        if (Version.Key == Key) return &Version;
    }
    return nullptr;
}

void FCustomVersionContainer::SetVersion(const FGuid& Key, int32 Version, FString FriendlyName) {
    if (Key == UnusedCustomVersionKey) return;
    for (FCustomVersion& Existing : Versions) {
        if (Existing.Key == Key) {
            Existing.Version = Version;
            Existing.FriendlyName = static_cast<FString&&>(FriendlyName);
            return;
        }
    }
    Versions.Emplace(Key, Version, static_cast<FString&&>(FriendlyName));
}

void FCustomVersionContainer::Serialize(FArchive& Ar, ECustomVersionSerializationFormat Format) {
    if (Format == ECustomVersionSerializationFormat::Enums && Ar.IsLoading()) {
        TArray<TPair<int32, int32>> Pairs;
        Ar.SerializeIntPairArray(Pairs);
        Versions.Empty(Pairs.Num());
        for (const TPair<int32, int32>& Pair : Pairs) {
            // The enum goes in the last GUID component: a pair (3, 7) becomes key FGuid(0,0,0,3),
            // version 7, named "Old enum-based tag: 3".
            Versions.Emplace(FGuid(0, 0, 0, uint32(Pair.Key)), Pair.Value,
                             FString::Printf(u"Old enum-based tag: %u", uint32(Pair.Key)));
        }
        return;
    }

    Ar.CountBytes(SIZE_T(Versions.Num()) * sizeof(FCustomVersion), SIZE_T(Versions.Max()) * sizeof(FCustomVersion));
    int32 Count = Versions.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // The count is checked against at least 24 stored bytes per entry before anything is
        // reserved. If the archive refuses it, the list stays empty.
        if (!Ar.CanLoadCount(Count, MinStoredEntryBytes)) {
            Versions.Empty();
            return;
        }
        Versions.Empty(Count);
        const bool bErrorBefore = Ar.IsError();
        // Entries stop being added once a read fails inside this loop. An archive already in error
        // on entry reads all Count entries.
        for (int32 Index = 0; Index < Count && (bErrorBefore || !Ar.IsError()); ++Index) {
            FCustomVersion& Entry = Versions[Versions.AddDefaulted()];
            Ar << Entry.Key << Entry.Version << Entry.FriendlyName;
        }
    } else {
        for (FCustomVersion& Entry : Versions) Ar << Entry.Key << Entry.Version << Entry.FriendlyName;
    }
}

FCustomVersionContainer& FCustomVersionContainer::GetRegisteredMutable() {
    // Created by the first registration, so it outlives every registration's destructor.
    static FCustomVersionContainer Registry;
    return Registry;
}

const FCustomVersionContainer& FCustomVersionContainer::GetRegistered() { return GetRegisteredMutable(); }

FCustomVersionRegistration::FCustomVersionRegistration(const FGuid& InKey, int32 Version, const TCHAR* FriendlyName)
    : Key(InKey) {
    TArray<FCustomVersion>& Registered = FCustomVersionContainer::GetRegisteredMutable().Versions;
    for (FCustomVersion& Existing : Registered) {
        if (Existing.Key == Key) {
            // Registering a key again raises its count, and the newest registration's version and
            // name replace the old ones.
            ++Existing.ReferenceCount;
            Existing.Version = Version;
            Existing.FriendlyName = FriendlyName ? FString(FriendlyName) : FString();
            return;
        }
    }
    Registered.Emplace(Key, Version, FriendlyName ? FString(FriendlyName) : FString());
}

FCustomVersionRegistration::~FCustomVersionRegistration() {
    TArray<FCustomVersion>& Registered = FCustomVersionContainer::GetRegisteredMutable().Versions;
    for (int32 Index = 0; Index < Registered.Num(); ++Index) {
        if (Registered[Index].Key == Key) {
            // Only the last release removes the entry. RemoveAtSwap moves the final entry into its
            // place, so order is not kept.
            if (--Registered[Index].ReferenceCount == 0) Registered.RemoveAtSwap(Index);
            return;
        }
    }
}
