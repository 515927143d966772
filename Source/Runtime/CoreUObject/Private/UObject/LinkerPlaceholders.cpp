/*
 * Placeholder classes, functions and export objects stand in for objects that are not there yet,
 * and record every place that refers to them so the real object can be written in later.
 * Properties typed by a placeholder are kept for ReplaceTypeReference, and raw pointer slots and
 * child structs are kept for direct rewrite. Property values are recorded through the object being
 * serialized and found again by walking its layout with VisitValuesOf. ResolvePlaceholder writes
 * the replacement into all of these, clears the records and marks the placeholder resolved.
 */
#include "UObject/LinkerPlaceholders.h"

#include "Misc/AssertionMacros.h"
#include "UObject/ArrayProperty.h"
#include "UObject/DelegateProperty.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/StructProperty.h"

namespace LinkerPlaceholdersDetail {

// Packs the object index into the high 32 bits and the serial number into the low 32. Index 5 with
// serial 2 gives 0x0000000500000002, so a reused index with a new serial makes a new key.
uint64 WeakKey(const FWeakObjectPtr& Pointer) {
    return (uint64(uint32(Pointer.GetObjectIndex())) << 32) | uint32(Pointer.GetSerialNumber());
}

// Visits every place inside Data (laid out as Struct) where a value of Target lives: each
// static-array index, every element of arrays, and inside nested structs. Maps are not walked:
// their values move whenever the map grows, so nothing records them.
template <typename FVisit>
void VisitValuesOf(const UStruct* Struct, uint8* Data, const UProperty* Target, FVisit&& Visit, int32 Depth = 0) {
    // Struct layouts nest finitely; the bound only guards against a damaged description.
    if (Struct == nullptr || Data == nullptr || Depth > 64) return;
    // Super structs and deprecated properties are included in the walk, so inherited fields are
    // visited too.
    for (FFieldWalk Walk(Struct, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); Walk;
         ++Walk) {
        const UProperty* Property = static_cast<const UProperty*>(*Walk);
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            uint8* Value = const_cast<UProperty*>(Property)->ValueAddressIn<uint8>(Data, Index);
            if (Property == Target) {
                Visit(Value);
            } else if (HasAnyCastFlags(Property, CASTCLASS_StructProperty)) {
                VisitValuesOf(static_cast<const UStructProperty*>(Property)->Struct, Value, Target, Visit, Depth + 1);
            } else if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) {
                const UProperty* Inner = static_cast<const UArrayProperty*>(Property)->Inner;
                if (Inner == nullptr) continue;
                FScriptArrayHelper Helper(Inner, Value);
                for (int32 Element = 0; Element < Helper.Num(); ++Element) {
                    uint8* ElementData = Helper.GetRawPtr(Element);
                    // Only direct elements and struct elements are examined; an array nested
                    // inside an array is not descended into.
                    if (Inner == Target) {
                        Visit(ElementData);
                    } else if (HasAnyCastFlags(Inner, CASTCLASS_StructProperty)) {
                        VisitValuesOf(static_cast<const UStructProperty*>(Inner)->Struct, ElementData, Target, Visit,
                                      Depth + 1);
                    }
                }
            }
        }
    }
}

// The struct a property belongs to: its first outer that is not a property.
const UStruct* OwningStructOf(const UProperty* Property) {
    const UObject* Outer = Property->GetOuter();
    while (Outer != nullptr && HasAnyCastFlags(Outer, CASTCLASS_Property)) Outer = Outer->GetOuter();
    // Null when the outer chain ends in something other than a struct.
    return HasAnyCastFlags(Outer, CASTCLASS_Struct) ? static_cast<const UStruct*>(Outer) : nullptr;
}

// Whether Struct (a class) is Owner or derives from it; for a script struct owner, whether the
// object's class holds that struct anywhere is left to the value walk.
bool ClassHoldsProperty(const UClass* Class, const UStruct* Owner) {
    for (const UStruct* S = Class; S != nullptr; S = S->GetSuperStruct()) {
        if (S == Owner) return true;
    }
    return HasAnyCastFlags(Owner, CASTCLASS_ScriptStruct);
}

