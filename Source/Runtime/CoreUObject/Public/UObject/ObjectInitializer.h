// Object construction: the one creation path (AllocateOrReuseObject, StaticNewObject and the
// NewObject templates), the object initializer that a class constructor receives, the
// per-thread construction state and the archetype lookup. Construction runs on the game thread,
// or on the loading thread for loaded objects; all state here is per thread except the
// restore-state slot of an object overwritten in place.
#pragma once

#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "HAL/ThreadSingleton.h"

struct FObjectInstancingGraph;
class FLinkerLoad;
class FObjectInitializer;

// Per-thread construction and loading state; created on the thread's first use and owned by
// the thread. The loader fields are kept here so every thread has one place for them.
struct FObjectThreadContext : public FTlsCleanupObject {
    // Loader counters; the end of the outermost load repeats while either is not zero.
    int32 LoaderCounterA = 0;
    int32 LoaderCounterB = 0;
    int32 BeginLoadCount = 0;
    TArray<UObject*> LoadedObjects;
    TArray<FLinkerLoad*> DelayedLinkerClose;
    bool IsRoutingPostLoad = false;
    // How many object constructors run on this thread, and the innermost one's object.
    int32 InConstructorCount = 0;
    UObject* ConstructedObject = nullptr;
    UObject* SerializedObject = nullptr;
    // Further loader state.
    void* LoaderPointerA = nullptr;
    int32 LoaderIndex = -1;
    void* LoaderPointerB = nullptr;
    int64 LoaderValue = -1;
    void* LoaderPointerC = nullptr;

    // The initializers of the constructions in progress, innermost last.
    TArray<FObjectInitializer*> InitializerStack;

    // What AllocateOrReuseObject decided for memory whose constructor has not run yet; the base
    // constructor takes it (UObjectBase()).
    struct FPendingBase {
        void* Memory = nullptr;
        UClass* Class = nullptr;
        EObjectFlags Flags = RF_NoFlags;
        UObject* Outer = nullptr;
        FName Name;
        // An object torn down in place gets its linker and export back once it exists again.
        FLinkerLoad* Linker = nullptr;
        int32 ExportIndex = -1;
    };
    FPendingBase PendingBase;

    static FObjectThreadContext& Get();
};

// Tag of the constructors that only set up an object's dispatch table and empty members; they
// are refused unless [Core.System] UseVTableConstructors is true.
struct FVTableHelper {};

class FObjectInitializer {
public:
    // Object, archetype and everything else null or false, subobject set-up allowed.
    FObjectInitializer();
    FObjectInitializer(UObject* InObject, UObject* InArchetype, bool bInCopyTransientsFromDefaults,
                       bool bInInitializeFromArchetype, FObjectInstancingGraph* InInstancingGraph = nullptr);
    // Completion: pops the initializer, then copies archetype values, initialises default
    // subobjects, instances subobjects and calls OnPropertiesInitialized.
    ~FObjectInitializer();
    FObjectInitializer(const FObjectInitializer&) = delete;
    FObjectInitializer& operator=(const FObjectInitializer&) = delete;

    FORCEINLINE UObject* GetObj() const { return Object; }
    FORCEINLINE UObject* GetArchetype() const { return Archetype; }

    // The initializer of the innermost construction on this thread. Fatal outside constructors
    // or when none is set.
    static FObjectInitializer& Get();
    // The top of this thread's stack, or null; no checks.
    static FObjectInitializer* GetTopInitializer();

    // Creates a default subobject of Outer (normally the object under construction). The class
    // is ClassToCreateByDefault unless a derived constructor replaced or suppressed it. Null when
    // suppressed and not required, or when the class is abstract and bAbstractYieldsNone.
    UObject* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, UClass* ReturnType,
                                    UClass* ClassToCreateByDefault, bool bIsRequired, bool bAbstractYieldsNone,
                                    bool bIsTransient) const;
    template <typename TReturn, typename TDefault = TReturn>
    TReturn* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const {
        return static_cast<TReturn*>(CreateDefaultSubobject(Outer, SubobjectName, TReturn::StaticClass(),
                                                            TDefault::StaticClass(), true, false, bTransient));
    }
    template <typename TReturn>
    TReturn* CreateOptionalDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const {
        return static_cast<TReturn*>(CreateDefaultSubobject(Outer, SubobjectName, TReturn::StaticClass(),
                                                            TReturn::StaticClass(), false, false, bTransient));
    }

    // For derived constructors, before their base constructor runs (in the initialisation
    // list): the subobject of that name is created with Class (which must derive from the
    // class the base asks for), or, with DoNotCreateDefaultSubobject, not at all when optional.
    const FObjectInitializer& SetDefaultSubobjectClass(FName SubobjectName, UClass* Class) const;
    const FObjectInitializer& DoNotCreateDefaultSubobject(FName SubobjectName) const;
    // Records the override; the first one recorded for a name stays.
    void AddComponentOverride(FName SubobjectName, UClass* Class) const;
    // Fatal once the UObject constructor has run.
    void CheckSubobjectSetupAllowed(FName SubobjectName) const;
    // The class to create for a subobject: the default, the override, or null when suppressed.
    UClass* GetOverride(FName SubobjectName, UClass* ReturnType, UClass* ClassToCreateByDefault) const;
    // True when either class is null or BaseClass is in DerivedClass's super chain; else fatal.
    static bool IsLegalOverride(FName SubobjectName, UClass* DerivedClass, UClass* BaseClass);

    // A heap copy marked bDeferredCopy, outside the initializer stack, for the loader to finish
    // a class default object later (PostConstructInit, then delete). Owned by the caller.
    FObjectInitializer* CreateDeferredCopy() const;

    // The finishing steps; public for the loader, which finishes deferred copies itself.
    void PostConstructInit();
    static void InitProperties(UObject* Obj, UClass* DefaultsClass, UObject* DefaultData, bool bCopyTransientsFromDefaults);

    struct FOverride {
        FName SubobjectName;
        UClass* Class = nullptr;
    };
    struct FSubobjectInit {
        UObject* Subobject = nullptr;
        UObject* Template = nullptr;
    };

