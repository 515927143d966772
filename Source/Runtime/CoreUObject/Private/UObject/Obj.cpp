/*
 * Implements UObject's constructors, its default virtual hooks and the two-step destruction
 * protocol. Each constructor except the FVTableHelper one first fails fatally while dispatch-table
 * pointers are being retrieved. The initializer-based constructors bind the object being built to
 * the active FObjectInitializer and close it to further subobject setup. Destruction runs
 * ConditionalBeginDestroy and then ConditionalFinishDestroy: each sets its flag before calling the
 * virtual step, and each base step fails fatally without that flag. ImplementsGetWorld uses a
 * thread-local flag to detect a GetWorld override.
 */
#include "UObject/Object.h"

#include "Misc/AssertionMacros.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/ObjectInitializer.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/StringAssetReference.h"
#include "UObject/PropertyTag.h"

namespace ObjDetail {
// Set by ImplementsGetWorld, cleared by the root GetWorld: survives the call only when an
// override answered instead of the root version.
thread_local bool GGetWorldOverridden = false;

// Constructing an object while only its dispatch table is wanted is a fatal error; the
// FVTableHelper constructor is the path that skips this check.
void FailIfRetrievingVTable() {
    if (GIsRetrievingVTablePtr) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"We are currently retrieving VTable ptr. Please use FVTableHelper constructor instead.");
    }
}
} // namespace ObjDetail

// Static construction always marks the object as native and as part of the root set.
UObject::UObject(EStaticConstructor, EObjectFlags InFlags) : UObjectBaseUtility(InFlags | RF_Native | RF_RootSet) {
    ObjDetail::FailIfRetrievingVTable();
}

UObject::UObject(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UObjectBaseUtility(InClass, InFlags, InOuter, InName) {
    ObjDetail::FailIfRetrievingVTable();
}

// The initializer arrives as const but is rebound. A different object already recorded in it is
// fatal; otherwise this object becomes its target and subobject setup is closed.
UObject::UObject(const FObjectInitializer& Initializer) {
    ObjDetail::FailIfRetrievingVTable();
    FObjectInitializer& Mutable = const_cast<FObjectInitializer&>(Initializer);
    if (Mutable.Object != nullptr && Mutable.Object != this) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"UObject(const FObjectInitializer&) constructor called but it's not the object that's currently "
                           u"being constructed with NewObject. Maybe you trying to construct it on the stack which is not "
                           u"supported.");
    }
    Mutable.Object = this;
    Mutable.bSubobjectSetupAllowed = false;
}

// Needs an initializer on the construction stack; with none, or with one that already belongs to
// another object, the process stops.
UObject::UObject() {
    ObjDetail::FailIfRetrievingVTable();
    FObjectInitializer* Initializer = FObjectInitializer::GetTopInitializer();
    if (Initializer == nullptr) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"%s is not being constructed with either NewObject, NewNamedObject or ConstructObject.",
                           *GetFName().ToString());
    }
    if (Initializer->Object != nullptr && Initializer->Object != this) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"UObject() constructor called but it's not the object that's currently being constructed with "
                           u"NewObject. Maybe you trying to construct it on the stack which is not supported.");
    }
    Initializer->Object = this;
    Initializer->bSubobjectSetupAllowed = false;
}

namespace ObjDetail {
// Read once per process: the dispatch-table constructors are a debugging aid that stays off
// unless the configuration asks for it.
bool AreVTableConstructorsEnabled() {
    // Evaluated once, on first call, as a function-local static; with no config the switch stays
    // false.
    static const bool bEnabled = [] {
        bool bValue = false;
        if (GConfig) GConfig->GetBool(u"Core.System", u"UseVTableConstructors", bValue, GEngineIni);
        return bValue;
    }();
    return bEnabled;
}
} // namespace ObjDetail

// Does not run FailIfRetrievingVTable, because this is the constructor meant for dispatch-table
// retrieval; it only requires the config switch.
UObject::UObject(FVTableHelper&) {
    if (!ObjDetail::AreVTableConstructorsEnabled()) {
        LowLevelFatalError(__FILE__, __LINE__, u"This constructor is disabled.");
    }
}

UObject::~UObject() = default;

FString UObject::GetDetailedInfoText() const { return FString(u"No_Detailed_Info_Specified"); }
void UObject::OnPropertiesInitialized() {}
bool UObject::BeforeRootSave() { return false; }
void UObject::AfterRootSave(bool) {}
void UObject::BeforeSave() {}

