/*
 * Builds the reflection layout of structs, functions and classes. Link is the central step: it
 * either lays out a struct's own properties after its property super's part or only refreshes each
 * property's layout. It then threads the properties into four singly linked chains, covering all
 * properties, references, destruction and config post-construction. UScriptStruct derives struct
 * flags and applies native struct operations, UFunction adds the parameter block, and UClass adds
 * its net fields and a flat replicated element list extended from its super's. FFieldWalk
 * enumerates fields across a struct, optionally its interfaces and its supers, and the owner
 * helpers climb the outer chain.
 */
#include "UObject/Class.h"

#include "Math/MathUtility.h"
#include "Misc/CString.h"
#include "Serialization/Archive.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Property.h"
#include "UObject/StructProperty.h"

namespace ClassRecords {

FORCEINLINE bool IsPropertyField(const UField* Field) { return HasAnyCastFlags(Field, CASTCLASS_Property); }

// The object flags that keep a field (or default object) from being tagged along with its owner.
constexpr EObjectFlags TagStopMask = EObjectFlags(0x00800884);

// Case-insensitive name order over the plain texts: characters compared lower-cased, a prefix
// before the longer name.
int32 CompareNamesIgnoringCase(FName A, FName B) {
    return FCString::Stricmp(*A.ToString(), *B.ToString());
}

} // namespace ClassRecords

// ---- UField ----

void UField::AddCppProperty(UProperty*) { LowLevelFatalError(__FILE__, __LINE__, u"UField::AddCppProperty"); }

void UField::Bind() {}

// ---- Field walk ----

FFieldWalk::FFieldWalk(const UStruct* InStruct, uint64 InCastFlag, uint32 InOptions)
    : Struct(InStruct), ChainStruct(InStruct), Field(InStruct ? InStruct->Children : nullptr), InterfaceIndex(-1),
      CastFlag(InCastFlag), Options(InOptions) {
    // Settles on the first matching field at once; Field is null when no allowed chain holds one.
    SettleOnWantedField();
}

// When a chain runs out and IncludeInterfaces is set on a class, the walk goes through each
// interface class's children in order, and only then to the super's children if IncludeSupers is
// set. Without IncludeSupers it stops with both Field and Struct null. Each new super restarts the
// interface index at -1.
void FFieldWalk::SettleOnWantedField() {
    for (;;) {
        for (; Field != nullptr; Field = Field->Next) {
            if (!HasAnyCastFlags(Field, CastFlag)) continue;
            if (!(Options & IncludeDeprecated) && ClassRecords::IsPropertyField(Field) &&
                static_cast<const UProperty*>(Field)->HasAnyPropertyFlags(CPF_Deprecated)) {
                continue;
            }
            return;
        }
        // Struct is null once the walk is over, so later calls return at once with Field still
        // null.
        if (Struct == nullptr) return;
        // End of a chain: the next interface of Struct, then Struct's super.
        const bool bIsClass = HasAnyCastFlags(Struct, CASTCLASS_Class);
        if ((Options & IncludeInterfaces) && bIsClass) {
            const TArray<FInterfaceEntry>& Interfaces = static_cast<const UClass*>(Struct)->Interfaces;
            if (InterfaceIndex + 1 < Interfaces.Num()) {
                ++InterfaceIndex;
                ChainStruct = Interfaces[InterfaceIndex].Class;
                // An interface entry without a class gives an empty chain, which the loop passes
                // over.
                Field = ChainStruct ? ChainStruct->Children : nullptr;
                continue;
            }
        }
        if (!(Options & IncludeSupers)) {
            Struct = nullptr;
            return;
        }
        Struct = Struct->GetSuperStruct();
        ChainStruct = Struct;
        InterfaceIndex = -1;
        Field = Struct ? Struct->Children : nullptr;
    }
}

// ---- UStruct ----

void UStruct::AddCppProperty(UProperty* Property) {
    // Prepends, so properties added in declaration order end up reversed in Children.
    Property->Next = Children;
    Children = Property;
}

