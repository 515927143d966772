// The creation path of every object: choose a name, reuse or tear down an existing object of
// that name or allocate fresh memory, run the class's constructor function with an initializer
// on the stack, and finish the object when the initializer goes out of scope.
#include "UObject/ObjectInitializer.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/Linker.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/ObjectInstancingGraph.h"
#include "UObject/Property.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "ObjectInstancingInternal.h"

#include <cstring>

// While true, overwriting an object whose resources are not yet releasable waits in a loop instead
// of failing fatally.
bool GIsReconstructingActor = false;

namespace ObjectConstructionDetail {

// The context is created on this thread's first Get through the singleton slot. It is then cached
// in the thread_local pointer, so later calls skip the slot.
FTlsCleanupObject* MakeThreadContext() { return new FObjectThreadContext(); }
FThreadSingletonSlot GThreadContextSlot = {0, &MakeThreadContext};
thread_local FObjectThreadContext* GThreadContext = nullptr;

// The state of an object overwritten in place, restored once its successor is initialised.
// Process-wide: only the game thread overwrites objects in place.
FRestoreForUObjectOverwrite* GObjectRestoreAfterOverwrite = nullptr;

// Native or intrinsic classes have their members set by C++ constructors; other classes are
// initialized property by property in InitProperties.
FORCEINLINE bool IsNativeOrIntrinsic(const UClass* Class) {
    return Class != nullptr && Class->HasAnyClassFlags(CLF_Native | CLF_Intrinsic);
}

// The flags an outer passes on to its default subobjects.
constexpr EObjectFlags PropagateToSubobjectFlags = RF_Public | RF_Transactional | RF_ArchetypeObject | RF_Transient;
static_assert(uint32(PropagateToSubobjectFlags) == 0x69, "default subobjects inherit exactly these outer flags");

bool IsInAsyncLoadingThread() { return IsInAsyncLoadingWork(); }

// Finds a direct inner of Outer by name, of any class; a null outer yields null.
UObject* FindDefaultSubobjectByName(UObject* Outer, FName Name) {
    if (Outer == nullptr) return nullptr;
    return StaticFindObjectFast(nullptr, Outer, Name);
}

} // namespace ObjectConstructionDetail

FObjectThreadContext& FObjectThreadContext::Get() {
    using ObjectConstructionDetail::GThreadContext;
    if (GThreadContext == nullptr) {
        GThreadContext = static_cast<FObjectThreadContext*>(ObjectConstructionDetail::GThreadContextSlot.GetOrCreate());
    }
    return *GThreadContext;
}

// ---- Names ----

FName UClass::MakeDefaultObjectName() const {
    // Example: a class named "Actor" gives "Default__Actor".
    FString Text(u"Default__");
    Text += GetFName().ToString();
    return FName(*Text);
}

// Appends a number taken from the class's own counter and probes until no object of that name
// exists. The counter is shared across all outers, so numbers keep rising per class. Example: with
// the counter at 4, the first candidate is numbered 5; if that is taken, 6 is tried, and so on.
FName MakeUniqueObjectName(UObject* Outer, UClass* Class, FName BaseName) {
    check(Class != nullptr);
    if (BaseName.IsNone()) BaseName = Class->GetFName();
    FString BaseText = BaseName.GetPlainNameString();
    bool bTempPackage = false;
    // A package base name becomes "Untitled"; with no outer it is placed under "/Temp/".
    if (BaseName == NAME_Package) {
        if (Outer == nullptr) {
            BaseText = FString::Printf(u"/Temp/%s", u"Untitled");
            bTempPackage = true;
        } else {
            BaseText = FString(u"Untitled");
        }
    }
    (void)bTempPackage;
    for (;;) {
        // The counter is incremented before use, so the first name of a class is "_0".
        const int32 Number = ++Class->UniqueNameCounter;
        const FName Candidate(*BaseText, Number);
        // ANY_PACKAGE searches everywhere by full text; otherwise only Outer's direct inners are
        // probed.
        if (Outer == ANY_PACKAGE) {
            if (StaticFindObject(nullptr, ANY_PACKAGE, *Candidate.ToString()) == nullptr) return Candidate;
        } else if (StaticFindObjectFast(nullptr, Outer, Candidate) == nullptr) {
            return Candidate;
        }
    }
}

// ---- Archetypes ----

UObject* FindSubobjectInArchetype(UObject* OuterArchetype, UClass* Class, FName Name) {
    // With a name, looks up that exact inner of OuterArchetype; without one, returns the first
    // inner of Class in collection order. Unreachable objects are always excluded, and objects
    // still loading asynchronously are excluded unless this runs on the async loading thread.
    if (OuterArchetype == nullptr) return nullptr;
    EObjectFlags Excluded = RF_Unreachable;
    if (!ObjectConstructionDetail::IsInAsyncLoadingThread()) Excluded |= RF_AsyncLoading;
    if (!Name.IsNone()) {
        UObject* Found = FindObjectInHashTables(Class, OuterArchetype, Name, false, false, Excluded);
        return Found;
    }
    TArray<UObject*> Inner;
    CollectObjectsWithOuter(OuterArchetype, Inner, false, Excluded);
    for (UObject* Candidate : Inner) {
        if (Class == nullptr || Candidate->IsA(Class)) return Candidate;
    }
    return nullptr;
}

