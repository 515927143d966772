/*
 * Copies property values from one object into another, possibly of an unrelated class. It writes
 * the old object and each of its subobjects to tagged bytes, then reads those bytes into the new
 * object and into the new subobject of the same name. Along the way it builds a map from old
 * objects to new ones: the object, its archetype, class, default object, matched and duplicated
 * subobjects, and null for unmatched old subobjects. A reference-rewriting archive then walks the
 * new object and its subobjects through that map. Optionally the new actor's root component is
 * kept, both objects are dumped to the log, and tools are told of the replacements.
 */
#include "Engine/Engine.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "Containers/Set.h"
#include "HAL/ConsoleManager.h"
#include "Logging/LogMacros.h"
#include "Serialization/ObjectArchives.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/ObjectDuplication.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Package.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectHash.h"

DEFINE_LOG_CATEGORY_STATIC(LogCopyProperties, Log, All);

namespace CopyPropertiesDetail {

using FReplacementMap = TMap<UObject*, UObject*>;

// Whether Outer is somewhere in Object's outer chain.
bool IsInside(const UObject* Object, const UObject* Outer) {
    // The walk starts at the outer, so an object is never inside itself.
    for (const UObject* Walk = Object->GetOuter(); Walk != nullptr; Walk = Walk->GetOuter()) {
        if (Walk == Outer) return true;
    }
    return false;
}

// ORed into the port flags of both the writer and the reader when bExtraPortFlag is set, so the
// write and the read see the same flags.
constexpr uint32 GExtraPortFlag = 0x8000000u;
// Classes whose objects are made per instance: edit-inline-new or instanced by default.
constexpr uint32 GPerInstanceClassFlags = 0x201000u;

// The first field named Name in Class, its own fields first, then its supers'; null for None.
UField* FindFieldByName(const UClass* Class, FName Name) {
    // FName None never matches, even if a field bears that name.
    if (Name.IsNone()) return nullptr;
    for (const UStruct* Struct = Class; Struct != nullptr; Struct = Struct->GetSuperStruct()) {
        // The class's own fields are searched first, so a field hides a super's field of the same
        // name.
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next) {
            if (Field->GetFName() == Name) return Field;
        }
    }
    return nullptr;
}

void CollectInstancedReferencesOfProperty(const UProperty* Property, const void* Value, TSet<UObject*>& Out);

// Every object reached through Struct's instanced object references at Container, through
// nested structs, static arrays and dynamic arrays.
void CollectInstancedReferences(const UStruct* Struct, const void* Container, TSet<UObject*>& Out) {
    for (FFieldWalk It(Struct, CASTCLASS_Property); It; ++It) {
        const UProperty* Property = static_cast<const UProperty*>(*It);
        // Every element of a static array is visited, not only the first.
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            CollectInstancedReferencesOfProperty(Property, Property->ValueAddressIn(Container, Index), Out);
        }
    }
}

void CollectInstancedReferencesOfProperty(const UProperty* Property, const void* Value, TSet<UObject*>& Out) {
    if (Property->IsA<UStructProperty>()) {
        if (const UScriptStruct* Inner = static_cast<const UStructProperty*>(Property)->Struct) {
            CollectInstancedReferences(Inner, Value, Out);
        }
    } else if (Property->IsA<UArrayProperty>()) {
        const UProperty* Inner = static_cast<const UArrayProperty*>(Property)->Inner;
        // An array whose inner property is missing contributes nothing.
        if (Inner == nullptr) return;
        FScriptArrayHelper Array(Inner, Value);
        for (int32 Index = 0; Index < Array.Num(); ++Index) CollectInstancedReferencesOfProperty(Inner, Array.GetRawPtr(Index), Out);
    } else if (Property->IsA<UObjectPropertyBase>() && Property->HasAnyPropertyFlags(CPF_InstancedReference)) {
        if (UObject* Object = static_cast<const UObjectPropertyBase*>(Property)->GetObjectValue(Value)) Out.Add(Object);
    }
}

