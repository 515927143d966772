// Post-load of loaded objects, subobject instancing after load, the default-subobject queries and
// checks, and the spreading of flags over the subobjects an object references.
#include "UObject/Object.h"
#include "UObject/Package.h"

#include "Misc/CString.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectInstancingGraph.h"
#include "UObject/ObjectSerialization.h"
#include "UObject/UObjectHash.h"
#include "ObjectInstancingInternal.h"

namespace ObjectPostLoadDetail {

// True for a class default object and for anything whose outer chain contains one; these objects
// are templates.
bool IsInsideDefaultObject(const UObject* Object) {
    return Object->HasAnyFlags(RF_ClassDefaultObject) || Object->OuterChainHasAnyFlags(RF_ClassDefaultObject);
}

// Only the outers are walked, so an object is never inside itself.
bool IsInside(const UObject* Object, const UObject* Outer) {
    for (const UObject* Each = Object->GetOuter(); Each != nullptr; Each = Each->GetOuter()) {
        if (Each == Outer) return true;
    }
    return false;
}

// Flags that stop TagSubobjects at an object: native, rooted, or still owned by the loader
// (asynchronously loading, created off the game thread).
constexpr EObjectFlags StopTaggingFlags = EObjectFlags(0x800884);

// Collects the default subobjects an object points at that belong to somebody else.
class FForeignDefaultSubobjectFinder : public FReferenceCollector {
public:
    explicit FForeignDefaultSubobjectFinder(UObject* InObject) : Object(InObject) {}
    // Archetype and transient references are reported as well, so they are checked like any other
    // reference.
    bool SkipsArchetypeReferences() const override { return false; }
    bool SkipsTransientObjects() const override { return false; }
    // The finder only reads slots and never clears one, so the request is ignored.
    void SetMayClearReferences(bool) override {}
    void SetReportingProperty(const UProperty* Property) override { ReportingProperty = Property; }
    const UProperty* GetReportingProperty() const override { return ReportingProperty; }
    // A reference counts as foreign only when it is a default subobject other than Object that is
    // not inside Object, does not share Object's outer, and is not Object's outer. When a
    // referencing object is given, the class of the found object's outer must also be neither that
    // object nor Object. Any one hit sets bFoundForeign for good.
    void ReportReference(UObject*& Slot, const UObject* ReferencingObject, const UProperty*) override {
        UObject* Found = Slot;
        if (Found == nullptr || Found == Object || !Found->IsDefaultSubobject()) return;
        if (IsInside(Found, Object) || Found->GetOuter() == Object->GetOuter() || Found == Object->GetOuter()) return;
        if (ReferencingObject != nullptr) {
            const UObject* FoundOuterClass = Found->GetOuter() ? Found->GetOuter()->GetClass() : nullptr;
            if (FoundOuterClass == ReferencingObject || FoundOuterClass == Object) return;
        }
        bFoundForeign = true;
    }
    bool bFoundForeign = false;

private:
    UObject* Object;
    const UProperty* ReportingProperty = nullptr;
};

} // namespace ObjectPostLoadDetail

// RF_NeedPostLoad is cleared before any work, so a re-entrant call on this object through the
// archetype or outer chain returns at once instead of recursing.
void UObject::PostLoadIfNeeded() {
    if (!HasAnyFlags(RF_NeedPostLoad)) return;
    ClearFlags(RF_NeedPostLoad);
    // Templates post-load before the objects made from them read their values.
    UObject* Archetype = GetArchetype();
    // The check against this skips an object that is its own archetype.
    if (Archetype != nullptr && Archetype != this) Archetype->PostLoadIfNeeded();
    if (HasAnyFlags(RF_NeedPostLoadSubobjects)) {
        if (ObjectPostLoadDetail::IsInsideDefaultObject(this)) {
            // Default objects and their subobjects are the templates: nothing to instance.
            ClearFlags(RF_NeedPostLoadSubobjects);
        } else {
            // Passing null makes InstanceSubobjectsAfterLoad build its own graph rooted at this
            // object.
            InstanceSubobjectsAfterLoad(nullptr);
        }
    }
    PostLoad();
}

void UObject::PostLoad() {
    // Only classes flagged per-object-config reload their config here; a null class skips it.
    if (GetClass() != nullptr && GetClass()->HasAnyClassFlags(CLF_PerObjectConfig)) LoadConfig();
}