// A child that already carries any flag in TagStopMask is neither tagged nor descended into.
void UStruct::TagSubobjects(EObjectFlags NewFlags) {
    UObject::TagSubobjects(NewFlags);
    for (UField* Field = Children; Field != nullptr; Field = Field->Next) {
        if (!Field->HasAnyFlags(ClassRecords::TagStopMask)) {
            Field->SetFlags(NewFlags);
            Field->TagSubobjects(NewFlags);
        }
    }
}

bool UStruct::DerivesFrom(const UStruct* Other) const {
    // Follows SuperStruct directly. A struct derives from itself, and a null Other is never
    // matched.
    for (const UStruct* Struct = this; Struct != nullptr; Struct = Struct->SuperStruct) {
        if (Struct == Other) return true;
    }
    return false;
}

UProperty* UStruct::FindPropertyNamed(FName Name) const {
    // None never names a property.
    if (Name.IsNone()) return nullptr;
    // Own properties come before the supers', so a name declared again in a child finds the
    // child's property; deprecated properties are included.
    for (FFieldWalk It(this, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
        if (It->GetFName() == Name) return static_cast<UProperty*>(*It);
    }
    return nullptr;
}

// One path serves both directions: the current super is written on save, and the value read is
// stored back only on load.
void UStruct::SerializeSuperReference(FArchive& Ar) {
    UObject* Super = SuperStruct;
    Ar.SerializeObject(Super);
    if (Ar.IsLoading()) SuperStruct = static_cast<UStruct*>(Super);
}

void UStruct::LinkProperties(bool bRelinkExistingProperties) {
    FArchive Ar;
    Link(Ar, bRelinkExistingProperties);
}

namespace ClassRecords {

// Offsets, size and alignment of the struct's own properties after its super's part. A
// property's layout step may rename it or change its transient flag (a stand-in replaced by
// the real type); the pass then starts over, since earlier offsets may rest on stale layouts.
void LayOutOwnProperties(UStruct* Struct, UStruct* Super, FArchive& Ar) {
    bool bRestart;
    do {
        bRestart = false;
        // Every pass restarts from the super's size and alignment, so a restarted pass does not
        // count anything twice.
        Struct->StructSize = Super ? Super->StructSize : 0;
        Struct->StructAlignment = Super ? Super->StructAlignment : 1;
        // Only properties owned by this struct are laid out; the loop stops at the first child
        // whose outer is another object.
        for (UField* Field = Struct->Children; Field != nullptr && Field->GetOuter() == Struct; Field = Field->Next) {
            if (!IsPropertyField(Field)) continue;
            UProperty* Property = static_cast<UProperty*>(Field);
            const bool bWasTransient = Property->HasAnyFlags(RF_Transient);
            const FName OldName = Property->GetFName();
            Property->LinkValueLayout(Ar);
            Struct->StructSize = Property->PlaceInOwner();
            if (Property->HasAnyFlags(RF_Transient) != bWasTransient || Property->GetFName() != OldName) {
                bRestart = true;
                break;
            }
            // For a bitfield the value alignment is its unit size, so a 4-byte bool unit raises
            // the struct's alignment to at least 4.
            Struct->StructAlignment = FMath::Max(Struct->StructAlignment, Property->GetValueAlignment());
        }
    } while (bRestart);
}

UProperty* FirstPropertyIn(const UStruct* Struct) {
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next) {
        if (IsPropertyField(Field)) return static_cast<UProperty*>(Field);
    }
    return nullptr;
}

// The four chains in one walk: own properties, then the property super's, down to the root.
void BuildPropertyChains(UStruct* Struct) {
    // Each tail points at the link to fill next, so an append is one store and every chain keeps
    // the walk order: own properties first, then each property super's.
    UProperty** PropertyTail = &Struct->PropertyChain;
    UProperty** ReferenceTail = &Struct->ReferenceChain;
    UProperty** DestructorTail = &Struct->DestructorChain;
    UProperty** PostConstructTail = &Struct->PostConstructChain;
    for (const UStruct* Walked = Struct; Walked != nullptr; Walked = Walked->GetPropertySuper()) {
        for (UField* Field = Walked->Children; Field != nullptr; Field = Field->Next) {
            if (!IsPropertyField(Field)) continue;
            UProperty* Property = static_cast<UProperty*>(Field);
            if (Property->HoldsObjectReference() || Property->HoldsWeakObjectReference()) {
                *ReferenceTail = Property;
                ReferenceTail = &Property->NextInReferenceLink;
            }
            // Config and destructor membership depend on the nearest class in the property's outer
            // chain, which is null for a property that no class owns.
            const UClass* Owner = UObject::FindOwningClass(Property);
            // Members of a native class are built and torn down by its native constructor and
            // destructor, never by reflection.
            if (!Property->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor) &&
                (Owner == nullptr || !Owner->HasAnyClassFlags(CLF_Native | CLF_Intrinsic))) {
                *DestructorTail = Property;
                DestructorTail = &Property->NextInDestructorLink;
            }
            // A config property joins the post-construct chain only when an owning class exists
            // and it lacks per-object config.
            if (Property->HasAnyPropertyFlags(CPF_Config) && Owner != nullptr &&
                !Owner->HasAnyClassFlags(CLF_PerObjectConfig)) {
                *PostConstructTail = Property;
                PostConstructTail = &Property->NextInPostConstructLink;
            }
            *PropertyTail = Property;
            PropertyTail = &Property->NextInPropertyLink;
        }
        // A function's chains end with its own properties; its property super is not added.
        if (HasAnyCastFlags(Walked, CASTCLASS_Function)) break;
    }
    *PropertyTail = nullptr;
    *ReferenceTail = nullptr;
    *DestructorTail = nullptr;
    *PostConstructTail = nullptr;
}