// Resolves the template an object is built from. A default object's template is the parent class's
// default. An object inside a non-package outer gets the same-named inner of the outer's
// archetype, found recursively. Everything else gets its class default object. Example: component
// "Mesh" in an actor whose archetype is AMyActor's default object resolves to that default
// object's "Mesh".
UObject* FindArchetypeFor(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags) {
    check(Class != nullptr);
    if (Flags & RF_ClassDefaultObject) return Class->EnsureSuperDefaultObject();

    // Objects with no outer or directly in a package fall straight through to their class default
    // object.
    if (Outer != nullptr && !IsPackageObject(Outer)) {
        UObject* OuterArchetype =
            FindArchetypeFor(Outer->GetClass(), Outer->GetOuter(), Outer->GetFName(), Outer->GetFlags());
        if (UObject* Found = FindSubobjectInArchetype(OuterArchetype, Class, Name)) return Found;
        if ((Flags & RF_InheritableTemplate) && HasAnyCastFlags(Outer, CASTCLASS_Class)) {
            // Inheritable templates live inside class objects, so asset-compiled super classes are
            // searched in turn, stopping at the first super that is not compiled from an asset.
            for (UClass* Super = static_cast<UClass*>(Outer)->GetSuperClass();
                 Super != nullptr && Super->HasAnyClassFlags(CLF_CompiledFromAsset); Super = Super->GetSuperClass()) {
                if (UObject* Found = FindSubobjectInArchetype(Super, Class, Name)) return Found;
            }
        } else if (OuterArchetype != nullptr) {
            // Otherwise the outer archetype's class gets a final chance through
            // FindArchetypeForSubobject.
            if (UObject* Found = OuterArchetype->GetClass()->FindArchetypeForSubobject(Class, Name)) return Found;
        }
    }
    return Class->EnsureDefaultObject();
}

// ---- Allocation ----