UObject* FollowRedirector(UObject* Replacement) {
    // Non-redirectors, null included, are returned unchanged. A redirector that has not finished
    // loading is first preloaded through its linker so its destination is read; that destination,
    // possibly null, is returned.
    if (Replacement == nullptr || !Replacement->IsA(UObjectRedirector::StaticClass())) return Replacement;
    if (GetLinkerOfObject(Replacement) && !Replacement->HasAnyFlags(RF_LoadCompleted)) {
        Replacement->SetFlags(RF_NeedLoad);
        GetLinkerOfObject(Replacement)->Preload(Replacement);
    }
    return static_cast<UObjectRedirector*>(Replacement)->DestinationObject;
}

} // namespace LinkerPlaceholdersDetail

// ---- FLinkerPlaceholderBase ----

bool FLinkerPlaceholderBase::HasTrackedReferences() const { return ReferencingObjects.Num() > 0; }

// Each placeholder type provides this; reaching the base version stops the program with a fatal
// error.
UObject* FLinkerPlaceholderBase::GetPlaceholderAsUObject() {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)",
                       u"FLinkerPlaceholderBase::GetPlaceholderAsUObject");
    return nullptr;
}

bool FLinkerPlaceholderBase::TrackPropertyValue(const UProperty* Property, void* ValueAddress) {
    (void)ValueAddress; // the value is found again by walking the object at resolution
    // Returns false unless the property's owning struct is found and some object being serialized
    // can hold it.
    if (Property == nullptr) return false;
    const UStruct* Owner = LinkerPlaceholdersDetail::OwningStructOf(Property);
    if (Owner == nullptr) return false;
    const TArray<UObject*>& Serializing = FLinkerLoadThreadContext::Get().ObjectsBeingSerialized;
    // Searches from the most recently started serialization outwards, so the innermost object able
    // to hold the property is the one recorded.
    for (int32 i = Serializing.Num() - 1; i >= 0; --i) {
        UObject* Object = Serializing[i];
        if (Object == nullptr || !LinkerPlaceholdersDetail::ClassHoldsProperty(Object->GetClass(), Owner)) continue;
        const FWeakObjectPtr Weak(Object);
        // Several properties of one object collect under one entry, keyed by its weak pointer.
        FReferencingObject& Entry = ReferencingObjects.FindOrAdd(LinkerPlaceholdersDetail::WeakKey(Weak));
        Entry.Object = Weak;
        Entry.Properties.Add(Property);
        return true;
    }
    return false;
}

int32 FLinkerPlaceholderBase::ReplacePropertyValues(UObject* Replacement) {
    UObject* const Placeholder = GetPlaceholderAsUObject();
    int32 Replaced = 0;
    for (auto& Pair : ReferencingObjects) {
        // Objects pending kill are still rewritten; only destroyed ones are skipped.
        UObject* Object = Pair.Value.Object.Get(/*bEvenIfPendingKill=*/true);
        if (Object == nullptr) continue; // destroyed since: nothing to rewrite
        for (const UProperty* Property : Pair.Value.Properties) {
            // Only slots still holding the placeholder are overwritten and counted, so values
            // changed since recording are left alone.
            LinkerPlaceholdersDetail::VisitValuesOf(Object->GetClass(), reinterpret_cast<uint8*>(Object), Property,
                                                    [&](uint8* Value) {
                                                        UObject*& Slot = *reinterpret_cast<UObject**>(Value);
                                                        if (Slot == Placeholder) {
                                                            Slot = Replacement;
                                                            ++Replaced;
                                                        }
                                                    });
        }
    }
    return Replaced;
}

// ---- Class and function placeholders ----

bool FLinkerPlaceholderTypeBase::HasTrackedReferences() const {
    return FLinkerPlaceholderBase::HasTrackedReferences() || ReferencingProperties.Num() > 0 || PointerSlots.Num() > 0 ||
           ChildStructs.Num() > 0;
}

