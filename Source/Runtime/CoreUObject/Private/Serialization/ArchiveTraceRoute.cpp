/*
 * Finds the shortest chain of references from a root object to a target object. The constructor
 * marks every non-root object as unreached and serializes objects breadth first from the roots,
 * while SerializeObject records each reference as a forward and a backward edge tagged with its
 * property and queues the objects it newly reaches. CalculateReferenceDepthsForNode then walks
 * backward edges from the target, giving each referencer its distance. FindClosestLink follows
 * forward edges to ever smaller depths, building Route from a root to a direct referencer of the
 * target. FindShortestRootPath wraps this and restores every object's flags afterwards.
 */
#include "Serialization/ArchiveTraceRoute.h"

#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectMarks.h"
#include "UObject/Property.h"
#include "UObject/PropertyTag.h"
#include "UObject/UObjectArray.h"

namespace ArchiveTraceRouteDetail {
// Depth that marks a node the backward walk from the target never reached.
constexpr int32 UnreachedDepth = 0x7FFFFFFF;
// Objects not yet reached by the breadth-first walk carry this mark.
constexpr uint32 NotReachedMark = OBJECTMARK_TagImp;
} // namespace ArchiveTraceRouteDetail

FArchiveTraceRoute::FArchiveTraceRoute(UObject* Target, bool bInIncludeTransients, EObjectFlags KeepFlags)
    : bIncludeTransients(bInIncludeTransients), RequiredFlags(EObjectFlags(KeepFlags | RF_RootSet)) {
    using namespace ArchiveTraceRouteDetail;
    bCollectingReferences = true;
    // A null target, or one that is itself a root, gets no route, and Route stays empty.
    if (!Target || Target->HasAnyFlags(KeepFlags)) return;

    TArray<UObject*> ToSerialize;
    TArray<UObject*> Roots;
    for (FObjectArrayRawIterator It; It; ++It) {
        UObject* Object = static_cast<UObject*>(*It);
        if (!Object) continue;
        if (Object->HasAnyFlags(RequiredFlags)) {
            RemoveObjectMarks(Object, NotReachedMark);
            ToSerialize.Add(Object);
            Roots.Add(Object);
            FindOrAddNode(Object);
        } else {
            AddObjectMarks(Object, NotReachedMark);
        }
    }

    // Breadth first: the list grows with every object first met while serializing another.
    for (int32 Index = 0; Index < ToSerialize.Num(); ++Index) {
        UObject* Object = ToSerialize[Index];
        CurrentReferencer = Object;
        RemoveObjectMarks(Object, NotReachedMark);
        // ObjectsFound holds only the objects first met while serializing this one, and they are
        // appended to the queue.
        ObjectsFound.Reset();
        if (Object->HasAnyFlags(RF_ClassDefaultObject)) {
            Object->GetClass()->SerializeClassDefaults(Object, *this);
        } else {
            Object->SerializeToArchive(*this);
        }
        ToSerialize.Append(ObjectsFound);
    }
    CurrentReferencer = nullptr;
    RemoveMarksFromAllObjects(NotReachedMark);

    FObjectGraphNode** TargetNode = ObjectGraph.Find(Target);
    // A target that was never referenced gets no route.
    if (!TargetNode) return;
    (*TargetNode)->ReferenceDepth = 0;
    CalculateReferenceDepthsForNode(*TargetNode);

    int32 LowestDepth = UnreachedDepth;
    FObjectGraphNode* Origin = nullptr;
    FObjectGraphNode* Destination = nullptr;
    // LowestDepth shrinks across roots, so a later root replaces the choice only with a strictly
    // closer link.
    for (UObject* Root : Roots) {
        FObjectGraphNode* Candidate = nullptr;
        FObjectGraphNode* CandidateNext = nullptr;
        FindClosestLink(ObjectGraph.FindRef(Root), LowestDepth, Candidate, CandidateNext);
        if (Candidate) {
            Origin = Candidate;
            Destination = CandidateNext;
        }
    }
    if (!Origin) return;
    Route.Add(Origin);
    // A root that references the target directly makes a route of one node.
    if (!Destination) return;
    Route.Add(Destination);
    for (;;) {
        FObjectGraphNode* LinkOrigin = nullptr;
        FObjectGraphNode* Next = nullptr;
        // Each step moves to a referenced node of smaller depth. The walk stops when the last node
        // references the target directly, which returns false, or when no closer node exists.
        if (!FindClosestLink(Route.Last(), LowestDepth, LinkOrigin, Next) || !Next) break;
        Route.Add(Next);
    }
}

FArchiveTraceRoute::~FArchiveTraceRoute() {
    // The graph map owns every node, and the nodes are freed only here.
    for (const TPair<UObject*, FObjectGraphNode*>& Pair : ObjectGraph) delete Pair.Value;
}

FArchiveTraceRoute::FObjectGraphNode* FArchiveTraceRoute::FindOrAddNode(UObject* Object) {
    if (FObjectGraphNode** Found = ObjectGraph.Find(Object)) return *Found;
    FObjectGraphNode* Node = new FObjectGraphNode();
    Node->NodeObject = Object;
    ObjectGraph.Add(Object, Node);
    return Node;
}