UObject* AllocateOrReuseObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags,
                               bool bCanRecycleSubobjects, bool* bOutRecycled) {
    // There are three outcomes. Fresh memory is allocated. An existing same-named object is reused
    // as is, which counts as recycled. Or the existing object is destroyed and rebuilt at its
    // address. For every non-recycled result the memory is zeroed and the base record is parked in
    // the thread context.
    check(Class != nullptr);
    if (Flags & RF_ClassDefaultObject) {
        // Default objects always get the Default__ name and never need post-load.
        Name = Class->MakeDefaultObjectName();
        Flags &= ~(RF_NeedPostLoad | RF_NeedPostLoadSubobjects);
    }

    UObject* Existing = nullptr;
    if (Name.IsNone()) {
        // An unnamed object never reuses an existing one.
        Name = MakeUniqueObjectName(Outer, Class);
    } else {
        Existing = FindObjectInHashTables(nullptr, Outer, Name, false, false, RF_NoFlags);
        // A same-named object must be of Class or a subclass; anything else is fatal.
        if (Existing != nullptr && !Existing->GetClass()->IsChildOf(Class)) {
            FString OuterPath = Outer ? Outer->GetPathString() : FString();
            LowLevelFatalError(
                __FILE__, __LINE__,
                u"Objects have the same fully qualified name but different paths.\n\tNew Object: %s %s.%s\n"
                u"\tExisting Object: %s",
                *Class->GetFName().ToString(), *OuterPath, *Name.ToString(), *Existing->GetClassAndPathName());
        }
    }

    bool bRecycled = false;
    bool bTornDown = false;
    FLinkerLoad* OldLinker = nullptr;
    int32 OldExportIndex = -1;
    UObject* Object = nullptr;
    if (Existing == nullptr) {
        Object = static_cast<UObject*>(
            GUObjectAllocator.AllocateObjectMemory(SIZE_T(Class->StructSize), uint32(Class->StructAlignment), false));
    } else {
        Object = Existing;
        // State is captured before anything changes; it is kept only when the object is rebuilt
        // (see below).
        FRestoreForUObjectOverwrite* Captured = Existing->CaptureStateForOverwrite();
        OldLinker = GetLinkerOfObject(Existing);
        OldExportIndex = GetLinkerIndexOfObject(Existing);
        // Native and root-set flags carry over, so a rooted object stays rooted after overwriting.
        Flags |= Existing->GetMaskedFlags(RF_Native | RF_RootSet);
        if (Existing->HasAnyFlags(RF_ClassDefaultObject)) {
            // A default object is always reused, with the new flags merged in and the post-load
            // flags cleared.
            Existing->SetFlagsTo((Existing->GetFlags() | Flags) & ~(RF_NeedPostLoad | RF_NeedPostLoadSubobjects));
            bRecycled = true;
        } else if (bCanRecycleSubobjects && Existing->GetOuter() != nullptr &&
                   (Existing->GetOuter()->HasAnyFlags(RF_ClassDefaultObject) ||
                    FindArchetypeFor(Existing->GetClass(), Existing->GetOuter(), Existing->GetFName(),
                                     Existing->GetFlags()) != Existing->GetClass()->EnsureDefaultObject())) {
            // A subobject is reused when recycling is allowed and it lives in a default object, or
            // its archetype is not its class default object.
            bRecycled = true;
        } else {
            if (!Existing->HasAnyFlags(RF_FinishDestroyed)) {
                const FString OldName = Existing->GetClassAndPathName();
                Existing->ConditionalBeginDestroy();
                // Resource release is polled with Sleep(0) on the calling thread. Outside actor
                // reconstruction, needing to wait at all is fatal.
                while (!Existing->CanFinishDestroy()) {
                    if (!GIsReconstructingActor) {
                        LowLevelFatalError(
                            __FILE__, __LINE__,
                            u"Gamethread hitch waiting for resource cleanup on a UObject (%s) overwrite. Fix "
                            u"the higher level code so that this does not happen.",
                            *OldName);
                    }
                    FPlatformProcess::Sleep(0);
                }
                Existing->ConditionalFinishDestroy();
            }
            // The memory stays: the destructor runs alone and the new object takes the address.
            Existing->~UObject();
            bTornDown = true;
        }
        // Only an object built again in place is finished by an initializer, which restores the
        // state; a reused one would leave it for some later, unrelated construction.
        if (bTornDown && ObjectConstructionDetail::GObjectRestoreAfterOverwrite == nullptr) {
            // Only one capture waits at a time: if another is already pending, this one is deleted
            // even though the object was rebuilt.
            ObjectConstructionDetail::GObjectRestoreAfterOverwrite = Captured;
        } else {
            delete Captured;
        }
    }

    // Instances of transient classes are marked transient unless they are default objects or
    // archetypes.
    if (!(Flags & RF_ClassDefaultObject) && Class->HasAnyClassFlags(CLF_Transient) && !(Flags & RF_ArchetypeObject)) {
        Flags |= RF_Transient;
    }

    if (bRecycled) {
        Object->SetFlags(Flags);
    } else {
        // Zeroing the whole StructSize is what lets InitProperties skip CPF_ZeroConstructor
        // properties later.
        std::memset(static_cast<void*>(Object), 0, SIZE_T(Class->StructSize));
        // The base record is built by the object's constructor, which the caller runs next.
        FObjectThreadContext::FPendingBase& Pending = FObjectThreadContext::Get().PendingBase;
        // This check fails if an earlier allocation's pending record has not been consumed by its
        // constructor yet.
        check(Pending.Memory == nullptr);
        Pending.Memory = Object;
        Pending.Class = Class;
        Pending.Flags = Flags;
        Pending.Outer = Outer;
        Pending.Name = Name;
        // A rebuilt object keeps the old linker and export index, so it stays bound to the same
        // export.
        Pending.Linker = bTornDown ? OldLinker : nullptr;
        Pending.ExportIndex = bTornDown ? OldExportIndex : -1;
        // Loader or game-thread marks are settled by the base constructor and the flags here.
        if (ObjectConstructionDetail::IsInAsyncLoadingThread()) {
            Pending.Flags = Pending.Flags & ~RF_Unreachable;
        } else {
            Pending.Flags = Pending.Flags & ~RF_AsyncLoading;
            if (IsOnGameThread()) Pending.Flags = Pending.Flags & ~RF_CreatedOffGameThread;
        }
    }
    if (bRecycled) {
        // Recycled objects reused on the async loading thread are registered as under
        // construction; elsewhere their loading marks are cleared directly.
        if (ObjectConstructionDetail::IsInAsyncLoadingThread()) {
            FAsyncLoadedObjects::Get().AddObjectUnderConstruction(Object);
        } else {
            Object->ClearFlags(RF_AsyncLoading);
            if (IsOnGameThread()) Object->ClearFlags(RF_CreatedOffGameThread);
        }
    }
    // bOutRecycled is optional.
    if (bOutRecycled) *bOutRecycled = bRecycled;
    return Object;
}

// ---- Construction ----

UObject* StaticNewObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, UObject* Template,
                         bool bCopyTransientsFromDefaults, FObjectInstancingGraph* InstancingGraph) {
    check(Class != nullptr);
    // Recycling is offered only for native or intrinsic classes, and only when there is no
    // template or the template is exactly the archetype the object would get anyway.
    const bool bCanRecycleSubobjects =
        ObjectConstructionDetail::IsNativeOrIntrinsic(Class) &&
        (Template == nullptr || (!Name.IsNone() && Template == FindArchetypeFor(Class, Outer, Name, Flags)));
    bool bRecycled = false;
    UObject* Object = AllocateOrReuseObject(Class, Outer, Name, Flags, bCanRecycleSubobjects, &bRecycled);
    // A recycled object is returned without running any constructor or initializer, so its
    // properties keep their current values.
    if (bRecycled) return Object;
    {
        // The block scope matters: the initializer's destructor runs PostConstructInit at the
        // closing brace, after the class constructor has returned.
        FObjectInitializer Initializer(Object, Template, bCopyTransientsFromDefaults, true, InstancingGraph);
        check(Class->ClassConstructorFn != nullptr);
        Class->ClassConstructorFn(Initializer);
    }
    return Object;
}

