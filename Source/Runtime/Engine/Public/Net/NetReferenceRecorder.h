// What the replication layout needs of a connection's package map on the receiving side beyond
// reading references: a record of the network ids that a read could not resolve yet, and the
// answers for such ids later. The connection-level package map implements it beside UPackageMap.
// Game thread only.
#pragma once

#include "UObject/CoreNet.h"

class INetReferenceRecorder {
public:
    virtual ~INetReferenceRecorder() = default;

    // The object the id names now; null while that object has not arrived.
    virtual UObject* ResolveNetGUID(FNetworkGUID Guid) = 0;
    // Whether the id can never be resolved.
    virtual bool IsNetGUIDBroken(FNetworkGUID Guid) const = 0;

    // While bRecordUnresolved is set, the map appends to UnresolvedGuids every id it reads that
    // resolves to no object. The layout empties the list and switches recording on around each
    // value it reads.
    TArray<FNetworkGUID> UnresolvedGuids;
    bool bRecordUnresolved = false;
};