void PreloadStructParts(UStruct* Struct, UStruct* Super, FArchive& Ar) {
    // The super and every child are preloaded before any layout is read from them.
    if (Super != nullptr) Ar.Preload(Super);
    for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next) Ar.Preload(Field);
}

// Refreshes each own property's layout without touching offsets or the struct's size.
void LinkValueLayoutsOnly(UStruct* Struct, FArchive& Ar) {
    for (UField* Field = Struct->Children; Field != nullptr && Field->GetOuter() == Struct; Field = Field->Next) {
        if (IsPropertyField(Field)) static_cast<UProperty*>(Field)->LinkValueLayout(Ar);
    }
}

// An array of the struct itself laid out its elements while the struct's own size was still
// being summed (0 or a part of it): elements of that size would overlap. Once the struct is
// complete the element layout is taken again.
void RelinkArraysOfItself(UScriptStruct* Struct, FArchive& Ar) {
    for (UField* Field = Struct->Children; Field != nullptr && Field->GetOuter() == Struct; Field = Field->Next) {
        // Only the registered kinds are known to be these C++ types.
        if (!Field->GetClass()->IsChildOf(UArrayProperty::StaticClass())) continue;
        UProperty* Inner = static_cast<UArrayProperty*>(Field)->Inner;
        if (Inner != nullptr && Inner->GetClass()->IsChildOf(UStructProperty::StaticClass()) &&
            static_cast<UStructProperty*>(Inner)->Struct == Struct) {
            Inner->LinkValueLayout(Ar);
        }
    }
}

} // namespace ClassRecords

void UStruct::Link(FArchive& Ar, bool bRelinkExistingProperties) {
    // With bRelinkExistingProperties the own part is laid out again after preloading; without it,
    // offsets and size are kept and only property layouts are refreshed. The chains are rebuilt in
    // both cases.
    if (bRelinkExistingProperties) {
        UStruct* Super = GetPropertySuper();
        ClassRecords::PreloadStructParts(this, Super, Ar);
        ClassRecords::LayOutOwnProperties(this, Super, Ar);
    } else {
        ClassRecords::LinkValueLayoutsOnly(this, Ar);
    }
    ClassRecords::BuildPropertyChains(this);
}

// ---- UScriptStruct ----