void CheckOuterNotUnderConstruction(UObject* Outer, const TCHAR* Message) {
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    // The check is fatal only when Outer is the object this thread is constructing right now.
    if (Context.InConstructorCount > 0 && Outer != nullptr && Outer == Context.ConstructedObject) {
        LowLevelFatalError(__FILE__, __LINE__, u"%s", Message);
    }
}

UObject* NewObjectChecked(UObject* Outer, UClass* Class, FName Name, EObjectFlags Flags, UObject* Template,
                          bool bCopyTransientsFromDefaults, FObjectInstancingGraph* InstancingGraph) {
    // Only unnamed creation is checked, because its counter-based name would differ between
    // constructions.
    if (Name.IsNone()) {
        CheckOuterNotUnderConstruction(
            Outer,
            u"NewObject with empty name can't be used to create default subobjects (inside of UObject derived class "
            u"constructor) as it produces inconsistent object names. Use ObjectInitializer.CreateDefaultSuobject<> "
            u"instead.");
    }
    return StaticNewObject(Class, Outer, Name, Flags, Template, bCopyTransientsFromDefaults, InstancingGraph);
}

// ---- The initializer ----

FObjectInitializer::FObjectInitializer() { Construct(); }

FObjectInitializer::FObjectInitializer(UObject* InObject, UObject* InArchetype, bool bInCopyTransientsFromDefaults,
                                       bool bInInitializeFromArchetype, FObjectInstancingGraph* InInstancingGraph)
    : Object(InObject), Archetype(InArchetype), bCopyTransientsFromDefaults(bInCopyTransientsFromDefaults),
      bInitializeFromArchetype(bInInitializeFromArchetype), InstancingGraph(InInstancingGraph) {
    // Registration on the thread's initializer stack is undone in reverse by the destructor.
    Construct();
}

// A deferred copy takes the source's state but skips Construct, so it is neither on the stack nor
// counted.
FObjectInitializer::FObjectInitializer(const FObjectInitializer& Source, FDeferredCopyTag)
    : Object(Source.Object), Archetype(Source.Archetype),
      bCopyTransientsFromDefaults(Source.bCopyTransientsFromDefaults),
      bInitializeFromArchetype(Source.bInitializeFromArchetype), bSubobjectSetupAllowed(Source.bSubobjectSetupAllowed),
      InstancingGraph(Source.InstancingGraph), SubobjectOverrides(Source.SubobjectOverrides),
      SubobjectInits(Source.SubobjectInits), PreviousConstructedObject(Source.PreviousConstructedObject),
      bDeferredCopy(true) {}

// The copy is allocated with new and returned to the caller.
FObjectInitializer* FObjectInitializer::CreateDeferredCopy() const {
    return new FObjectInitializer(*this, FDeferredCopyTag{});
}

// Increments the constructor count, remembers the previously constructed object and pushes this
// initializer. Nested constructions therefore form a stack that the destructor unwinds.
void FObjectInitializer::Construct() {
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    ++Context.InConstructorCount;
    PreviousConstructedObject = Context.ConstructedObject;
    Context.ConstructedObject = Object;
    Context.InitializerStack.Add(this);
}

FObjectInitializer::~FObjectInitializer() {
    // A deferred copy is finished by the loader through PostConstructInit, which clears Object;
    // what is left here only releases its arrays.
    if (bDeferredCopy) return;
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    // Initializers must be destroyed in reverse order of construction.
    check(Context.InitializerStack.Num() > 0 && Context.InitializerStack.Last() == this);
    Context.InitializerStack.Pop();
    --Context.InConstructorCount;
    Context.ConstructedObject = PreviousConstructedObject;

    // A null Object means PostConstructInit has already run, since it clears Object.
    if (Object == nullptr) return;
    UClass* Class = Object->GetClass();
    // A missing archetype defaults to the class default object, except for UObject's own class and
    // for classes that have no class of their own.
    if (Class != UObject::StaticClass() && Archetype == nullptr && Class->GetClass() != nullptr) {
        Archetype = Class->EnsureDefaultObject();
    }
    // When DeferDefaultObjectInitialization returns true, a default object's completion is left to
    // it and PostConstructInit is not run here.
    if (Object->HasAnyFlags(RF_ClassDefaultObject) && Archetype != nullptr &&
        DeferDefaultObjectInitialization(*this)) {
        return;
    }
    PostConstructInit();
}