// Walks an object's references and points those found in the replacement map at their targets;
// objects inside the searched object are walked too, each once.
class FReplaceObjectRefArchive : public FArchiveUObject {
public:
    // The whole walk happens in the constructor, so constructing a temporary is enough to rewrite
    // every reference.
    FReplaceObjectRefArchive(const FReplacementMap& InMap, UObject* InSearchObject, UPackage* InNewPackage, bool bInClearPrivate)
        : Map(InMap), SearchObject(InSearchObject), NewPackage(InNewPackage), bClearPrivate(bInClearPrivate) {
        bCollectingReferences = true;
        bModifiesReferences = true;
        Visit(SearchObject);
    }

    FArchive& SerializeObject(UObject*& Value) override {
        if (Value == nullptr) return *this;
        UObject* const Before = Value;
        // A mapped reference is replaced and counted; the map's target may be null, which clears
        // the reference.
        if (const UObject* const* Target = Map.Find(Before)) {
            Value = const_cast<UObject*>(*Target);
            ++NumReplaced;
        } else if (Before != SearchObject && !IsInside(Before, SearchObject)) {
            if (bClearPrivate && !Before->HasAnyFlags(RF_Public)) Value = nullptr;
        } else {
            // Objects inside the searched object, the object itself included, are walked in turn;
            // the visited set ends any cycle.
            Visit(Before);
        }
        // A reference may not lead into a third package through a private object.
        if (Value != nullptr) {
            UObject* const TargetPackage = Value->GetOutermostObject();
            const bool bBeforeIsThatPackage = Before->IsA<UPackage>() && Before == TargetPackage;
            // A private Before object pointing into a package other than the new one is dropped,
            // unless Before is that package itself.
            if (!bBeforeIsThatPackage && TargetPackage != NewPackage && !Before->HasAnyFlags(RF_Public)) Value = nullptr;
        }
        return *this;
    }
    FString GetArchiveName() const override { return FString(u"ReplaceObjectRef"); }

    int32 NumReplaced = 0;

private:
    void Visit(UObject* Object) {
        if (Object == nullptr || Visited.Contains(Object)) return;
        // With an empty map and no clearing nothing could change, so the walk stops.
        if (Map.IsEmpty() && !bClearPrivate) return;
        Visited.Add(Object);
        // A default object's values are its class's defaults, which its own serialisation covers.
        Object->SerializeScriptProperties(*this);
    }

    const FReplacementMap& Map;
    UObject* SearchObject;
    UPackage* NewPackage;
    bool bClearPrivate;
    TSet<UObject*> Visited;
};

struct FSubobjectRecord {
    UObject* Object = nullptr;
    TArray<uint8> Bytes;
};

void WriteProperties(UObject* Object, TArray<uint8>& Bytes, const UEngine::FCopyPropertiesParams& Params) {
    FObjectWriter Writer(Bytes);
    Writer.bSkipClassReference = true;
    Writer.bIgnoreArchetypeReferences = true;
    // When all values are copied, bNoDelta also writes values equal to their defaults, so the
    // reader overwrites them as well.
    Writer.bNoDelta = !Params.bCopyOnlyChangedValues;
    if (Params.bExtraPortFlag) Writer.PortFlags |= GExtraPortFlag;
    Object->SerializeScriptProperties(Writer);
}

// Tagged: each stored property lands on the property of the same name and type, if any.
void ReadProperties(UObject* Object, const TArray<uint8>& Bytes, const UEngine::FCopyPropertiesParams& Params) {
    // An empty byte array means nothing was written, so reading is skipped.
    if (Bytes.Num() == 0) return;
    FObjectReader Reader(Bytes);
    Reader.bSkipClassReference = true;
    Reader.bIgnoreArchetypeReferences = true;
    if (Params.bExtraPortFlag) Reader.PortFlags |= GExtraPortFlag;
    Object->SerializeScriptProperties(Reader);
}