void UScriptStruct::Link(FArchive& Ar, bool bRelinkExistingProperties) {
    if (bRelinkExistingProperties) {
        UStruct* Super = GetPropertySuper();
        ClassRecords::PreloadStructParts(this, Super, Ar);
        ClassRecords::LayOutOwnProperties(this, Super, Ar);
        // Native operations are prepared after the property layout, so the code below can override
        // or raise it.
        PrepareNativeStructOps();
        // Native operations (bound by registration) fix the layout of the native type; inherited
        // ones only bound the alignment from below, the derived part still follows the properties.
        if (NativeStructOps != nullptr) {
            if (bOpsFromSuperStruct) {
                StructAlignment = FMath::Max(StructAlignment, NativeStructOps->GetAlignment());
            } else {
                StructAlignment = NativeStructOps->GetAlignment();
                StructSize = NativeStructOps->GetSize();
            }
        }
    } else {
        ClassRecords::LinkValueLayoutsOnly(this, Ar);
        PrepareNativeStructOps();
    }
    ClassRecords::BuildPropertyChains(this);
    // Without native operations each of plain-old-data, no-destructor and zero-constructor
    // survives only if every property in the full chain, supers included, has the matching flag.
    // An empty chain keeps all three.
    if (NativeStructOps == nullptr) {
        StructFlags |= SF_PlainOldData | SF_NoDestructor | SF_ZeroConstructor;
        for (UProperty* Property = PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
            if (!Property->HasAnyPropertyFlags(CPF_ZeroConstructor)) StructFlags &= ~uint32(SF_ZeroConstructor);
            if (!Property->HasAnyPropertyFlags(CPF_NoDestructor)) StructFlags &= ~uint32(SF_NoDestructor);
            if (!Property->HasAnyPropertyFlags(CPF_IsPlainOldData)) StructFlags &= ~uint32(SF_PlainOldData);
        }
    }
    // Runs last, once StructSize is final.
    ClassRecords::RelinkArraysOfItself(this, Ar);
}

// ---- UFunction ----

void UFunction::Link(FArchive& Ar, bool bRelinkExistingProperties) {
    UStruct::Link(Ar, bRelinkExistingProperties);
    // The parameter layout reads the offsets that the base link has just computed.
    ComputeParameterLayout();
}

// Counts the leading parameters. ParameterBlockSize ends as the end offset of the last parameter
// met: offset 8, ElementSize 4 and ArrayDim 2 give 16. ReturnSlotOffset stays 0xFFFF without a
// return parameter. With defaults, non-parameters are scanned until the first one that is not
// zero-constructible, which becomes FirstInitializedProperty; otherwise the scan ends at the first
// non-parameter or non-property.
void UFunction::ComputeParameterLayout() {
    ParameterCount = 0;
    ParameterBlockSize = 0;
    ReturnSlotOffset = 0xFFFF;
    for (UField* Field = Children; Field != nullptr && ClassRecords::IsPropertyField(Field); Field = Field->Next) {
        UProperty* Property = static_cast<UProperty*>(Field);
        if (Property->HasAnyPropertyFlags(CPF_Parm)) {
            ++ParameterCount;
            // The parameter block and its offsets are 16-bit by design.
            ParameterBlockSize = uint16(Property->Offset + Property->ElementSize * Property->ArrayDim);
            if (Property->HasAnyPropertyFlags(CPF_ReturnParm)) ReturnSlotOffset = uint16(Property->Offset);
        } else if (FunctionFlags & FNF_HasDefaults) {
            if (!Property->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
                FirstInitializedProperty = Property;
                break;
            }
        } else {
            break;
        }
    }
}

// ---- UClass ----

void UClass::TagSubobjects(EObjectFlags NewFlags) {
    UStruct::TagSubobjects(NewFlags);
    // The class default object is tagged like a child field, under the same stop mask.
    if (ClassDefaultObject != nullptr && !ClassDefaultObject->HasAnyFlags(ClassRecords::TagStopMask)) {
        ClassDefaultObject->SetFlags(NewFlags);
        ClassDefaultObject->TagSubobjects(NewFlags);
    }
}

const TCHAR* UClass::GetNativePrefix() const {
    bool bIsActor = false;
    // The class itself counts: any struct up the chain named NAME_Actor makes the prefix A.
    for (const UStruct* Struct = this; Struct != nullptr && !bIsActor; Struct = Struct->GetSuperStruct()) {
        bIsActor = Struct->GetFName() == NAME_Actor;
    }
    if (HasAnyClassFlags(CLF_Deprecated)) return bIsActor ? u"ADEPRECATED_" : u"UDEPRECATED_";
    return bIsActor ? u"A" : u"U";
}