FObjectInitializer& FObjectInitializer::Get() {
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    // Outside constructors there is no current initializer, so this is fatal.
    if (Context.InConstructorCount == 0) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"FObjectInitializer::Get() can only be used inside of UObject-derived class constructor.");
    }
    if (Context.InitializerStack.Num() == 0) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"Tried to get the current ObjectInitializer, but none is set. Please use NewObject or "
                           u"NewNamedObject to construct new UObject-derived classes.");
    }
    return *Context.InitializerStack.Last();
}

FObjectInitializer* FObjectInitializer::GetTopInitializer() {
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    // This is the non-fatal variant: it returns null when no initializer is active.
    return Context.InitializerStack.Num() ? Context.InitializerStack.Last() : nullptr;
}

void FObjectInitializer::CheckSubobjectSetupAllowed(FName SubobjectName) const {
    if (!bSubobjectSetupAllowed) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"%s.%s: Subobject class setup is only allowed in base class constructor call (in the "
                           u"initialization list)",
                           Object ? *Object->GetClassAndPathName() : u"NULL", *SubobjectName.ToString());
    }
}

bool FObjectInitializer::IsLegalOverride(FName SubobjectName, UClass* DerivedClass, UClass* BaseClass) {
    // Returns true when either class is null or the derived class derives from the base; otherwise
    // the fatal error ends the call.
    if (DerivedClass == nullptr || BaseClass == nullptr || DerivedClass->DerivesFrom(BaseClass)) return true;
    LowLevelFatalError(
        __FILE__, __LINE__, u"%s is not a legal override for component %s because it does not derive from %s.",
        *DerivedClass->GetClassAndPathName(), *SubobjectName.ToString(), *BaseClass->GetClassAndPathName());
    return false;
}

void FObjectInitializer::AddComponentOverride(FName SubobjectName, UClass* Class) const {
    // The first record for a name wins; later calls only validate against it. Example: a derived
    // constructor sets "Mesh" to USkinnedMesh, then the base sets UMesh. This is legal because
    // USkinnedMesh derives from UMesh, and the recorded class stays USkinnedMesh.
    for (const FOverride& Existing : SubobjectOverrides) {
        if (Existing.SubobjectName == SubobjectName) {
            // Derived constructors record first, so the recorded class is the more derived one.
            if (Class != nullptr) IsLegalOverride(SubobjectName, Existing.Class, Class);
            return;
        }
    }
    SubobjectOverrides.Add(FOverride{SubobjectName, Class});
}

const FObjectInitializer& FObjectInitializer::SetDefaultSubobjectClass(FName SubobjectName, UClass* Class) const {
    CheckSubobjectSetupAllowed(SubobjectName);
    AddComponentOverride(SubobjectName, Class);
    return *this;
}

const FObjectInitializer& FObjectInitializer::DoNotCreateDefaultSubobject(FName SubobjectName) const {
    CheckSubobjectSetupAllowed(SubobjectName);
    AddComponentOverride(SubobjectName, nullptr);
    return *this;
}

UClass* FObjectInitializer::GetOverride(FName SubobjectName, UClass* ReturnType, UClass* ClassToCreateByDefault) const {
    for (const FOverride& Override : SubobjectOverrides) {
        if (Override.SubobjectName != SubobjectName) continue;
        // A recorded null means "do not create"; any other recorded class must derive from the
        // default class.
        if (Override.Class == nullptr) return nullptr;
        IsLegalOverride(SubobjectName, Override.Class, ClassToCreateByDefault);
        return Override.Class;
    }
    (void)ReturnType;
    // Without a record the default class is used.
    return ClassToCreateByDefault;
}