int32 FLinkerPlaceholderTypeBase::ResolvePlaceholder(UObject* Replacement) {
    UObject* const Placeholder = GetPlaceholderAsUObject();
    // A redirector replacement is followed first, so every record receives the final object.
    Replacement = LinkerPlaceholdersDetail::FollowRedirector(Replacement);
    int32 Count = 0;
    for (UProperty* Property : ReferencingProperties) {
        // The count rises only for properties whose type actually was this placeholder.
        if (ReplaceTypeReference(Property, Replacement)) ++Count;
    }
    ReferencingProperties.Empty();
    for (UObject** Slot : PointerSlots) {
        if (*Slot == Placeholder) {
            *Slot = Replacement;
            ++Count;
        }
    }
    PointerSlots.Empty();
    for (UStruct* Child : ChildStructs) {
        // Each child struct gets the replacement as its super when that is a struct, and null
        // otherwise; each one is counted.
        Child->SetSuperStruct(HasAnyCastFlags(Replacement, CASTCLASS_Struct) ? static_cast<UStruct*>(Replacement) : nullptr);
        ++Count;
    }
    ChildStructs.Empty();
    Count += ReplacePropertyValues(Replacement);
    // All records are cleared once written, so a second call finds nothing and returns 0.
    ReferencingObjects.Empty();
    bResolved = true;
    return Count;
}

bool ULinkerPlaceholderClass::ReplaceTypeReference(UProperty* Property, UObject* Replacement) {
    // A replacement that is not a class is written as null.
    UClass* const NewClass = HasAnyCastFlags(Replacement, CASTCLASS_Class) ? static_cast<UClass*>(Replacement) : nullptr;
    // Checks run in order and stop at the first field holding this placeholder. A class property
    // whose MetaClass differs still reaches the PropertyClass check if it is also flagged as an
    // object property.
    if (HasAnyCastFlags(Property, CASTCLASS_ClassProperty)) {
        UClassProperty* ClassProperty = static_cast<UClassProperty*>(Property);
        if (ClassProperty->MetaClass == this) {
            ClassProperty->MetaClass = NewClass;
            return true;
        }
    }
    if (HasAnyCastFlags(Property, CASTCLASS_ObjectProperty)) {
        UObjectPropertyBase* ObjectProperty = static_cast<UObjectPropertyBase*>(Property);
        if (ObjectProperty->PropertyClass == this) {
            ObjectProperty->PropertyClass = NewClass;
            return true;
        }
    }
    if (HasAnyCastFlags(Property, CASTCLASS_InterfaceProperty)) {
        UInterfaceProperty* InterfaceProperty = static_cast<UInterfaceProperty*>(Property);
        if (InterfaceProperty->InterfaceClass == this) {
            InterfaceProperty->InterfaceClass = NewClass;
            return true;
        }
    }
    return false;
}

void ULinkerPlaceholderClass::Bind() {
    // Missing constructors default to UObject's, and a zero size becomes UObject's size and
    // alignment, before UClass::Bind runs.
    if (ClassConstructorFn == nullptr) ClassConstructorFn = &UObject::InternalConstructor;
    if (VTableHelperCtorFn == nullptr) VTableHelperCtorFn = &UObject::VTableHelperConstructor;
    if (StructSize == 0) {
        StructSize = int32(sizeof(UObject));
        StructAlignment = int32(alignof(UObject));
    }
    UClass::Bind();
}

void ULinkerPlaceholderClass::BeginDestroy() {
    // An unresolved placeholder resolves to UObject's class before destruction, so no tracked
    // property, slot or value is left pointing at it.
    if (!bResolved) ResolvePlaceholder(UObject::StaticClass());
    UClass::BeginDestroy();
}

void ULinkerPlaceholderClass::CollectPlaceholderReferences(UObject* Object, FReferenceCollector& Collector) {
    // The usual class reference collector runs first when one is set.
    if (GClassObjectReferenceCollector) GClassObjectReferenceCollector(Object, Collector);
    ULinkerPlaceholderClass* This = static_cast<ULinkerPlaceholderClass*>(Object);
    // The set owns its entries: the collector reports them without clearing any.
    Collector.SetMayClearReferences(false);
    for (UStruct* Child : This->ChildStructs) {
        // Each child is passed through a local copy, so the collector never writes into the set
        // itself.
        UStruct* Reported = Child;
        Collector.AddReferencedObject(Reported, This);
    }
    // Clearing is allowed again for whatever the collector visits next.
    Collector.SetMayClearReferences(true);
}

