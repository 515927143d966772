// The base serialization of every object (identity references, reflected properties, the
// persistent id, memory counting), reference collection from reflected properties, and the
// per-play-session id tables.
#include "UObject/ObjectSerialization.h"

#include "Misc/Crc.h"
#include "Misc/StringAssetReference.h"
#include "UObject/Class.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PropertyTag.h"
#include "UObject/UniqueObjectIdTable.h"

int32 GPlayInstanceNumber = -1;

namespace ObjectSerializationDetail {

// Package flag: the package is a play-session copy, whose objects keep no persistent ids.
constexpr uint32 PackageFlag_NoPersistentIds = 0x20;

struct FGuidKey {
    FGuid Id;
    bool operator==(const FGuidKey& Other) const { return Id == Other.Id; }
};
uint32 GetTypeHash(const FGuidKey& Key) {
    const uint32 Words[4] = {Key.Id.A, Key.Id.B, Key.Id.C, Key.Id.D};
    return FCrc::MemoryCrc32(Words, int32(sizeof(Words)));
}

constexpr int32 NumPlayInstanceTables = 10;
TMap<FGuidKey, FGuid>& PlayInstanceTable() {
    static TMap<FGuidKey, FGuid> Tables[NumPlayInstanceTables];
    // Outside play sessions the number is -1; every session number maps to a table.
    const int32 Number = GPlayInstanceNumber < 0 ? 0 : GPlayInstanceNumber % NumPlayInstanceTables;
    return Tables[Number];
}

// The 32-bit has-id value and the id, each word swapped on its own when the archive swaps.
void SerializeIdWords(FArchive& Ar, FGuid& Id) { Ar << Id.A << Id.B << Id.C << Id.D; }

} // namespace ObjectSerializationDetail

// ---- UObject ----

void UObject::SerializeToArchive(FArchive& Ar) {
    UClass* Class = GetClass();
    if (Class != nullptr && Class->HasAnyFlags(RF_NeedLoad)) {
        // A class still waiting for its body: read it (and its defaults) before this object's
        // properties are laid over it.
        Ar.Preload(Class);
        if (!HasAnyFlags(RF_ClassDefaultObject) && Class->ClassDefaultObject != nullptr && Class->StructSize > 0) {
            Ar.Preload(Class->ClassDefaultObject);
        }
    }

    if (!Ar.IsLoading() && !Ar.IsSaving() && !Ar.IsObjectReferenceCollector()) {
        // Archives that inspect objects in memory see the identity references as well.
        FName Name = GetFName();
        Ar << Name;
        if (!Ar.bSkipOuterReference) {
            UObject* Outer = GetOuter();
            Ar << Outer;
        }
        if (!Ar.bSkipClassReference) {
            UObject* ClassObject = Class;
            Ar << ClassObject;
        }
        if (FLinkerLoad* Linker = GetLinkerOfObject(this)) Linker->SerializeReferences(Ar);
    }

    if (Class != UClass::StaticClass()) SerializeScriptProperties(Ar);
    SerializeObjectGuid(this, Ar);

    // Something new may now answer asset paths that failed before.
    if (Ar.IsLoading()) FAssetPtr::InvalidateTag();

    if (Class != nullptr && Ar.IsCountingMemory()) {
        const SIZE_T Alignment = SIZE_T(Class->StructAlignment > 0 ? Class->StructAlignment : 1);
        const SIZE_T Size = (SIZE_T(Class->StructSize) + Alignment - 1) / Alignment * Alignment;
        Ar.CountBytes(Size, Size);
    }
}