UObject* FObjectInitializer::CreateDefaultSubobject(UObject* Outer, FName SubobjectName, UClass* ReturnType,
                                                    UClass* ClassToCreateByDefault, bool bIsRequired,
                                                    bool bAbstractYieldsNone, bool bIsTransient) const {
    if (SubobjectName.IsNone()) {
        LowLevelFatalError(__FILE__, __LINE__, u"Illegal default subobject name: %s", *SubobjectName.ToString());
    }
    UClass* OverrideClass = GetOverride(SubobjectName, ReturnType, ClassToCreateByDefault);
    // For a required subobject, a do-not-create request is ignored and the default class is used.
    if (OverrideClass == nullptr && bIsRequired) OverrideClass = ClassToCreateByDefault;
    if (OverrideClass == nullptr) return nullptr;
    // Abstract classes yield null only when the caller asks for that.
    if (bAbstractYieldsNone && OverrideClass->HasAnyClassFlags(CLF_Abstract)) return nullptr;

    OverrideClass->EnsureDefaultObject();
    // The subobject inherits only the outer's flags in the PropagateToSubobjectFlags mask.
    UObject* Result = StaticNewObject(OverrideClass, Outer, SubobjectName,
                                      Outer->GetMaskedFlags(ObjectConstructionDetail::PropagateToSubobjectFlags));
    if (!bIsTransient) {
        UClass* OuterClass = Outer->GetClass();
        // When the owner was built from a template other than its class default, that template's
        // same-named inner is tried first. Otherwise the default object of the outer archetype's
        // class is searched.
        const bool bOwnerTemplateIsNotCDO = Archetype != nullptr &&
                                            Archetype != OuterClass->EnsureDefaultObject(false) &&
                                            !Outer->HasAnyFlags(RF_ClassDefaultObject);
        UObject* OuterArchetypeProbe = Outer->HasAnyFlags(RF_ClassDefaultObject) ? nullptr : Archetype;
        UClass* OuterArchetypeClass = OuterArchetypeProbe ? OuterArchetypeProbe->GetClass() : OuterClass;
        if (!ObjectConstructionDetail::IsNativeOrIntrinsic(OuterArchetypeClass) || bOwnerTemplateIsNotCDO) {
            UObject* Template = nullptr;
            if (bOwnerTemplateIsNotCDO)
                Template = ObjectConstructionDetail::FindDefaultSubobjectByName(Archetype, SubobjectName);
            if (Template == nullptr) {
                UObject* OuterArchetype =
                    FindArchetypeFor(OuterClass, Outer->GetOuter(), Outer->GetFName(), Outer->GetFlags());
                if (OuterArchetype != nullptr) {
                    UObject* Defaults = OuterArchetype->GetClass()->EnsureDefaultObject();
                    Template = ObjectConstructionDetail::FindDefaultSubobjectByName(Defaults, SubobjectName);
                }
            }
            // A template is recorded only if it is of ReturnType and is not the subobject class's
            // own default object.
            if (Template != nullptr && Template->IsA(ReturnType) &&
                Template != Result->GetClass()->EnsureDefaultObject(false)) {
                // Recorded pairs are applied in PostConstructInit, after the owner's own
                // properties.
                SubobjectInits.Add(FSubobjectInit{Result, Template});
            }
        }
    }
    Result->SetFlags(RF_DefaultSubObject);
    return Result;
}

// ---- Completion ----

void FObjectInitializer::InitProperties(UObject* Obj, UClass* DefaultsClass, UObject* DefaultData,
                                        bool bInCopyTransientsFromDefaults) {
    // Copies values from DefaultData into Obj. A fast path handles native classes with same-class
    // defaults; a general path walks all properties, initializing script-only ones and copying
    // transient ones from DefaultsClass's default object.
    check(Obj != nullptr);
    UClass* Class = Obj->GetClass();
    bool bNeedScriptInit = !ObjectConstructionDetail::IsNativeOrIntrinsic(Class);
    // Objects waiting to be loaded never copy transient values.
    if (Obj->HasAnyFlags(RF_NeedLoad)) bInCopyTransientsFromDefaults = false;

    if (ObjectConstructionDetail::IsNativeOrIntrinsic(Class) && !bInCopyTransientsFromDefaults &&
        DefaultsClass == Class) {
        if (DefaultData == nullptr) return;
        const bool bFromDefaults = DefaultData == Class->ClassDefaultObject;
        // Copying from the class default object only walks PostConstructChain; any other source
        // copies the full PropertyChain.
        UProperty* Head = bFromDefaults ? Class->PostConstructChain : Class->PropertyChain;
        for (UProperty* P = Head; P != nullptr;
             P = bFromDefaults ? P->NextInPostConstructLink : P->NextInPropertyLink) {
            void* Dest = P->ValueAddressIn(Obj);
            const void* Src = P->ValueAddressIn(static_cast<const void*>(DefaultData));
            // Dest equals Src when the object is its own defaults; copying is skipped then.
            if (Dest != Src) P->CopyElements(Dest, Src);
        }
        return;
    }

    UObject* TransientSource = nullptr;
    if (bInCopyTransientsFromDefaults && DefaultsClass != nullptr)
        TransientSource = DefaultsClass->EnsureDefaultObject();
    for (UProperty* P = Class->PropertyChain; P != nullptr; P = P->NextInPropertyLink) {
        // Script initialization stops at the first property owned by a native class; later
        // properties in the chain are not initialized here.
        if (bNeedScriptInit) {
            const UClass* Owner = UObject::FindOwningClass(P);
            if (ObjectConstructionDetail::IsNativeOrIntrinsic(Owner)) {
                // From here on the members are the native constructors' business.
                bNeedScriptInit = false;
            } else if (!P->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
                // CPF_ZeroConstructor properties are skipped because allocation already zeroed the
                // memory.
                P->InitializeValues(P->ValueAddressIn(Obj));
            }
        }
        void* Dest = P->ValueAddressIn(Obj);
        // Transient properties are copied from DefaultsClass's default object, not from
        // DefaultData.
        if (bInCopyTransientsFromDefaults &&
            P->HasAnyPropertyFlags(CPF_Transient | CPF_DuplicateTransient | CPF_NonPIEDuplicateTransient)) {
            if (TransientSource != nullptr) {
                const void* Src = P->ValueAddressIn(static_cast<const void*>(TransientSource));
                if (Dest != Src) P->CopyElements(Dest, Src);
            }
        } else if (DefaultData != nullptr &&
                   (DefaultsClass == nullptr || P->Offset + P->GetSize() <= DefaultsClass->StructSize)) {
            const void* Src = P->ValueAddressIn(static_cast<const void*>(DefaultData));
            if (Dest != Src) P->CopyElements(Dest, Src);
        }
    }
}

