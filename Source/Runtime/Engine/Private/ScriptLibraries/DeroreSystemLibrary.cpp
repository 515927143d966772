// The system library's class record, and its general object tools: properties written by name,
// validity and name queries, interface tests, bounds and the deferred garbage collection.
#include "ScriptLibraries/DeroreSystemLibrary.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/Engine.h"
#include "ScriptLibraries/ScriptLibraryStructKinds.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/DelegateProperty.h"
#include "UObject/Interface.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "World/World.h"

// Each entry pairs a native with its script name, its flags and the names its parameters get in
// script, in the order of the C++ parameters.
IMPLEMENT_OBJECT_CLASS(UDeroreSystemLibrary, u"/Script/Engine", CLF_None) {
    // Every native registered below shares this one flag set, so a change here changes all of them
    // at once.
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    using S = UDeroreSystemLibrary;
    // Natives whose parameters are engine structs (latent call sites, hit results, actor arrays)
    // are described once those structs have native reflected kinds; until then C++ calls them.
    Builder.Function<&S::K2_SetTimer>(u"K2_SetTimer", Flags, u"Object", u"FunctionName", u"Time", u"bLooping");
    // The timer natives come in pairs: one form names the timer by object and function name, the
    // other by a delegate.
    Builder.Function<&S::K2_SetTimerDelegate>(u"K2_SetTimerDelegate", Flags, u"Delegate", u"Time", u"bLooping");
    Builder.Function<&S::K2_ClearTimer>(u"K2_ClearTimer", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_ClearTimerDelegate>(u"K2_ClearTimerDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_PauseTimer>(u"K2_PauseTimer", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_PauseTimerDelegate>(u"K2_PauseTimerDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_UnPauseTimer>(u"K2_UnPauseTimer", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_UnPauseTimerDelegate>(u"K2_UnPauseTimerDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_IsTimerActive>(u"K2_IsTimerActive", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_IsTimerActiveDelegate>(u"K2_IsTimerActiveDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_IsTimerPaused>(u"K2_IsTimerPaused", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_IsTimerPausedDelegate>(u"K2_IsTimerPausedDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_TimerExists>(u"K2_TimerExists", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_TimerExistsDelegate>(u"K2_TimerExistsDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_GetTimerElapsedTime>(u"K2_GetTimerElapsedTime", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_GetTimerElapsedTimeDelegate>(u"K2_GetTimerElapsedTimeDelegate", Flags, u"Delegate");
    Builder.Function<&S::K2_GetTimerRemainingTime>(u"K2_GetTimerRemainingTime", Flags, u"Object", u"FunctionName");
    Builder.Function<&S::K2_GetTimerRemainingTimeDelegate>(u"K2_GetTimerRemainingTimeDelegate", Flags, u"Delegate");

    // Each property setter looks up a property of Object by name and by the matching kind, and
    // does nothing when no such property is found.
    Builder.Function<&S::SetBoolPropertyByName>(u"SetBoolPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetBytePropertyByName>(u"SetBytePropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetIntPropertyByName>(u"SetIntPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetFloatPropertyByName>(u"SetFloatPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetNamePropertyByName>(u"SetNamePropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetStringPropertyByName>(u"SetStringPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetObjectPropertyByName>(u"SetObjectPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetClassPropertyByName>(u"SetClassPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetVectorPropertyByName>(u"SetVectorPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetRotatorPropertyByName>(u"SetRotatorPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetLinearColorPropertyByName>(u"SetLinearColorPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::SetTransformPropertyByName>(u"SetTransformPropertyByName", Flags, u"Object", u"PropertyName", u"Value");
    Builder.Function<&S::IsValid>(u"IsValid", Flags, u"Object");
    Builder.Function<&S::IsValidClass>(u"IsValidClass", Flags, u"Class");
    Builder.Function<&S::GetObjectName>(u"GetObjectName", Flags, u"Object");
    Builder.Function<&S::GetDisplayName>(u"GetDisplayName", Flags, u"Object");
    Builder.Function<&S::GetClassDisplayName>(u"GetClassDisplayName", Flags, u"Class");
    Builder.Function<&S::DoesImplementInterface>(u"DoesImplementInterface", Flags, u"TestObject", u"Interface");
    Builder.Function<&S::MakeLiteralBool>(u"MakeLiteralBool", Flags, u"Value");
    Builder.Function<&S::MakeLiteralByte>(u"MakeLiteralByte", Flags, u"Value");
    Builder.Function<&S::MakeLiteralInt>(u"MakeLiteralInt", Flags, u"Value");
    Builder.Function<&S::MakeLiteralFloat>(u"MakeLiteralFloat", Flags, u"Value");
    Builder.Function<&S::MakeLiteralName>(u"MakeLiteralName", Flags, u"Value");
    Builder.Function<&S::MakeLiteralString>(u"MakeLiteralString", Flags, u"Value");
    Builder.Function<&S::CollectGarbage>(u"CollectGarbage", Flags);

    // LaunchURL is exposed here but IsLaunchableURL is not, so script reaches the scheme check
    // only through LaunchURL.
    Builder.Function<&S::LaunchURL>(u"LaunchURL", Flags, u"URL");
    Builder.Function<&S::GetGameName>(u"GetGameName", Flags);
    Builder.Function<&S::GetEngineVersion>(u"GetEngineVersion", Flags);
    Builder.Function<&S::GetPlatformUserName>(u"GetPlatformUserName", Flags);
    Builder.Function<&S::GetRenderingDetailMode>(u"GetRenderingDetailMode", Flags);
    Builder.Function<&S::GetRenderingMaterialQualityLevel>(u"GetRenderingMaterialQualityLevel", Flags);
    // These world queries resolve their context through WorldOfContext and return false or 0 when
    // no world is found.
    Builder.Function<&S::IsServer>(u"IsServer", Flags, u"WorldContextObject");
    Builder.Function<&S::IsDedicatedServer>(u"IsDedicatedServer", Flags, u"WorldContextObject");
    Builder.Function<&S::GetGameTimeInSeconds>(u"GetGameTimeInSeconds", Flags, u"WorldContextObject");
    Builder.Function<&S::IsPackagedForDistribution>(u"IsPackagedForDistribution", Flags);
    Builder.Function<&S::GetVolumeButtonsHandledBySystem>(u"GetVolumeButtonsHandledBySystem", Flags);
    Builder.Function<&S::SetVolumeButtonsHandledBySystem>(u"SetVolumeButtonsHandledBySystem", Flags, u"bEnabled");
    Builder.Function<&S::ControlScreensaver>(u"ControlScreensaver", Flags, u"bAllowScreenSaver");
    Builder.Function<&S::PrintWarning>(u"PrintWarning", Flags, u"InString");
}

// Returns null for a null context. Otherwise the engine resolves the world when there is one, and
// the object's own GetWorld is the fallback. Debug drawing passes the result on unchecked, while
// the latent and server queries stop on null.
UWorld* UDeroreSystemLibrary::WorldOfContext(const UObject* WorldContextObject) {
    if (!WorldContextObject) return nullptr;
    return GEngine ? GEngine->GetWorldFromContextObject(WorldContextObject, false) : WorldContextObject->GetWorld();
}

// ---- Properties by name ----

namespace {

// The first property of Object's class chain named Name whose kind has CastFlag; deprecated
// properties count, the fields of implemented interfaces do not.
template <typename TProperty>
TProperty* FindPropertyOfKind(const UObject* Object, FName Name, uint64 CastFlag) {
    // A null object or the None name finds nothing, which turns every setter into a no-op.
    if (!Object || Name.IsNone()) return nullptr;
    // The walk starts at the object's own class and climbs through each super struct. If a child
    // declares Speed as an int and its parent declares Speed as a float, SetFloatPropertyByName
    // skips the child's int and writes the parent's float.
    for (UStruct* Struct = Object->GetClass(); Struct != nullptr; Struct = Struct->GetSuperStruct()) {
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next) {
            // Both the name and the kind flag must match. The static_cast relies on CastFlag
            // belonging to TProperty or a kind derived from it.
            if (Field->GetFName() == Name && HasAnyCastFlags(Field, CastFlag)) return static_cast<TProperty*>(Field);
        }
    }
    return nullptr;
}

// Writes Value by plain assignment at the property's address in Object. The kind flag is the only
// check, so T must be the C++ type that properties with CastFlag store.
template <typename T>
void WriteValueByName(UObject* Object, FName Name, uint64 CastFlag, const T& Value) {
    if (UProperty* Property = FindPropertyOfKind<UProperty>(Object, Name, CastFlag)) *Property->ValueAddressIn<T>(Object) = Value;
}

// Struct setters for a core struct: only a property of exactly that struct is written.
template <typename T>
void WriteCoreStructByName(UObject* Object, FName Name, const TCHAR* StructName, const T& Value) {
    // Only the kind is checked here; the struct itself is compared on the next line.
    UStructProperty* Property = FindPropertyOfKind<UStructProperty>(Object, Name, CASTCLASS_StructProperty);
    // The struct must be the very one BuildReflectedCoreStruct returns for StructName. A property
    // of any other struct is left alone, even one with the same layout.
    if (Property && Property->Struct == BuildReflectedCoreStruct(StructName)) *Property->ValueAddressIn<T>(Object) = Value;
}

} // namespace

void UDeroreSystemLibrary::SetBoolPropertyByName(UObject* Object, FName PropertyName, bool Value) {
    // Only this value's bits of its byte change: bit-field neighbours keep theirs.
    if (auto* Property = FindPropertyOfKind<UBoolProperty>(Object, PropertyName, CASTCLASS_BoolProperty)) {
        Property->SetPropertyValue(Property->ValueAddressIn(Object), Value);
    }
}
void UDeroreSystemLibrary::SetBytePropertyByName(UObject* Object, FName PropertyName, uint8 Value) {
    WriteValueByName(Object, PropertyName, CASTCLASS_ByteProperty, Value);
}
void UDeroreSystemLibrary::SetIntPropertyByName(UObject* Object, FName PropertyName, int32 Value) {
    WriteValueByName(Object, PropertyName, CASTCLASS_IntProperty, Value);
}
void UDeroreSystemLibrary::SetFloatPropertyByName(UObject* Object, FName PropertyName, float Value) {
    WriteValueByName(Object, PropertyName, CASTCLASS_FloatProperty, Value);
}
void UDeroreSystemLibrary::SetNamePropertyByName(UObject* Object, FName PropertyName, const FName& Value) {
    WriteValueByName(Object, PropertyName, CASTCLASS_NameProperty, Value);
}
void UDeroreSystemLibrary::SetStringPropertyByName(UObject* Object, FName PropertyName, const FString& Value) {
    UProperty* Property = FindPropertyOfKind<UProperty>(Object, PropertyName, CASTCLASS_StrProperty);
    if (!Property) return;
    // Takes the address of the stored string so it can be compared with Value.
    FString* Target = Property->ValueAddressIn<FString>(Object);
    // When Value is the very string stored in the property, the assignment is skipped.
    if (Target != &Value) *Target = Value;
}
void UDeroreSystemLibrary::SetTextPropertyByName(UObject* Object, FName PropertyName, const FText& Value) {
    // Written like the plain-value setters: FText assignment at the property's address.
    WriteValueByName(Object, PropertyName, CASTCLASS_TextProperty, Value);
}
void UDeroreSystemLibrary::SetObjectPropertyByName(UObject* Object, FName PropertyName, UObject* Value) {
    auto* Property = FindPropertyOfKind<UObjectPropertyBase>(Object, PropertyName, CASTCLASS_ObjectPropertyBase);
    // The write happens only when Value is non-null and IsA the property's PropertyClass. A null
    // Value leaves the property unchanged rather than clearing it.
    if (Property && Value && Value->IsA(Property->PropertyClass)) Property->SetObjectValue(Property->ValueAddressIn(Object), Value);
}
void UDeroreSystemLibrary::SetClassPropertyByName(UObject* Object, FName PropertyName, UClass* Value) {
    auto* Property = FindPropertyOfKind<UClassProperty>(Object, PropertyName, CASTCLASS_ClassProperty);
    // Value must be MetaClass itself or a child of it; a null Value leaves the property as it was.
    if (Property && Value && Value->IsChildOf(Property->MetaClass)) Property->SetObjectValue(Property->ValueAddressIn(Object), Value);
}
void UDeroreSystemLibrary::SetVectorPropertyByName(UObject* Object, FName PropertyName, const FVector& Value) {
    WriteCoreStructByName(Object, PropertyName, u"Vector", Value);
}
void UDeroreSystemLibrary::SetRotatorPropertyByName(UObject* Object, FName PropertyName, const FRotator& Value) {
    WriteCoreStructByName(Object, PropertyName, u"Rotator", Value);
}
void UDeroreSystemLibrary::SetLinearColorPropertyByName(UObject* Object, FName PropertyName, const FLinearColor& Value) {
    WriteCoreStructByName(Object, PropertyName, u"LinearColor", Value);
}
void UDeroreSystemLibrary::SetTransformPropertyByName(UObject* Object, FName PropertyName, const FTransform& Value) {
    WriteCoreStructByName(Object, PropertyName, u"Transform", Value);
}
void UDeroreSystemLibrary::SetStructurePropertyByName(UObject* Object, FName PropertyName, const void* Value) {
    UStructProperty* Property = FindPropertyOfKind<UStructProperty>(Object, PropertyName, CASTCLASS_StructProperty);
    // The struct type is not compared, so Value must point to an instance of the property's own
    // struct. CopyOneElement copies exactly one element of it.
    if (Property && Value) Property->CopyOneElement(Property->ValueAddressIn(Object), Value);
}

// ---- Object tools ----

bool UDeroreSystemLibrary::IsValid(const UObject* Object) { return Object && !Object->IsPendingKill(); }
// Same test as IsValid, applied to a class.
bool UDeroreSystemLibrary::IsValidClass(UClass* Class) { return Class && !Class->IsPendingKill(); }

// A null object yields the text "None", while GetDisplayName yields an empty string for null.
FString UDeroreSystemLibrary::GetObjectName(const UObject* Object) { return Object ? Object->GetFName().ToString() : FString(u"None"); }

FString UDeroreSystemLibrary::GetDisplayName(const UObject* Object) {
    if (!Object) return FString();
    // A component is shown with its owner, for example "Door.Mesh". An unowned component gives
    // "None.Mesh".
    if (Object->IsA(UActorComponent::StaticClass())) {
        const AActor* Owner = static_cast<const UActorComponent*>(Object)->GetOwner();
        return (Owner ? Owner->GetFName().ToString() : FString(u"None")) + u"." + Object->GetFName().ToString();
    }
    return Object->GetFName().ToString();
}

// Returns an empty string for a null class.
FString UDeroreSystemLibrary::GetClassDisplayName(UClass* Class) { return Class ? Class->GetFName().ToString() : FString(); }

bool UDeroreSystemLibrary::DoesImplementInterface(UObject* TestObject, UClass* Interface) {
    // Returns false when Interface is null or not derived from UInterface, or when there is no
    // object to test.
    if (!Interface || !Interface->IsChildOf(UInterface::StaticClass()) || !TestObject) return false;
    // Each class in the chain lists its own entries, so the walk also finds interfaces declared by
    // any ancestor.
    for (const UClass* Class = TestObject->GetClass(); Class != nullptr; Class = Class->GetSuperClass()) {
        for (const FInterfaceEntry& Entry : Class->Interfaces) {
            // IsChildOf lets an object that implements a child interface also count as
            // implementing the parent interface.
            if (Entry.Class && Entry.Class->IsChildOf(Interface)) return true;
        }
    }
    return false;
}

void UDeroreSystemLibrary::GetActorBounds(const AActor* Actor, FVector& Origin, FVector& BoxExtent) {
    // Both outputs are zeroed first, so every early return leaves them at zero.
    Origin = BoxExtent = FVector::ZeroVector;
    if (!Actor) return;
    const FBox Box = Actor->ComputeComponentsBoundingBox(true);
    // An invalid box leaves the zeroed outputs in place.
    if (!Box.IsValid) return;
    // For Min (0,0,0) and Max (4,2,6), the extent is (2,1,3) and the origin is Min plus the
    // extent, (2,1,3).
    BoxExtent = (Box.Max - Box.Min) / 2.0f;
    Origin = Box.Min + BoxExtent;
}

void UDeroreSystemLibrary::GetComponentBounds(const USceneComponent* Component, FVector& Origin, FVector& BoxExtent, float& SphereRadius) {
    if (!Component) {
        Origin = BoxExtent = FVector::ZeroVector;
        SphereRadius = 0.0f;
        return;
    }
    // Copies the component's cached Bounds as they stand; nothing is recomputed here.
    Origin = Component->Bounds.Origin;
    BoxExtent = Component->Bounds.BoxExtent;
    SphereRadius = Component->Bounds.SphereRadius;
}

void UDeroreSystemLibrary::CollectGarbage() {
    // Queues the "obj gc" console command on the engine's deferred list instead of collecting now.
    // Without an engine, nothing is queued.
    if (GEngine) GEngine->DeferredCommands.Add(FString(u"obj gc"));
}