// Instanced subobjects the new object shares with the old one (still outered to the old object)
// get copies of their own in the new object.
void DuplicateSharedInstancedSubobjects(UObject* OldObject, UObject* NewObject, FReplacementMap& Map,
                                        TArray<UObject*>& NewSubobjects) {
    // Both classes must carry instanced references, or there is nothing to share.
    if (!OldObject->GetClass()->HasAnyClassFlags(CLF_HasInstancedReference) ||
        !NewObject->GetClass()->HasAnyClassFlags(CLF_HasInstancedReference)) {
        return;
    }
    TSet<UObject*> OldInstanced, NewInstanced;
    CollectInstancedReferences(OldObject->GetClass(), OldObject, OldInstanced);
    CollectInstancedReferences(NewObject->GetClass(), NewObject, NewInstanced);
    for (UObject* Shared : NewInstanced) {
        // Only subobjects still outered to the old object, whose class carries a per-instance
        // flag, are candidates.
        if (Shared->GetOuter() != OldObject || !Shared->GetClass()->HasAnyClassFlags(GPerInstanceClassFlags)) continue;
        // A subobject the old object does not also hold is not shared, and one already mapped has
        // a target already.
        if (!OldInstanced.Contains(Shared) || Map.Contains(Shared)) continue;
        // The copy is outered to the new object. The map entry redirects the shared references
        // later, and appending to NewSubobjects makes the final pass walk the copy.
        UObject* Copy = StaticDuplicateObject(Shared, NewObject, nullptr, RF_AllFlags);
        Map.Add(Shared, Copy);
        NewSubobjects.Add(Copy);
    }
}

void DumpObject(const TCHAR* Heading, UObject* Object) {
    FW_LOG(LogCopyProperties, Log, u"%s (%s)", Heading, *Object->GetClassAndPathName());
    for (FFieldWalk It(Object->GetClass(), CASTCLASS_Property); It; ++It) {
        const UProperty* Property = static_cast<const UProperty*>(*It);
        FString Value;
        Property->ExportTextItem(Value, Property->ValueAddressIn(Object), nullptr, Object, PPF_None);
        FW_LOG(LogCopyProperties, Log, u"  %s=%s", *Property->GetFName().ToString(), *Value);
    }
}

} // namespace CopyPropertiesDetail

void UEngine::CopyPropertiesForUnrelatedObjects(UObject* OldObject, UObject* NewObject) {
    CopyPropertiesForUnrelatedObjects(OldObject, NewObject, FCopyPropertiesParams());
}