// Copies each recorded template into its subobject. Returns true when instancing is allowed and at
// least one subobject is not waiting for load.
bool FObjectInitializer::InitSubobjectProperties(bool bAllowInstancing) const {
    bool bNeedSubobjectInstancing = false;
    for (const FSubobjectInit& Init : SubobjectInits) {
        InitProperties(Init.Subobject, Init.Template->GetClass(), Init.Template, false);
        if (bAllowInstancing && !Init.Subobject->HasAnyFlags(RF_NeedLoad)) bNeedSubobjectInstancing = true;
    }
    return bNeedSubobjectInstancing;
}

namespace ObjectConstructionDetail {
void InstanceTemplatesOf(UClass* Class, UObject* Obj, UObject* ArchetypeObj, UClass* ArchetypeClass, UObject* Owner,
                         FObjectInstancingGraph* Graph) {
    // Only instanced references are visited. The archetype's value serves as the default only when
    // the property fits inside the archetype class's size.
    for (UProperty* P = Class->ReferenceChain; P != nullptr; P = P->NextInReferenceLink) {
        if (!P->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference)) continue;
        const void* Default = nullptr;
        if (ArchetypeObj != nullptr && ArchetypeClass != nullptr &&
            P->Offset + P->GetSize() <= ArchetypeClass->StructSize) {
            Default = P->ValueAddressIn(static_cast<const void*>(ArchetypeObj));
        }
        P->InstanceSubobjectValues(P->ValueAddressIn(Obj), Default, Owner, Graph);
    }
}
} // namespace ObjectConstructionDetail

void FObjectInitializer::InstanceSubobjects(UClass* Class, bool bNeedInstancing, bool bNeedSubobjectInstancing) const {
    // A pass of its own when the caller gives no graph.
    FObjectInstancingGraph LocalGraph;
    FObjectInstancingGraph* Graph = InstancingGraph ? InstancingGraph : &LocalGraph;
    // The object and every recorded subobject are registered with their templates before any
    // property is instanced.
    Graph->AddNewObject(Object, Archetype);
    for (const FSubobjectInit& Init : SubobjectInits) Graph->AddNewObject(Init.Subobject, Init.Template);
    if (bNeedInstancing) {
        UObject* ArchetypeObj = Archetype ? Archetype : Object->GetArchetype();
        ObjectConstructionDetail::InstanceTemplatesOf(Class, Object, ArchetypeObj,
                                                      ArchetypeObj ? ArchetypeObj->GetClass() : nullptr, Object, Graph);
    }
    if (bNeedSubobjectInstancing) {
        for (const FSubobjectInit& Init : SubobjectInits) {
            // Subobjects waiting for load are left to the loader.
            if (Init.Subobject->HasAnyFlags(RF_NeedLoad)) continue;
            ObjectConstructionDetail::InstanceTemplatesOf(Init.Subobject->GetClass(), Init.Subobject, Init.Template,
                                                          Init.Template->GetClass(), Init.Subobject, Graph);
        }
    }
}

