// FArchiveTraceRoute: builds the reference graph of every object and finds the shortest chain
// of references from a root (an object with RF_RootSet or one of the caller's keep flags) to a
// target object, for reports of why an object is still alive. A reference collector: neither
// loading nor saving. Game thread; it serializes every reachable object.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Serialization/ObjectArchives.h"

class UProperty;

class FArchiveTraceRoute : public FArchiveUObject {
public:
    struct FObjectGraphNode;

    // One direction of a reference: the node at the other end and the properties through which
    // the reference was met (null for references made by native code).
    struct FTraceRouteRecord {
        FObjectGraphNode* GraphNode = nullptr;
        TArray<UProperty*> Properties;
    };

    struct FObjectGraphNode {
        UObject* NodeObject = nullptr;
        TMap<UObject*, FTraceRouteRecord> ReferencerRecords;
        TMap<UObject*, FTraceRouteRecord> ReferencedObjects;
        // Distance from the target; the largest int32 until the depth pass reaches the node.
        int32 ReferenceDepth = 0x7FFFFFFF;
        bool bVisited = false;
        // This node's properties that hold the next node towards the target.
        TArray<UProperty*> ReferencerProperties;
    };

    // The shortest route from a root to Object: the target first (mapped to null), then the
    // route from its end back to the root, each object mapped to the first of its properties
    // that holds the next object of the route (null for a reference made by native code).
    // Empty when no root reaches the object, unless the object itself carries a keep flag (then
    // only the object). Object flags are as they were afterwards.
    static TMap<UObject*, UProperty*> FindShortestRootPath(UObject* Object, bool bIncludeTransients, EObjectFlags KeepFlags);

    virtual FArchive& SerializeObject(UObject*& Value) override;
    virtual FString GetArchiveName() const override;

    ~FArchiveTraceRoute() override;

private:
    FArchiveTraceRoute(UObject* Target, bool bInIncludeTransients, EObjectFlags KeepFlags);

    FObjectGraphNode* FindOrAddNode(UObject* Object);
    void CalculateReferenceDepthsForNode(FObjectGraphNode* Node);
    bool FindClosestLink(FObjectGraphNode* Node, int32& LowestDepth, FObjectGraphNode*& OutOrigin,
                         FObjectGraphNode*& OutDestination);

    TMap<UObject*, FObjectGraphNode*> ObjectGraph;
    UObject* CurrentReferencer = nullptr;
    TArray<UObject*> ObjectsFound;
    bool bIncludeTransients;
    EObjectFlags RequiredFlags;
    int32 CurrentDepth = 0;
    // The route from the root on.
    TArray<FObjectGraphNode*> Route;
};