void UEngine::CopyPropertiesForUnrelatedObjects(UObject* OldObject, UObject* NewObject, const FCopyPropertiesParams& Params) {
    using namespace CopyPropertiesDetail;

    // The new actor's own root component survives the copy.
    UObjectPropertyBase* RootProperty = nullptr;
    UObject* KeptRoot = nullptr;
    // Only an actor can keep its root component.
    const bool bKeepRoot = Params.bKeepRootComponent && NewObject->IsA<AActor>();
    if (bKeepRoot) {
        UField* Field = FindFieldByName(NewObject->GetClass(), FName(u"RootComponent"));
        if (Field && Field->IsA<UObjectPropertyBase>()) {
            RootProperty = static_cast<UObjectPropertyBase*>(Field);
            UObject* Current = RootProperty->GetObjectValue(RootProperty->ValueAddressIn(NewObject));
            // A root property that holds a non-scene component is treated as no root, so null is
            // restored later.
            KeptRoot = Current && Current->IsA<USceneComponent>() ? Current : nullptr;
        }
    }

    TArray<uint8> SavedProperties;
    // The old object's values are captured before anything on the new object changes.
    WriteProperties(OldObject, SavedProperties, Params);

    TArray<UObject*> OldSubobjects;
    CollectObjectsWithOuter(OldObject, OldSubobjects, true);
    TArray<FSubobjectRecord> Records;
    Records.SetNum(OldSubobjects.Num());
    TMap<FName, int32> RecordsByName;
    for (int32 Index = 0; Index < OldSubobjects.Num(); ++Index) {
        Records[Index].Object = OldSubobjects[Index];
        RecordsByName.Add(OldSubobjects[Index]->GetFName(), Index);
        WriteProperties(OldSubobjects[Index], Records[Index].Bytes, Params);
    }

    FReplacementMap Map;
    // The object itself always maps first, so any reference to the old object, including a
    // self-reference, points at the new one.
    Map.Add(OldObject, NewObject);
    UObject* OldArchetype = OldObject->GetArchetype();
    UObject* NewArchetype = NewObject->GetArchetype();
    // An object that is its own archetype adds no entry, so the map never redirects it away from
    // itself.
    if (OldArchetype && OldArchetype != OldObject && !Map.Contains(OldArchetype)) Map.Add(OldArchetype, NewArchetype);
    UClass* OldClass = OldObject->GetClass();
    UClass* NewClass = NewObject->GetClass();
    if (Params.bReplaceClassReferences) Map.Add(OldClass, NewClass);
    UObject* OldDefault = OldClass->GetDefaultObject<UObject>();
    if (OldDefault && !Map.Contains(OldDefault)) Map.Add(OldDefault, NewClass->GetDefaultObject<UObject>());

    TArray<UObject*> NewSubobjects;
    // Gathered before the copied properties are read into the new object.
    CollectObjectsWithOuter(NewObject, NewSubobjects, true);

    ReadProperties(NewObject, SavedProperties, Params);

    // The count is fixed here, so copies appended by DuplicateSharedInstancedSubobjects are not
    // matched against the old records.
    const int32 NumGathered = NewSubobjects.Num();
    for (int32 Index = 0; Index < NumGathered; ++Index) {
        UObject* NewSubobject = NewSubobjects[Index];
        // Matching is by name only: an old subobject named "Mesh" feeds the new subobject named
        // "Mesh", whatever their classes.
        const int32* RecordIndex = RecordsByName.Find(NewSubobject->GetFName());
        if (RecordIndex == nullptr) continue;
        FSubobjectRecord& Record = Records[*RecordIndex];
        Map.Add(Record.Object, NewSubobject);
        if (Params.bReplaceDefaultSubobjectsAggressively) {
            UClass* ParentClass = OldClass->GetSuperClass();
            UObject* ParentDefault = ParentClass ? ParentClass->GetDefaultObject<UObject>() : nullptr;
            // In aggressive mode, the parent class default's subobject of the same name is also
            // redirected to the new subobject.
            if (UObject* ParentSubobject = ParentDefault ? ParentDefault->FindDefaultSubobjectByName(NewSubobject->GetFName()) : nullptr) {
                Map.Add(ParentSubobject, NewSubobject);
            }
        }
        ReadProperties(NewSubobject, Record.Bytes, Params);
        DuplicateSharedInstancedSubobjects(Record.Object, NewSubobject, Map, NewSubobjects);
    }
    // The new object's own shared instanced subobjects are handled after its subobjects' ones.
    DuplicateSharedInstancedSubobjects(OldObject, NewObject, Map, NewSubobjects);

    for (UObject* OldSubobject : OldSubobjects) {
        // An old subobject with no counterpart maps to null, so the pass below clears references
        // to it.
        if (!Map.Contains(OldSubobject)) Map.Add(OldSubobject, nullptr);
    }

    // The new object's outermost object is taken as the package that references may point into.
    UPackage* NewPackage = static_cast<UPackage*>(NewObject->GetOutermostObject());
    FReplaceObjectRefArchive(Map, NewObject, NewPackage, false);
    // Num() is read on each pass, so copies added above are walked as well.
    for (int32 Index = 0; Index < NewSubobjects.Num(); ++Index) {
        FReplaceObjectRefArchive(Map, NewSubobjects[Index], NewPackage, false);
    }

    if (bKeepRoot) {
        // Restored after the rewriting pass, which may have pointed RootComponent at a mapped or
        // null object.
        if (RootProperty) *RootProperty->ValueAddressIn<UObject*>(NewObject) = KeptRoot;
        AActor* NewActor = static_cast<AActor*>(NewObject);
        // The component arrays are rebuilt after the properties and root change.
        NewActor->RebuildOwnedComponentArrays();
        NewActor->RebuildReplicatedComponents();
    }

    if (IConsoleVariable* Dump = FConsoleManager::Get().FindConsoleVariable(u"DumpCopyPropertiesForUnrelatedObjects");
        Dump && Dump->GetInt() != 0) {
        DumpObject(u"CopyPropertiesForUnrelatedObjects: Old", OldObject);
        DumpObject(u"CopyPropertiesForUnrelatedObjects: New", NewObject);
    }

    // Tools receive the full map, including the null entries for unmatched old subobjects.
    if (UEngine* Engine = GEngine) Engine->NotifyToolsOfObjectReplacement(Map);
}