void FObjectInitializer::PostConstructInit() {
    if (Object == nullptr) return;
    UClass* Class = Object->GetClass();
    UClass* SuperClass = Class->GetSuperClass();
    const bool bIsCDO = Object->HasAnyFlags(RF_ClassDefaultObject);

    if (bDeferredCopy && SuperClass != nullptr && SuperClass->HasAnyClassFlags(0x80000000u)) {
        // Templates are looked up again from the default object of each subobject's outer's
        // archetype class. Entries with no template are dropped. The walk is backwards because
        // RemoveAtSwap moves the last entry into the removed slot.
        for (int32 Index = SubobjectInits.Num() - 1; Index >= 0; --Index) {
            FSubobjectInit& Init = SubobjectInits[Index];
            UObject* SubOuter = Init.Subobject->GetOuter();
            UObject* OuterArchetype = SubOuter ? SubOuter->GetArchetype() : nullptr;
            UObject* Defaults = OuterArchetype ? OuterArchetype->GetClass()->EnsureDefaultObject() : nullptr;
            Init.Template = ObjectConstructionDetail::FindDefaultSubobjectByName(Defaults, Init.Subobject->GetFName());
            if (Init.Template == nullptr) SubobjectInits.RemoveAtSwap(Index);
        }
    }

    if (bInitializeFromArchetype) {
        // A default object initializes from its parent class's defaults, or from its own class at
        // the root; other objects use their class.
        UClass* DefaultsClass = bIsCDO ? (SuperClass ? SuperClass : Class) : Class;
        UObject* Defaults = Archetype ? Archetype : DefaultsClass->ClassDefaultObject;
        InitProperties(Object, DefaultsClass, Defaults, bCopyTransientsFromDefaults);
    }

    const bool bAllowInstancing = InstancingGraph == nullptr || InstancingGraph->IsSubobjectInstancingEnabled();
    // Subobject templates are applied after the owner's own properties.
    const bool bNeedSubobjectInstancing = InitSubobjectProperties(bAllowInstancing);

    // The captured overwrite state is restored once properties are set, before config loading and
    // instancing.
    if (ObjectConstructionDetail::GObjectRestoreAfterOverwrite != nullptr) {
        ObjectConstructionDetail::GObjectRestoreAfterOverwrite->Restore();
        delete ObjectConstructionDetail::GObjectRestoreAfterOverwrite;
        ObjectConstructionDetail::GObjectRestoreAfterOverwrite = nullptr;
    }

    // Objects waiting for load skip config loading and owner instancing; only subobject templates
    // may be instanced.
    if (Object->HasAnyFlags(RF_NeedLoad)) {
        if (bNeedSubobjectInstancing) InstanceSubobjects(Class, false, true);
    } else {
        // Class default objects read their parents' sections first.
        if (bIsCDO || Class->HasAnyClassFlags(CLF_PerObjectConfig)) {
            // Default objects load with ParentsFirst; per-object-config instances read only their
            // own section.
            Object->LoadConfig(nullptr, nullptr, bIsCDO ? ELoadConfigFlags::ParentsFirst : ELoadConfigFlags::None);
        }
        if (bAllowInstancing && (!bIsCDO || bInitializeFromArchetype) && Class->HasAnyClassFlags(0x800000) &&
            (Class->ClassDefaultObject == nullptr || Archetype != Class->ClassDefaultObject ||
             Class->HasAnyClassFlags(CLF_CompiledFromAsset))) {
            InstanceSubobjects(Class, true, bNeedSubobjectInstancing);
        } else if (bNeedSubobjectInstancing) {
            InstanceSubobjects(Class, false, true);
        }
    }
    Object->OnPropertiesInitialized();
    // Clearing Object makes the destructor and any repeated call do nothing.
    Object = nullptr;
}

// ---- Object finders ----

void CheckObjectFinderInConstructor(const TCHAR* PathName) {
    // Finders are only legal while some constructor runs on this thread.
    if (FObjectThreadContext::Get().InConstructorCount == 0) {
        LowLevelFatalError(__FILE__, __LINE__, u"FObjectFinders can't be used outside of constructors to find %s",
                           PathName);
    }
}

void ReportObjectFinderFailure(const TCHAR* PathName) {
    FObjectInitializer* Top = FObjectInitializer::GetTopInitializer();
    // The message names the class of the object under construction, or "Unknown" when none is
    // active.
    UObject* Constructed = Top ? Top->GetObj() : nullptr;
    const FString ClassName =
        (Constructed && Constructed->GetClass()) ? Constructed->GetClass()->GetFName().ToString() : FString(u"Unknown");
    const FString Message = FString::Printf(u"CDO Constructor (%s): Failed to find %s\n", *ClassName, PathName);
    FPlatformMisc::LowLevelOutputDebugString(*Message);
    GetDefaultPropertyMessages().Serialize(*Message, EVerbosityLevel::Error, FName());
}

UObject* FindObjectForConstructor(UClass* Class, const TCHAR* PathName) {
    CheckObjectFinderInConstructor(PathName);
    FString Path(PathName);
    StripObjectClassPrefix(Path, false);
    int32 Dot = INDEX_NONE;
    // Example: "/Game/Props/Chair" has no dot, so it becomes "/Game/Props/Chair.Chair". Mid starts
    // after the last slash and takes the length minus 2, which accounts for the appended dot.
    if (!Path.FindChar(u'.', Dot)) {
        int32 Slash = INDEX_NONE;
        Path.FindLastChar(u'/', Slash);
        Path += u".";
        Path += Path.Mid(Slash + 1, Path.Len() - Slash - 2);
    }
    Class->EnsureDefaultObject();
    // Without the failure message: the miss is reported below, with the constructor's context.
    UObject* Found = StaticLoadObjectInternal(Class, nullptr, *Path, nullptr, 0, nullptr, true);
    if (Found != nullptr) {
        // The found object is added to the root set, which keeps it from garbage collection.
        Found->AddToRoot();
    } else {
        ReportObjectFinderFailure(*Path);
    }
    return Found;
}

// ---- Queries ----

UObject* UObject::GetArchetype() const { return FindArchetypeFor(GetClass(), GetOuter(), GetFName(), GetFlags()); }

// True for an inner of a default object, or for an object whose archetype is not its class default
// object.
bool UObject::IsDefaultSubobject() const {
    if (GetOuter() == nullptr) return false;
    if (GetOuter()->HasAnyFlags(RF_ClassDefaultObject)) return true;
    // This uses the same archetype test as the subobject recycling in AllocateOrReuseObject.
    return GetArchetype() != GetClass()->EnsureDefaultObject();
}
