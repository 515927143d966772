// UMetaData: the one metadata object a package may carry: per object of the package, a map from
// metadata key to a text value. Keys renamed after content was saved are rewritten on loading
// through the redirects of the engine ini (section "CoreUObject.Metadata", keys
// "MetadataRedirects" with "OldKey=" and "NewKey="). Game thread (or loading code acting for it).
#pragma once

#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

class UMetaData : public UObject {
    DECLARE_OBJECT_CLASS(UMetaData, UObject)
    ~UMetaData() override;

    // The object part, then: int32 pair count; per pair the object reference, an int32 entry
    // count and per entry the key (name) and value (string). Saving first drops the objects
    // that no longer exist. Loading replaces the map (see the .cpp for the one exception) and
    // then applies the key redirects. A truncated or corrupt stream stops reading at the
    // archive's error.
    void SerializeToArchive(FArchive& Ar) override;

    // Fills the process-wide redirect table from the engine ini, once. Without a configuration
    // cache nothing is read and a later call tries again.
    static void ReadMetadataRedirects();
    // The redirect table (old key -> new key); empty until read.
    static const TMap<FName, FName>& GetMetadataRedirects();

    TMap<FWeakObjectPtr, TMap<FName, FString>> ObjectMetaDataMap;
};