void UClass::Link(FArchive& Ar, bool bRelinkExistingProperties) {
    UStruct::Link(Ar, bRelinkExistingProperties);
    // A class with no properties in its chain returns here and keeps its previous NetFields and
    // replicated elements.
    if (PropertyChain == nullptr) return;

    NetFields.Empty();
    UClass* SuperClass = GetSuperClass();
    // Starting from the super's list keeps inherited element indices, and own elements are
    // appended after them.
    ReplicatedElements = SuperClass ? SuperClass->ReplicatedElements : TArray<FReplicatedElement>();

    TArray<UProperty*> NewReplicated;
    // The walk covers only this class's Children; a net property whose outer is another object
    // joins NetFields but gets no replicated elements.
    for (FFieldWalk It(this, CASTCLASS_Field, FFieldWalk::IncludeDeprecated); It; ++It) {
        UField* Field = *It;
        if (ClassRecords::IsPropertyField(Field)) {
            UProperty* Property = static_cast<UProperty*>(Field);
            if (Property->HasAnyPropertyFlags(CPF_Net)) {
                NetFields.Add(Property);
                if (Property->GetOuter() == this) NewReplicated.Add(Property);
            }
        } else if (HasAnyCastFlags(Field, CASTCLASS_Function)) {
            UFunction* Function = static_cast<UFunction*>(Field);
            // Only net functions without a super function are added, so overrides add nothing.
            if ((Function->FunctionFlags & FNF_Net) && Function->GetSuperFunction() == nullptr) NetFields.Add(Function);
        }
    }

    NewReplicated.Sort([](const UProperty* A, const UProperty* B) {
        if (A->Offset != B->Offset) return A->Offset < B->Offset;
        return ClassRecords::CompareNamesIgnoringCase(A->GetFName(), B->GetFName()) < 0;
    });
    for (UProperty* Property : NewReplicated) {
        // RepIndex is the first element index: a property with ArrayDim 3, added when the list
        // holds 5, gets RepIndex 5 and occupies indices 5 to 7.
        Property->RepIndex = uint16(ReplicatedElements.Num());
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) ReplicatedElements.Add(FReplicatedElement{Property, Index});
    }

    NetFields.Shrink();
    // NetFields end sorted by case-insensitive name alone; this is the order in which the net
    // field tables number them.
    NetFields.Sort([](const UField* A, const UField* B) {
        return ClassRecords::CompareNamesIgnoringCase(A->GetFName(), B->GetFName()) < 0;
    });
}

// ---- Owners ----

UStruct* UObject::FindOwningStruct(const UObject* Object) {
    // Starts at Object itself, so a struct is its own owning struct.
    for (; Object != nullptr; Object = Object->GetOuter()) {
        if (HasAnyCastFlags(Object, CASTCLASS_Struct)) return static_cast<UStruct*>(const_cast<UObject*>(Object));
    }
    return nullptr;
}

UClass* UObject::FindOwningClass(const UObject* Object) {
    for (; Object != nullptr; Object = Object->GetOuter()) {
        if (HasAnyCastFlags(Object, CASTCLASS_Class)) return static_cast<UClass*>(const_cast<UObject*>(Object));
    }
    return nullptr;
}

UClass* UObject::FindOuterClass(const UObject* Object) {
    // Skips Object itself, so a class yields the class that encloses it, not itself.
    return Object ? FindOwningClass(Object->GetOuter()) : nullptr;
}

bool UObject::IsInAssetCompiledClass(const UObject* Object) {
    // A class counts only when it is flagged compiled-from-asset and still has a generating
    // object.
    auto IsAssetCompiled = [](const UObject* Candidate) {
        if (!HasAnyCastFlags(Candidate, CASTCLASS_Class)) return false;
        const UClass* Class = static_cast<const UClass*>(Candidate);
        return Class->HasAnyClassFlags(CLF_CompiledFromAsset) && Class->ClassGeneratedBy != nullptr;
    };
    for (const UObject* Outer = Object; Outer != nullptr; Outer = Outer->GetOuter()) {
        if (IsAssetCompiled(Outer)) return true;
        // At every level of the outer chain, a class default object also counts through its class.
        if (Outer->HasAnyFlags(RF_ClassDefaultObject) && IsAssetCompiled(reinterpret_cast<const UObject*>(Outer->GetClass()))) {
            return true;
        }
    }
    return false;
}