void UObject::SerializeScriptProperties(FArchive& Ar) {
    UClass* Class = GetClass();
    if (Class == nullptr) return;
    FObjectThreadContext& Context = FObjectThreadContext::Get();
    UObject* const PreviousSerialized = Context.SerializedObject;
    // Overread and load messages name the object being read.
    Context.SerializedObject = this;
    Ar.MarkObjectDataStart(this);
    const bool bIsDefaultObject = HasAnyFlags(RF_ClassDefaultObject);
    if (bIsDefaultObject) ++Ar.SerializingDefaults;

    // A default object's values start from its super class's default object; any other object's
    // from its archetype.
    // The super class's default object is taken as it stands: reading a default object never
    // creates another one.
    UClass* SuperClass = Class->GetSuperClass();
    UObject* Archetype = bIsDefaultObject ? (SuperClass ? SuperClass->ClassDefaultObject : nullptr) : GetArchetype();
    if (Archetype == this) Archetype = nullptr;
    const UStruct* DefaultsStruct = bIsDefaultObject ? Class->GetSuperStruct() : (Archetype ? Archetype->GetClass() : nullptr);
    if (Archetype == nullptr) DefaultsStruct = nullptr;
    uint8* Data = reinterpret_cast<uint8*>(this);
    const uint8* Defaults = reinterpret_cast<const uint8*>(Archetype);
    const bool bTagged = (Ar.IsLoading() || Ar.IsSaving()) && !Ar.IsTransacting() && !Ar.WantsUntaggedProperties();
    if (bTagged) {
        Class->SerializeTagged(Ar, Data, DefaultsStruct, Defaults);
    } else if (Ar.GetPortFlags() != 0 && Archetype != nullptr) {
        Class->SerializeUntaggedDelta(Ar, Data, Defaults, DefaultsStruct);
    } else {
        Class->SerializeUntagged(Ar, Data);
    }

    if (bIsDefaultObject) --Ar.SerializingDefaults;
    Ar.MarkObjectDataEnd(this);
    Context.SerializedObject = PreviousSerialized;
}

void UObject::SerializeObjectGuid(UObject* Object, FArchive& Ar) {
    using namespace ObjectSerializationDetail;
    FUniqueObjectIdTable& Ids = FUniqueObjectIdTable::Get();
    if (Ar.IsSaving() || Ar.IsCountingMemory()) {
        FGuid Id = Ids.GetObjectId(Object);
        bool bHasId = Id.IsValid();
        Ar << bHasId;
        if (!bHasId) return;
        if (Ar.GetPortFlags() & PPF_DuplicatingForPlay) {
            // A play-session copy gets an id of its own, the same one for every copy of this
            // object in the session.
            FGuid& Mapped = PlayInstanceTable().FindOrAdd(FGuidKey{Id});
            if (!Mapped.IsValid()) Mapped = FGuid::NewGuid();
            Id = Mapped;
        }
        SerializeIdWords(Ar, Id);
    } else if (Ar.IsLoading()) {
        bool bHasId = false;
        Ar << bHasId;
        if (!bHasId) return;
        FGuid Id;
        SerializeIdWords(Ar, Id);
        if (Ar.IsError()) return;
        UObject* Outermost = Object->GetOutermostObject();
        if (IsPackageObject(Outermost) &&
            static_cast<UPackage*>(Outermost)->HasAnyPackageFlags(PackageFlag_NoPersistentIds)) {
            return;
        }
        const uint32 PortFlags = Ar.GetPortFlags();
        // A duplicate must not take its source's id; a play-session copy already has its own.
        if ((PortFlags & PPF_Duplicating) && !(PortFlags & PPF_DuplicatingForPlay)) return;
        UObject* Owner = Ids.FindObjectById(Id);
        if (Owner == Object) return;
        if (Owner != nullptr) Id = FGuid::NewGuid();
        Ids.SetObjectId(Object, Id);
        // Lazy pointers that missed this id try their lookup again.
        FLazyObjectPtr::InvalidateTag();
    }
}

// ---- Play-session id tables ----

FGuid RemapObjectGuidForPlayInstance(const FGuid& Id) {
    const FGuid* Mapped = ObjectSerializationDetail::PlayInstanceTable().Find(ObjectSerializationDetail::FGuidKey{Id});
    return Mapped ? *Mapped : Id;
}