FArchive& FArchiveTraceRoute::SerializeObject(UObject*& Value) {
    using namespace ArchiveTraceRouteDetail;
    UObject* Object = Value;
    if (!Object || !CurrentReferencer) return *this;
    if (Object->HasAnyFlags(RF_Transient) && !bIncludeTransients) return *this;
    FObjectGraphNode* ObjectNode = FindOrAddNode(Object);
    FObjectGraphNode* ReferencerNode = FindOrAddNode(CurrentReferencer);
    // A self-reference adds no edge but still marks the object as reached.
    if (Object != CurrentReferencer) {
        // The property may be null, and FindShortestRootPath skips null entries.
        UProperty* Property = const_cast<UProperty*>(GetSerializedProperty());
        FTraceRouteRecord& Forward = ReferencerNode->ReferencedObjects.FindOrAdd(Object);
        Forward.GraphNode = ObjectNode;
        Forward.Properties.Add(Property);
        FTraceRouteRecord& Backward = ObjectNode->ReferencerRecords.FindOrAdd(CurrentReferencer);
        Backward.GraphNode = ReferencerNode;
        Backward.Properties.Add(Property);
    }
    if (ObjectHasMarks(Object, NotReachedMark)) {
        RemoveObjectMarks(Object, NotReachedMark);
        ObjectsFound.Add(Object);
    }
    return *this;
}

FString FArchiveTraceRoute::GetArchiveName() const { return FString(u"FArchiveTraceRoute"); }

void FArchiveTraceRoute::CalculateReferenceDepthsForNode(FObjectGraphNode* Node) {
    ++CurrentDepth;
    TArray<FObjectGraphNode*> Recurse;
    for (TPair<UObject*, FTraceRouteRecord>& Pair : Node->ReferencerRecords) {
        FObjectGraphNode* Referencer = Pair.Value.GraphNode;
        // Only a strictly smaller depth overwrites, so every node keeps its shortest distance and
        // cycles do not recurse forever.
        if (Referencer->ReferenceDepth > CurrentDepth) {
            Referencer->ReferenceDepth = CurrentDepth;
            Referencer->ReferencerProperties.Append(Pair.Value.Properties);
            Recurse.Add(Referencer);
        }
    }
    // Recursion starts only after all direct referencers have their depth. A node lowered again by
    // a deeper call no longer equals CurrentDepth and is skipped.
    for (FObjectGraphNode* Referencer : Recurse) {
        // A root ends a chain: the route starts there.
        if (Referencer->ReferenceDepth == CurrentDepth && !Referencer->NodeObject->HasAnyFlags(RequiredFlags)) {
            CalculateReferenceDepthsForNode(Referencer);
        }
    }
    --CurrentDepth;
}

bool FArchiveTraceRoute::FindClosestLink(FObjectGraphNode* Node, int32& LowestDepth, FObjectGraphNode*& OutOrigin,
                                         FObjectGraphNode*& OutDestination) {
    using namespace ArchiveTraceRouteDetail;
    bool bResult = false;
    if (!Node) return false;
    for (TPair<UObject*, FTraceRouteRecord>& Pair : Node->ReferencedObjects) {
        FObjectGraphNode* Referenced = Pair.Value.GraphNode;
        // This skips referenced nodes that cannot lead to the target.
        if (Referenced->ReferenceDepth == UnreachedDepth) continue;
        if (Referenced->ReferenceDepth == 0) {
            // The target itself: this node references it directly.
            if (Node->ReferenceDepth < LowestDepth) {
                OutOrigin = Node;
                OutDestination = nullptr;
            }
            // For example, a node at depth 3 leaves LowestDepth at 2, so a later root must
            // reference the target from depth 2 or less. Returning false ends the route at this
            // node.
            LowestDepth = Node->ReferenceDepth - 1;
            return false;
        }
        // Among neighbours at depths 4 then 2 with LowestDepth 5, the node at 4 is taken first and
        // then replaced by the node at 2.
        if (Referenced->ReferenceDepth < LowestDepth) {
            LowestDepth = Referenced->ReferenceDepth;
            OutOrigin = Node;
            OutDestination = Referenced;
            bResult = true;
        }
    }
    return bResult;
}

TMap<UObject*, UProperty*> FArchiveTraceRoute::FindShortestRootPath(UObject* Object, bool bIncludeTransients,
                                                                    EObjectFlags KeepFlags) {
    // Serializing objects for the walk must leave no trace in their flags.
    TMap<UObject*, EObjectFlags> SavedFlags;
    // This snapshot is taken before the tracer is built so that every flag can be restored
    // afterwards.
    for (FObjectArrayRawIterator It; It; ++It) {
        UObject* Each = static_cast<UObject*>(*It);
        if (Each) SavedFlags.Add(Each, Each->GetFlags());
    }
    TMap<UObject*, UProperty*> Result;
    {
        FArchiveTraceRoute Tracer(Object, bIncludeTransients, KeepFlags);
        for (const TPair<UObject*, EObjectFlags>& Saved : SavedFlags) {
            // Clearing all flags before setting the saved ones restores each object exactly.
            Saved.Key->ClearFlags(RF_AllFlags);
            Saved.Key->SetFlags(Saved.Value);
        }
        // An object with a keep flag is its own root, so the result holds only that object with a
        // null property.
        if (Object && (Tracer.Route.Num() > 0 || Object->HasAnyFlags(KeepFlags))) {
            Result.Add(Object, nullptr);
            // Route runs from the root, so walking it backwards adds the target's nearest
            // referencer first and the root last. Each node is paired with its first non-null
            // referencing property.
            for (int32 Index = Tracer.Route.Num() - 1; Index >= 0; --Index) {
                FObjectGraphNode* Node = Tracer.Route[Index];
                UProperty* First = nullptr;
                for (UProperty* Property : Node->ReferencerProperties) {
                    if (Property) {
                        First = Property;
                        break;
                    }
                }
                Result.Add(Node->NodeObject, First);
            }
        }
    }
    return Result;
}
