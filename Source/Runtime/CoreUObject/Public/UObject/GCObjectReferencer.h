// Keeping objects alive from native code that is not itself an object: every FReferenceHolder
// registers with the one global referencer object (rooted, in the transient package), whose
// reference collector asks each holder for the objects it keeps. Holders are made and destroyed
// on the game thread, or while the collector is not running; the collector walks the list on
// the thread that runs the collection.
#pragma once

#include "Containers/Array.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class FReferenceCollector;

// Base of every non-object holder of object references. Each derived constructor registers the
// holder (unless objects are being purged at exit); destruction unregisters it.
class FReferenceHolder {
public:
    FReferenceHolder();
    FReferenceHolder(const FReferenceHolder& Other);
    FReferenceHolder& operator=(const FReferenceHolder&) { return *this; }
    virtual ~FReferenceHolder();
    // Reports every object the holder keeps to the collector.
    virtual void ReportReferences(FReferenceCollector& Collector) = 0;
};

// Class "GCObjectReferencer": the list of registered holders.
class UGCObjectReferencer : public UObject {
    DECLARE_OBJECT_CLASS(UGCObjectReferencer, UObject)

    // Appends Holder unless it is already there.
    void AddObject(FReferenceHolder* Holder);
    // Removes every occurrence of Holder.
    void RemoveObject(FReferenceHolder* Holder);
    // The class's reference collector: each holder's ReportReferences, in registration order.
    static void CollectHolderReferences(UObject* Referencer, FReferenceCollector& Collector);
    // The global referencer (not the class default object) is forgotten, to be made again by the
    // next holder.
    void FinishDestroy() override;

    TArray<FReferenceHolder*> ReferencedHolders;
};

// Makes the global referencer when there is none: in the transient package, unnamed, rooted.
void InitGlobalReferencer();
// The global referencer, or null.
UGCObjectReferencer* GetGlobalReferencer();