void ResetPlayInstanceGuidTable() {
    TMap<ObjectSerializationDetail::FGuidKey, FGuid>& Table = ObjectSerializationDetail::PlayInstanceTable();
    Table.Empty(Table.Num());
}

// ---- Reference collection ----

FCollectorArchive::FCollectorArchive(FReferenceCollector& InCollector, const UObject* InReferencingObject)
    : Collector(InCollector), ReferencingObject(InReferencingObject) {
    bCollectingReferences = true;
    bPersistent = InCollector.SkipsTransientObjects();
    bIgnoreArchetypeReferences = InCollector.SkipsArchetypeReferences();
    SetSerializedProperty(InCollector.GetReportingProperty());
}

FArchive& FCollectorArchive::SerializeObject(UObject*& Value) {
    const UProperty* Property = GetSerializedProperty();
    const UProperty* Previous = Collector.GetReportingProperty();
    Collector.SetReportingProperty(Property);
    // Reported through a copy: this archive only looks.
    UObject* Copy = Value;
    Collector.ReportReference(Copy, ReferencingObject, Property);
    Collector.SetReportingProperty(Previous);
    return *this;
}

FArchive& FCollectorArchive::SerializeAssetPtr(FAssetPtr& Value) {
    UObject* Object = Value.Get();
    if (Object != nullptr) SerializeObject(Object);
    return *this;
}

FString FCollectorArchive::GetArchiveName() const { return FString(u"FCollectorArchive"); }

void CollectObjectReferences(FReferenceCollector& Collector, UObject* Object) {
    if (Object == nullptr) return;
    UClass* Class = Object->GetClass();
    if (Class == nullptr) return;
    // A class's fields are reported by the class objects' own reference function.
    if (!HasAnyCastFlags(Object, CASTCLASS_Class)) {
        FCollectorArchive Archive(Collector, Object);
        Object->SerializeScriptProperties(Archive);
    }
    if (Class->ReferenceCollectorFn != nullptr) Class->ReferenceCollectorFn(Object, Collector);
}

FReferenceFinder::FReferenceFinder(TArray<UObject*>& InResult, UObject* InLimitOuter, bool bInRequireDirectOuter,
                                   bool bInSkipArchetypes, bool bInRecursive, bool bInSkipTransients)
    : Result(InResult), LimitOuter(InLimitOuter), bRequireDirectOuter(bInRequireDirectOuter),
      bSkipArchetypes(bInSkipArchetypes), bRecursive(bInRecursive && InLimitOuter != nullptr),
      bSkipTransients(bInSkipTransients) {
    if (LimitOuter != nullptr) {
        UObject* Outermost = LimitOuter->GetOutermostObject();
        if (IsPackageObject(Outermost)) {
            if (FLinkerLoad* Linker = GetPackageLinkerField(static_cast<UPackage*>(Outermost))) {
                ReportingProperty = Linker->GetSerializedProperty();
            }
        }
    }
}

void FReferenceFinder::FindReferences(UObject* Object) { CollectObjectReferences(*this, Object); }

void FReferenceFinder::ReportReference(UObject*& Slot, const UObject*, const UProperty*) {
    UObject* Object = Slot;
    if (Object == nullptr) return;
    if (LimitOuter != nullptr && Object->GetOuter() != LimitOuter) {
        bool bInside = false;
        for (const UObject* Each = Object->GetOuter(); Each != nullptr && !bInside; Each = Each->GetOuter()) {
            bInside = Each == LimitOuter;
        }
        if (!bInside || bRequireDirectOuter) return;
    }
    Result.AddUnique(Object);
    if (bRecursive) {
        bool bAlreadyProcessed = false;
        Processed.Add(Object, &bAlreadyProcessed);
        if (!bAlreadyProcessed) CollectObjectReferences(*this, Object);
    }
}
