/*
 * Registers reflection data for the test structs and classes: each property by name and member
 * pointer, with the replicated ones flagged CPF_Net, plus the notify and remote functions they
 * refer to by name. ListReplicatedProperties turns the class's replicated elements into lifetime
 * entries with a condition and notify policy per property. The package map writes objects as
 * 32-bit ids and reads them back through its two lookup tables. It reports failure for a non-null
 * object with no id, or an id with no object, so callers can keep the reference unresolved.
 */
#include "RepLayoutTestTypes.h"

#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

// Count and Weight are registered in this order, which fixes the two commands numbered per element
// in change lists.
IMPLEMENT_SCRIPT_STRUCT(FRepTestItem, u"/Script/EngineTests", SF_NoFlags) {
    Builder.Property(u"Count", &FRepTestItem::Count);
    Builder.Property(u"Weight", &FRepTestItem::Weight);
}

IMPLEMENT_SCRIPT_STRUCT(FRepTestNested, u"/Script/EngineTests", SF_NoFlags) {
    Builder.Property(u"Scale", &FRepTestNested::Scale);
    Builder.Property(u"Values", &FRepTestNested::Values);
    Builder.Property(u"bEnabled", &FRepTestNested::bEnabled);
}

IMPLEMENT_SCRIPT_STRUCT(FRepTestWide, u"/Script/EngineTests", SF_NoFlags) { Builder.Property(u"Words", &FRepTestWide::Words); }
IMPLEMENT_SCRIPT_STRUCT(FRepTestOdd, u"/Script/EngineTests", SF_NoFlags) { Builder.Property(u"Bytes", &FRepTestOdd::Bytes); }
IMPLEMENT_SCRIPT_STRUCT(FRepTestWideHolder, u"/Script/EngineTests", SF_NoFlags) {
    Builder.Property(u"Wide", &FRepTestWideHolder::Wide);
    Builder.Property(u"Odd", &FRepTestWideHolder::Odd);
}

IMPLEMENT_OBJECT_CLASS(URepTestObject, u"/Script/EngineTests", CLF_None) {
    // The RepNotifyFunc name must match the function registered as OnRep_Health further down.
    Builder.Property(u"Health", &URepTestObject::Health, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_Health");
    Builder.Property(u"Speed", &URepTestObject::Speed, CPF_Net);
    // The bit fields are registered through FW_BIT_FIELD, since a member pointer cannot point at a
    // bit field.
    Builder.Property(u"bAlive", FW_BIT_FIELD(URepTestObject, bAlive), CPF_Net);
    Builder.Property(u"bHidden", FW_BIT_FIELD(URepTestObject, bHidden), CPF_Net);
    Builder.Property(u"Location", &URepTestObject::Location, CPF_Net);
    Builder.Property(u"Scores", &URepTestObject::Scores, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_Scores");
    Builder.Property(u"Items", &URepTestObject::Items, CPF_Net);
    Builder.Property(u"Nested", &URepTestObject::Nested, CPF_Net);
    Builder.Property(u"Target", &URepTestObject::Target, CPF_Net);
    Builder.Property(u"Title", &URepTestObject::Title, CPF_Net);
    Builder.Property(u"Tag", &URepTestObject::Tag, CPF_Net);
    Builder.Property(u"Role", &URepTestObject::Role, CPF_Net);
    Builder.Property(u"RemoteRole", &URepTestObject::RemoteRole, CPF_Net);
    Builder.Property(u"Slots", &URepTestObject::Slots, CPF_Net);
    Builder.Property(u"Secret", &URepTestObject::Secret, CPF_Net);
    // Without CPF_Net, Local is reflected but never replicated.
    Builder.Property(u"Local", &URepTestObject::Local);
    Builder.Function<&URepTestObject::OnRep_Health>(u"OnRep_Health", FNF_None, u"OldHealth");
    Builder.Function<&URepTestObject::OnRep_Scores>(u"OnRep_Scores", FNF_None);
    // FNF_Net marks ServerAim as remote. Its parameter names become the parents that the RPC
    // layout test reads by index.
    Builder.Function<&URepTestObject::ServerAim>(u"ServerAim", FNF_Net, u"Power", u"bCharged");
}

void URepTestObject::ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const {
    for (const FReplicatedElement& Element : GetClass()->ReplicatedElements) {
        const FName Name = Element.Property->GetFName();
        // Static array elements follow their property's RepIndex, so Slots element 2 gets Slots'
        // RepIndex + 2.
        const uint16 RepIndex = uint16(Element.Property->RepIndex + Element.Index);
        // Only Secret is limited to the owner, and only Scores notifies on every receipt rather
        // than only on change.
        const int32 Condition = Name == FName(u"Secret") ? COND_OwnerOnly : COND_Unconditional;
        const int32 Notify = Name == FName(u"Scores") ? RepNotifyAlways : RepNotifyOnChanged;
        OutProps.Add(FLifetimeProperty(RepIndex, Condition, Notify));
    }
}

IMPLEMENT_OBJECT_CLASS(URepTestPackageMap, u"/Script/EngineTests", CLF_None) {}

// When saving, a null object writes id 0 and succeeds. An unregistered object also writes 0 but
// returns false.
bool URepTestPackageMap::SerializeObjectReference(FArchive& Ar, UClass*, UObject*& Object, FNetworkGUID* OutNetGUID) {
    uint32 Id = 0;
    if (Ar.IsSaving()) {
        if (Object != nullptr) Id = IdsByObject.FindRef(Object);
        Ar << Id;
        if (OutNetGUID) *OutNetGUID = FNetworkGUID(Id);
        return Object == nullptr || Id != 0;
    }
    // When loading, id 0 gives null and succeeds. An unknown id gives null, is recorded when
    // bRecordUnresolved is set, and returns false.
    Ar << Id;
    if (OutNetGUID) *OutNetGUID = FNetworkGUID(Id);
    Object = Id != 0 ? ObjectsById.FindRef(Id) : nullptr;
    if (Id != 0 && Object == nullptr) {
        if (bRecordUnresolved) UnresolvedGuids.Add(FNetworkGUID(Id));
        return false;
    }
    return true;
}

// FindRef returns null for an id that is not registered.
UObject* URepTestPackageMap::ResolveNetGUID(FNetworkGUID Guid) { return ObjectsById.FindRef(Guid.Value); }