// RF_BeginDestroyed is set by ConditionalBeginDestroy just before it calls here, so an override
// may call this base version only on that path.
void UObject::BeginDestroy() {
    if (!HasAnyFlags(RF_BeginDestroyed)) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"Trying to call UObject::BeginDestroy from outside of UObject::ConditionalBeginDestroy on "
                           u"object %s. Please fix up the calling code.",
                           *GetFName().ToString());
    }
    // Leaves the hash tables under None; the outer is kept for the remaining destruction steps.
    SetNameAndOuter(FName(), nullptr);
    DetachObjectFromLinker(this);
}

bool UObject::CanFinishDestroy() { return true; }
// Checked like BeginDestroy, against the RF_FinishDestroyed flag that ConditionalFinishDestroy
// sets just before calling here.
void UObject::FinishDestroy() {
    if (!HasAnyFlags(RF_FinishDestroyed)) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"Trying to call UObject::FinishDestroy from outside of UObject::ConditionalFinishDestroy on "
                           u"object %s. Please fix up the calling code.",
                           *GetFName().ToString());
    }
    DestroyReflectedValues();
}

void UObject::ShutdownAfterFatalError() {}
void UObject::OnInterpolatedPropertyChanged(UProperty*) {}
void UObject::AfterDuplicate(bool) {}
bool UObject::ShouldLoadOnClient() const { return true; }
bool UObject::ShouldLoadOnServer() const { return true; }
bool UObject::IsEditorOnly() const { return false; }
bool UObject::CanPostLoadOffGameThread() const { return false; }
void UObject::ExportCustomProperties(FOutputDevice&, uint32) {}
void UObject::ImportCustomProperties(const TCHAR*, FFeedbackContext*) {}
void UObject::PostEditImport() {}
void UObject::AfterConfigReload(UProperty*) {}

FString UObject::GetDescriptionText() const { return FString(); }

// Clearing the flag is how ImplementsGetWorld learns that this root version ran.
UWorld* UObject::GetWorld() const {
    ObjDetail::GGetWorldOverridden = false;
    return nullptr;
}

// Example: a subclass whose GetWorld returns its own world without calling this base leaves the
// flag true, so the answer is true; one that reaches the root version gets false. Keeping the flag
// per thread stops checks on other threads from interfering.
bool UObject::ImplementsGetWorld() const {
    ObjDetail::GGetWorldOverridden = true;
    GetWorld();
    return ObjDetail::GGetWorldOverridden;
}

bool UObject::CollectNativePropertyValues(TMap<FString, FString>&, uint32) const { return false; }
int64 UObject::GetResourceSizeBytes(int32) { return -1; }
FName UObject::GetExporterName() { return FName(); }
bool UObject::IsLocalizedResource() const { return false; }
FRestoreForUObjectOverwrite* UObject::CaptureStateForOverwrite() { return nullptr; }
bool UObject::AreNativePropertiesIdentical(const UObject*) const { return true; }

// An object pending kill may not be added to the root set.
bool UObject::CanJoinRootSet() const { return !HasAnyFlags(RF_PendingKill); }
void UObject::ListReplicatedProperties(TArray<FLifetimeProperty>&) const {}

bool UObject::SupportsNetworking() const { return IsNetworkSupported(); }
void UObject::CollectStableNamedSubobjects(TArray<UObject*>&) {}
void UObject::BeforeNetReceive() {}
void UObject::AfterNetReceive() {}
int32 UObject::ResolveFunctionCallSpace(UFunction*, void*, FFrame*) { return 2; }
bool UObject::SendRemoteFunctionCall(UFunction*, void*, FOutParamRecord*, FFrame*) { return false; }
void* UObject::GetNativeInterfaceAddress() { return nullptr; }
void UObject::PostEditUndo() {}

// Returns false on a repeat call, so BeginDestroy runs at most once through this path. The flag is
// set first so that BeginDestroy's own check passes.
bool UObject::ConditionalBeginDestroy() {
    if (HasAnyFlags(RF_BeginDestroyed)) return false;
    SetFlags(RF_BeginDestroyed);
    BeginDestroy();
    return true;
}

// Same pattern as ConditionalBeginDestroy: a repeat call returns false, and the flag is set before
// FinishDestroy checks it.
bool UObject::ConditionalFinishDestroy() {
    if (HasAnyFlags(RF_FinishDestroyed)) return false;
    SetFlags(RF_FinishDestroyed);
    FinishDestroy();
    return true;
}