bool ULinkerPlaceholderFunction::ReplaceTypeReference(UProperty* Property, UObject* Replacement) {
    // A non-function replacement is written as null; single-cast signatures are checked before
    // multicast ones.
    UFunction* const NewFunction =
        HasAnyCastFlags(Replacement, CASTCLASS_Function) ? static_cast<UFunction*>(Replacement) : nullptr;
    if (HasAnyCastFlags(Property, CASTCLASS_DelegateProperty)) {
        UDelegateProperty* Delegate = static_cast<UDelegateProperty*>(Property);
        if (Delegate->SignatureFunction == this) {
            Delegate->SignatureFunction = NewFunction;
            return true;
        }
    }
    if (HasAnyCastFlags(Property, CASTCLASS_MulticastDelegateProperty)) {
        UMulticastDelegateProperty* Delegate = static_cast<UMulticastDelegateProperty*>(Property);
        if (Delegate->SignatureFunction == this) {
            Delegate->SignatureFunction = NewFunction;
            return true;
        }
    }
    return false;
}

// ---- Export placeholders ----

int32 ULinkerPlaceholderExportObject::ResolvePlaceholder(UObject* Replacement) {
    // Only recorded property values are rewritten, and the replacement is used as given, without
    // following redirectors.
    const int32 Count = ReplacePropertyValues(Replacement);
    ReferencingObjects.Empty();
    bResolved = true;
    return Count;
}

FLinkerPlaceholderBase* AsLinkerPlaceholder(UObject* Object) {
    if (Object == nullptr) return nullptr;
    // Checked in order against the three placeholder classes; anything else is not a placeholder.
    if (Object->IsA(ULinkerPlaceholderClass::StaticClass())) return static_cast<ULinkerPlaceholderClass*>(Object);
    if (Object->IsA(ULinkerPlaceholderFunction::StaticClass())) return static_cast<ULinkerPlaceholderFunction*>(Object);
    if (Object->IsA(ULinkerPlaceholderExportObject::StaticClass())) {
        return static_cast<ULinkerPlaceholderExportObject*>(Object);
    }
    return nullptr;
}

IMPLEMENT_OBJECT_CLASS(ULinkerPlaceholderClass, u"/Script/CoreUObject", CLF_Intrinsic) {
    // Registers the collector so that garbage collection keeps seeing this class's child structs.
    Builder.GetClass()->ReferenceCollectorFn = &ULinkerPlaceholderClass::CollectPlaceholderReferences;
}
IMPLEMENT_OBJECT_CLASS(ULinkerPlaceholderFunction, u"/Script/CoreUObject", CLF_Intrinsic) {}
IMPLEMENT_OBJECT_CLASS(ULinkerPlaceholderExportObject, u"/Script/CoreUObject", CLF_Intrinsic) {}

void TrackPlaceholderType(UProperty* Property, UObject* TypeObject) {
    // Only class and function placeholders keep the property; any other type object is ignored.
    if (TypeObject == nullptr || Property == nullptr) return;
    if (TypeObject->IsA(ULinkerPlaceholderClass::StaticClass())) {
        static_cast<ULinkerPlaceholderClass*>(TypeObject)->AddReferencingProperty(Property);
    } else if (TypeObject->IsA(ULinkerPlaceholderFunction::StaticClass())) {
        static_cast<ULinkerPlaceholderFunction*>(TypeObject)->AddReferencingProperty(Property);
    }
}

bool TrackPlaceholderValue(const UProperty* Property, void* ValueAddress, UObject* Value) {
    // Returns true for any placeholder value, whether or not an object being serialized was found
    // to record it.
    FLinkerPlaceholderBase* Placeholder = AsLinkerPlaceholder(Value);
    if (Placeholder == nullptr) return false;
    Placeholder->TrackPropertyValue(Property, ValueAddress);
    return true;
}