void UObject::InstanceSubobjectsAfterLoad(FObjectInstancingGraph* Graph) {
    UClass* Class = GetClass();
    // A class without instanced references has nothing to instance, so the flag is simply dropped.
    if (Class == nullptr || !Class->HasAnyClassFlags(CLF_HasInstancedReference)) {
        ClearFlags(RF_NeedPostLoadSubobjects);
        return;
    }
    UObject* Outer = GetOuter();
    if (Outer != nullptr && Outer->HasAnyFlags(RF_NeedPostLoadSubobjects)) {
        // The outer instances first: its pass may already create or reuse this object.
        if (Outer->HasAnyFlags(RF_NeedPostLoad)) {
            Outer->PostLoadIfNeeded();
        } else if (ObjectPostLoadDetail::IsInsideDefaultObject(Outer)) {
            Outer->ClearFlags(RF_NeedPostLoadSubobjects);
        } else {
            Outer->InstanceSubobjectsAfterLoad(nullptr);
        }
        // The outer's pass may already have cleared this object's flag through its own instancing;
        // then nothing is left to do.
        if (!HasAnyFlags(RF_NeedPostLoadSubobjects)) return;
    }
    // The flag is cleared before instancing, so re-entry during the graph work does not repeat the
    // pass.
    ClearFlags(RF_NeedPostLoadSubobjects);

    FObjectInstancingGraph LocalGraph;
    if (Graph == nullptr) {
        LocalGraph.SetDestinationRoot(this, GetArchetype());
        // Only a graph built here is marked as serving a loaded object; a graph from the caller is
        // used as it is.
        LocalGraph.SetLoadingObject(true);
        Graph = &LocalGraph;
    }
    // Subobjects that already exist (loaded with this object) are reused, not duplicated.
    TArray<UObject*> Subobjects;
    CollectDefaultSubobjects(Subobjects, false);
    // Each existing subobject is registered against its archetype, so the graph maps that template
    // to the existing object.
    for (UObject* Subobject : Subobjects) Graph->AddNewInstance(Subobject, Subobject->GetArchetype());
    InstanceSubobjectTemplates(Graph);
}

void UObject::InstanceSubobjectTemplates(FObjectInstancingGraph* Graph) {
    UClass* Class = GetClass();
    if (Class == nullptr || !Class->HasAnyClassFlags(CLF_HasInstancedReference)) return;
    UObject* Archetype = GetArchetype();
    FObjectInstancingGraph LocalGraph;
    if (Graph == nullptr) {
        LocalGraph.SetDestinationRoot(this, Archetype);
        Graph = &LocalGraph;
    }
    // Obj and Owner are both this: values are read from the archetype's slots and instanced into
    // this object.
    ObjectConstructionDetail::InstanceTemplatesOf(Class, this, Archetype, Archetype ? Archetype->GetClass() : nullptr,
                                                  this, Graph);
}

// Discards the caller's contents, gathers the objects with this outer (nested ones too when
// asked), then compacts in place keeping only default subobjects in their order. For example,
// [A(default), B, C(default)] becomes [A, C].
void UObject::CollectDefaultSubobjects(TArray<UObject*>& Out, bool bIncludeNested) const {
    Out.Empty();
    CollectObjectsWithOuter(this, Out, bIncludeNested, RF_NoFlags);
    int32 Kept = 0;
    for (int32 Index = 0; Index < Out.Num(); ++Index) {
        if (Out[Index]->IsDefaultSubobject()) Out[Kept++] = Out[Index];
    }
    Out.SetNum(Kept);
}

bool UObject::ConditionalCheckDefaultSubobjects(UObject* Object, bool bCheck) {
    // The result is false only for a null object or a failed verification; skipped objects and
    // bCheck false count as passing.
    if (Object == nullptr) return false;
    // Objects still loading, being destroyed or already condemned are not checked.
    if (Object->HasAnyFlags(EObjectFlags(0x7500)) || !bCheck) return true;
    return Object->VerifyDefaultSubobjects();
}

UObject* UObject::FindDefaultSubobjectByName(FName Name) const {
    TArray<UObject*> Subobjects;
    CollectDefaultSubobjects(Subobjects, false);
    for (UObject* Subobject : Subobjects) {
        if (Subobject->GetFName() == Name) return Subobject;
    }
    return nullptr;
}

// An asset is a non-default, non-transient, non-pending-kill object whose direct outer is a
// package; a null outer fails.
bool UObject::IsAsset() const {
    return !HasAnyFlags(RF_ClassDefaultObject | RF_Transient | RF_PendingKill) && GetOuter() &&
           dynamic_cast<const UPackage*>(GetOuter()) != nullptr;
}

bool UObject::VerifyDefaultSubobjects() {
    bool bResult = true;
    UClass* Class = GetClass();
    // Functions and classes named EdGraphPin (compared case-insensitively) skip the reference scan
    // but still get the default-object name check.
    const bool bSkipReferences =
        Class == nullptr || HasAnyCastFlags(this, CASTCLASS_Function) ||
        FCString::Stricmp(*Class->GetFName().ToString(), u"EdGraphPin") == 0;
    if (!bSkipReferences) {
        ObjectPostLoadDetail::FForeignDefaultSubobjectFinder Finder(this);
        CollectObjectReferences(Finder, this);
        if (Finder.bFoundForeign) bResult = false;
    }
    // A class default object must carry the default-object name its class makes.
    if (HasAnyFlags(RF_ClassDefaultObject) && Class != nullptr && GetFName() != Class->MakeDefaultObjectName()) {
        bResult = false;
    }
    return bResult;
}

void UObject::TagSubobjects(EObjectFlags NewFlags) {
    TArray<UObject*> Inside;
    // Each object found is flagged and then searched in turn, depth first; an object carrying any
    // stop flag is neither flagged nor descended into.
    FReferenceFinder Finder(Inside, this, false, true, true, true);
    Finder.FindReferences(this);
    for (UObject* Object : Inside) {
        if (Object == this || Object->HasAnyFlags(ObjectPostLoadDetail::StopTaggingFlags)) continue;
        Object->SetFlags(NewFlags);
        Object->TagSubobjects(NewFlags);
    }
}