private:
    friend class UObject;
    struct FDeferredCopyTag {};
    FObjectInitializer(const FObjectInitializer& Source, FDeferredCopyTag);
    bool InitSubobjectProperties(bool bAllowInstancing) const;
    void InstanceSubobjects(UClass* Class, bool bNeedInstancing, bool bNeedSubobjectInstancing) const;
    void Construct();

    UObject* Object = nullptr;
    UObject* Archetype = nullptr;
    bool bCopyTransientsFromDefaults = false;
    bool bInitializeFromArchetype = false;
    mutable bool bSubobjectSetupAllowed = true;
    FObjectInstancingGraph* InstancingGraph = nullptr;
    mutable TArray<FOverride> SubobjectOverrides;
    mutable TArray<FSubobjectInit> SubobjectInits;
    UObject* PreviousConstructedObject = nullptr;

public:
    // A copy kept by the loader to finish a class default object later; lives outside the stack.
    bool bDeferredCopy = false;
};

// Set by the actor code while an actor re-runs its construction: overwriting an object in place
// then waits for its resource clean-up instead of failing.
extern bool GIsReconstructingActor;

// Memory for an object of Class in Outer named Name (None: a generated unique name), either
// fresh and zero-filled, or an existing object of that name reused as it stands (*bOutRecycled)
// or torn down in place. The base record of fresh or torn-down memory is built by the object's
// constructor, which the caller must run next on this thread. Fatal when an object of that name
// exists with an unrelated class.
UObject* AllocateOrReuseObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags,
                               bool bCanRecycleSubobjects = false, bool* bOutRecycled = nullptr);

// Allocates and constructs an object through its class's constructor function.
UObject* StaticNewObject(UClass* Class, UObject* Outer, FName Name = FName(), EObjectFlags Flags = RF_NoFlags,
                         UObject* Template = nullptr, bool bCopyTransientsFromDefaults = false,
                         FObjectInstancingGraph* InstancingGraph = nullptr);
// StaticNewObject after the check that a default subobject is not made with an empty name.
UObject* NewObjectChecked(UObject* Outer, UClass* Class, FName Name = FName(), EObjectFlags Flags = RF_NoFlags,
                          UObject* Template = nullptr, bool bCopyTransientsFromDefaults = false,
                          FObjectInstancingGraph* InstancingGraph = nullptr);
// Fatal with Message when this thread is constructing Outer.
void CheckOuterNotUnderConstruction(UObject* Outer, const TCHAR* Message);

// The archetype a new object of Class named Name in Outer starts from; see the object
// construction notes in ObjectConstruction.cpp.
UObject* FindArchetypeFor(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);
// A subobject of Class named Name (None: the first of that class) inside OuterArchetype.
UObject* FindSubobjectInArchetype(UObject* OuterArchetype, UClass* Class, FName Name);

// An unused name for an object of Class in Outer: BaseName (default: the class name) with the
// class's counter as "_N"; packages without outer get "/Temp/Untitled_N".
FName MakeUniqueObjectName(UObject* Outer, UClass* Class, FName BaseName = FName());

// Object finders (constructors reaching assets by path).
void CheckObjectFinderInConstructor(const TCHAR* PathName);
void ReportObjectFinderFailure(const TCHAR* PathName);
UObject* FindObjectForConstructor(UClass* Class, const TCHAR* PathName);

// ---- The creation templates ----

template <typename T>
T* NewObject(UObject* Outer, UClass* Class, FName Name = FName(), EObjectFlags Flags = RF_NoFlags,
             UObject* Template = nullptr, bool bCopyTransientsFromDefaults = false,
             FObjectInstancingGraph* InstancingGraph = nullptr) {
    return static_cast<T*>(
        NewObjectChecked(Outer, Class, Name, Flags, Template, bCopyTransientsFromDefaults, InstancingGraph));
}

template <typename T>
T* NewObject(UObject* Outer = GetTransientPackageObject()) {
    return static_cast<T*>(NewObjectChecked(Outer, T::StaticClass()));
}

template <typename T>
T* NewNamedObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr) {
    return static_cast<T*>(NewObjectChecked(Outer, T::StaticClass(), Name, Flags, Template));
}
