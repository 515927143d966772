// Values of reflected structs: construction, destruction, reset, comparison and copy through the
// native struct operations where they cover the value and property by property for the rest;
// the registry of native struct operations and their binding to script structs.
#include "UObject/Class.h"

#include "Containers/Map.h"
#include "Containers/Set.h"
#include "HAL/MemoryOps.h"
#include "UObject/NativeStructOps.h"
#include "UObject/Property.h"
#include "Logging/LogMacros.h"

// Category for the verbose lines LogNativeStructFlags writes.
DEFINE_LOG_CATEGORY_STATIC(LogNativeStructOps, Log, All);

namespace StructValueOpsDetail {

// Owns every registered operations object for the life of the process; static initialisers
// register before main, so the map is built on first use. Never destroyed, so the operations
// stay reachable (and usable by other static destructors) until the process ends.
TMap<FName, FNativeStructOps*>& NativeStructOpsMap() {
    static TMap<FName, FNativeStructOps*>& Map = *new TMap<FName, FNativeStructOps*>();
    return Map;
}

// Names whose entry is a stand-in; native registrations take precedence over them.
TSet<FName>& StandInNames() {
    static TSet<FName>& Names = *new TSet<FName>();
    return Names;
}

// One past the last byte the property occupies inside its struct; Offset 8 with size 4 gives 12.
// The chain walks below compare this with the bytes the native operations cover.
FORCEINLINE int32 PropertyEnd(const UProperty* Property) { return Property->Offset + Property->GetSize(); }

// The index is widened to SIZE_T before multiplying, so a large Index times Stride does not
// overflow int32; Index 3 with Stride 24 gives Base + 72.
FORCEINLINE uint8* ElementAt(void* Base, int32 Stride, int32 Index) { return static_cast<uint8*>(Base) + SIZE_T(Index) * Stride; }
FORCEINLINE const uint8* ElementAt(const void* Base, int32 Stride, int32 Index) {
    return static_cast<const uint8*>(Base) + SIZE_T(Index) * Stride;
}

// Value is the start of the containing struct and ValueAddressIn adds the property's offset.
// Zero-constructed properties are only zero-filled; every other property goes through its own
// InitializeValues.
void InitializeProperty(const UProperty* Property, void* Value) {
    if (Property->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
        FMemoryOps::Memzero(Property->ValueAddressIn(Value), SIZE_T(Property->GetSize()));
    } else {
        Property->InitializeValues(Property->ValueAddressIn(Value));
    }
}

} // namespace StructValueOpsDetail

// The map owns Ops from here on. The name leaves StandInNames first, so a native registration
// replaces whatever is there. A different previous entry is deleted, while registering the same
// pointer again keeps it alive.
void DeferNativeStructOps(FName Name, FNativeStructOps* Ops) {
    StructValueOpsDetail::StandInNames().Remove(Name);
    TMap<FName, FNativeStructOps*>& Map = StructValueOpsDetail::NativeStructOpsMap();
    if (FNativeStructOps** Existing = Map.Find(Name)) {
        if (*Existing != Ops) delete *Existing;
        *Existing = Ops;
        return;
    }
    Map.Add(Name, Ops);
}

// If Name already has an entry that is not in StandInNames, the incoming Ops is deleted and the
// existing entry stays. Otherwise Ops is registered and Name is marked afterwards, because
// DeferNativeStructOps removes Name from StandInNames.
void DeferStandInStructOps(FName Name, FNativeStructOps* Ops) {
    if (StructValueOpsDetail::NativeStructOpsMap().Contains(Name) && !StructValueOpsDetail::StandInNames().Contains(Name)) {
        delete Ops;
        return;
    }
    DeferNativeStructOps(Name, Ops);
    StructValueOpsDetail::StandInNames().Add(Name);
}

bool IsStandInStructOps(FName Name) { return StructValueOpsDetail::StandInNames().Contains(Name); }

// Returns null for an unregistered name; the returned object stays owned by the registry.
FNativeStructOps* FindNativeStructOps(FName Name) {
    FNativeStructOps** Found = StructValueOpsDetail::NativeStructOpsMap().Find(Name);
    return Found ? *Found : nullptr;
}

// ---- UStruct ----

void UStruct::ConstructValues(void* Dest, int32) const {
    FMemoryOps::Memzero(Dest, SIZE_T(GetStructStride()));
    // Each property of PropertyChain is built on top of the zeroed stride, so a zero-constructed
    // property just gets zeros again.
    for (const UProperty* Property = PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
        StructValueOpsDetail::InitializeProperty(Property, Dest);
    }
}

// The loop is property-major: each destructible property is destroyed in all Count elements before
// the next property. Properties flagged CPF_NoDestructor are skipped.
void UStruct::DestructValues(void* Dest, int32 Count) const {
    const int32 Stride = GetStructStride();
    for (const UProperty* Property = DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
        if (Property->HasAnyPropertyFlags(CPF_NoDestructor)) continue;
        for (int32 Index = 0; Index < Count; ++Index) {
            Property->DestroyValues(Property->ValueAddressIn(StructValueOpsDetail::ElementAt(Dest, Stride, Index)));
        }
    }
}

// ---- UScriptStruct ----

void UScriptStruct::ConstructValues(void* Dest, int32 Count) const {
    const int32 Stride = GetStructStride();
    // The whole block of Count elements is zeroed first, so a zero-constructible native part needs
    // no constructor call at all.
    FMemoryOps::Memzero(Dest, SIZE_T(Count) * Stride);
    int32 Covered = 0;
    if (NativeStructOps != nullptr) {
        if (!NativeStructOps->IsZeroConstructible()) {
            for (int32 Index = 0; Index < Count; ++Index) {
                NativeStructOps->ConstructValue(StructValueOpsDetail::ElementAt(Dest, Stride, Index));
            }
        }
        // Covered is the number of leading bytes the native constructor has built. With native
        // size 16 and StructSize 24, a property at offset 16 of size 8 ends at 24 and is
        // initialized, while one ending at 12 stops the walk.
        Covered = NativeStructOps->GetSize();
    }
    // When the native part covers the whole struct, no property needs separate construction.
    if (Covered >= StructSize) return;
    // Own properties come first in the chain, so the walk ends where the native part begins.
    for (const UProperty* Property = PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
        if (StructValueOpsDetail::PropertyEnd(Property) <= Covered) break;
        for (int32 Index = 0; Index < Count; ++Index) {
            StructValueOpsDetail::InitializeProperty(Property, StructValueOpsDetail::ElementAt(Dest, Stride, Index));
        }
    }
}

void UScriptStruct::DestructValues(void* Dest, int32 Count) const {
    // Both flags are set by PrepareNativeStructOps when the native type needs no destruction; such
    // values are left untouched.
    if (StructFlags & (SF_PlainOldData | SF_NoDestructor)) return;
    const int32 Stride = GetStructStride();
    int32 Covered = 0;
    if (NativeStructOps != nullptr) {
        if (NativeStructOps->NeedsDestruction()) {
            for (int32 Index = 0; Index < Count; ++Index) {
                NativeStructOps->DestructValue(StructValueOpsDetail::ElementAt(Dest, Stride, Index));
            }
        }
        // As in construction, properties that end within the native size were already destroyed by
        // DestructValue, so the walk stops at the first of them.
        Covered = NativeStructOps->GetSize();
    }
    for (const UProperty* Property = DestructorChain; Property != nullptr; Property = Property->NextInDestructorLink) {
        if (StructValueOpsDetail::PropertyEnd(Property) <= Covered) break;
        if (Property->HasAnyPropertyFlags(CPF_NoDestructor)) continue;
        for (int32 Index = 0; Index < Count; ++Index) {
            Property->DestroyValues(Property->ValueAddressIn(StructValueOpsDetail::ElementAt(Dest, Stride, Index)));
        }
    }
}

void UScriptStruct::ResetValues(void* Dest, int32 Count) const {
    const int32 Stride = GetStructStride();
    int32 Covered = 0;
    if (NativeStructOps != nullptr) {
        // Each element's native part is destroyed if needed and then constructed again in place.
        // ConstructValue is called here even for zero-constructible types.
        for (int32 Index = 0; Index < Count; ++Index) {
            uint8* Element = StructValueOpsDetail::ElementAt(Dest, Stride, Index);
            if (NativeStructOps->NeedsDestruction()) NativeStructOps->DestructValue(Element);
            NativeStructOps->ConstructValue(Element);
        }
        Covered = NativeStructOps->GetSize();
    }
    for (const UProperty* Property = PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
        if (StructValueOpsDetail::PropertyEnd(Property) <= Covered) break;
        // A property that is both zero-constructed and needs no destructor is reset by
        // zero-filling all its bytes. Any other property is reset element by element of its static
        // array, ElementSize apart.
        const bool bJustZero = Property->HasAllPropertyFlags(CPF_ZeroConstructor | CPF_NoDestructor);
        for (int32 Index = 0; Index < Count; ++Index) {
            uint8* Value = Property->ValueAddressIn<uint8>(StructValueOpsDetail::ElementAt(Dest, Stride, Index));
            if (bJustZero) {
                FMemoryOps::Memzero(Value, SIZE_T(Property->GetSize()));
                continue;
            }
            for (int32 ArrayIndex = 0; ArrayIndex < Property->ArrayDim; ++ArrayIndex) {
                Property->ResetValue(Value + ArrayIndex * Property->ElementSize);
            }
        }
    }
}

bool UScriptStruct::ValuesEqual(const void* A, const void* B, uint32 PortFlags) const {
    // A null B is never equal; A is not checked.
    if (B == nullptr) return false;
    if ((StructFlags & SF_NativeIdentical) && NativeStructOps != nullptr) {
        bool bResult = false;
        // IdenticalValue reports whether it could decide. When it returns false, the comparison
        // falls back to walking every property, including those of super structs and deprecated
        // ones.
        if (NativeStructOps->IdenticalValue(A, B, PortFlags, bResult)) return bResult;
    }
    for (FFieldWalk It(this, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
        const UProperty* Property = static_cast<const UProperty*>(*It);
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            // Each static-array element is compared in turn, and the first difference ends the
            // walk with false.
            if (!Property->Identical(Property->ValueAddressIn(A, Index), Property->ValueAddressIn(B, Index), PortFlags)) {
                return false;
            }
        }
    }
    return true;
}

void UScriptStruct::CopyValues(void* Dest, const void* Src, int32 Count) const {
    // Native copy is used only when flagged and when CopyValue reports that it handled the copy;
    // otherwise the generic paths below run.
    if ((StructFlags & SF_NativeCopy) && NativeStructOps != nullptr && NativeStructOps->CopyValue(Dest, Src, Count)) return;
    const int32 Stride = GetStructStride();
    if (StructFlags & SF_PlainOldData) {
        // Plain data is moved as one block; memmove tolerates overlap, and a copy onto itself is
        // skipped.
        if (Dest != Src) FMemoryOps::Memmove(Dest, Src, SIZE_T(Count) * Stride);
        return;
    }
    for (FFieldWalk It(this, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
        const UProperty* Property = static_cast<const UProperty*>(*It);
        for (int32 Index = 0; Index < Count; ++Index) {
            void* To = Property->ValueAddressIn(StructValueOpsDetail::ElementAt(Dest, Stride, Index));
            const void* From = Property->ValueAddressIn(StructValueOpsDetail::ElementAt(Src, Stride, Index));
            // Copying a value onto itself is skipped, including per property.
            if (To == From) continue;
            // A plain-old-data property is copied as its raw bytes; any other property copies all
            // ArrayDim elements through its own CopyValues.
            if (Property->HasAnyPropertyFlags(CPF_IsPlainOldData)) {
                FMemoryOps::Memcpy(To, From, SIZE_T(Property->GetSize()));
            } else {
                Property->CopyValues(To, From, Property->ArrayDim);
            }
        }
    }
}

// What binding found, one line per native capability, for tracing why a struct serializes or
// copies the way it does.
void UScriptStruct::LogNativeStructFlags() const {
    struct FFlagLine {
        uint32 Flag;
        const TCHAR* Format;
    };
    // One message per capability flag; only the flags set on StructFlags are logged.
    static const FFlagLine Lines[] = {
        {SF_NativeSerialize, TEXT("Native struct %s has a custom serializer.")},
        {SF_NativePostSerialize, TEXT("Native struct %s wants post serialize.")},
        {SF_NativeNetSerialize, TEXT("Native struct %s has a custom net serializer.")},
        {SF_NativeNetDeltaSerialize, TEXT("Native struct %s has a custom net delta serializer.")},
        {SF_PlainOldData, TEXT("Native struct %s is plain old data.")},
        {SF_NativeCopy, TEXT("Native struct %s has a native copy.")},
        {SF_NoDestructor, TEXT("Native struct %s has no destructor.")},
        {SF_ZeroConstructor, TEXT("Native struct %s has zero construction.")},
        {SF_NativeIdentical, TEXT("Native struct %s has native identical.")},
        {SF_NativeReferences, TEXT("Native struct %s has native AddStructReferencedObjects.")},
        {SF_NativeExportText, TEXT("Native struct %s has native ExportTextItem.")},
        {SF_NativeImportText, TEXT("Native struct %s has native ImportTextItem.")},
        {SF_NativeMismatchedTag, TEXT("Native struct %s has native SerializeFromMismatchedTag.")},
    };
    const FString Name = GetFName().ToString();
    for (const FFlagLine& Line : Lines) {
        if (StructFlags & Line.Flag) FW_LOG(LogNativeStructOps, Verbose, Line.Format, *Name);
    }
}

// The work runs once per struct. bOpsPrepared is set at the end even when no operations were
// found, so a later call does not search again.
void UScriptStruct::PrepareNativeStructOps() {
    if (bOpsPrepared) return;
    if (NativeStructOps == nullptr) {
        NativeStructOps = FindNativeStructOps(GetFName());
        // A struct flagged SF_Native must have registered operations under its name; a missing
        // registration is fatal here.
        if (NativeStructOps == nullptr && (StructFlags & SF_Native)) {
            LowLevelFatalError(__FILE__, __LINE__,
                               u"Couldn't bind to native struct %s. Headers need to be rebuilt, or a noexport class is "
                               u"missing a IMPLEMENT_STRUCT.",
                               *GetFName().ToString());
        }
    }
    bOpsFromSuperStruct = false;
    UStruct* Super = GetSuperStruct();
    // A struct without operations of its own takes its super script struct's operations, preparing
    // the super first, so the lookup recurses up the chain.
    if (NativeStructOps == nullptr && Super != nullptr && HasAnyCastFlags(Super, CASTCLASS_ScriptStruct)) {
        UScriptStruct* SuperScriptStruct = static_cast<UScriptStruct*>(Super);
        SuperScriptStruct->PrepareNativeStructOps();
        NativeStructOps = SuperScriptStruct->NativeStructOps;
        bOpsFromSuperStruct = NativeStructOps != nullptr;
    }
    // Capability flags come only from the struct's own operations. A struct using inherited
    // operations gains no flags from them.
    if (NativeStructOps != nullptr && !bOpsFromSuperStruct) {
        const FNativeStructOps& Ops = *NativeStructOps;
        if (Ops.HasCustomSerializer()) StructFlags |= SF_NativeSerialize;
        if (Ops.WantsPostSerialize()) StructFlags |= SF_NativePostSerialize;
        if (Ops.HasCustomNetSerializer()) StructFlags |= SF_NativeNetSerialize;
        if (Ops.HasCustomNetDeltaSerializer()) StructFlags |= SF_NativeNetDeltaSerialize;
        // Plain data implies both plain-old-data copying and no destruction, so the native copy
        // and destructor checks apply only to other types.
        if (Ops.IsPlainData()) {
            StructFlags |= SF_PlainOldData | SF_NoDestructor;
        } else {
            if (Ops.HasNativeCopy()) StructFlags |= SF_NativeCopy;
            if (!Ops.NeedsDestruction()) StructFlags |= SF_NoDestructor;
        }
        if (Ops.IsZeroConstructible()) {
            StructFlags |= SF_ZeroConstructor;
        } else if (Ops.IsPlainData()) {
            // A plain type whose constructor writes only zeros can be made by zero-filling; two
            // constructions catch a constructor that keeps what it finds.
            const SIZE_T Size = SIZE_T(Ops.GetSize());
            // The alignment is passed only when it exceeds 16; smaller alignments are passed as 0.
            uint8* Probe = static_cast<uint8*>(FMemoryOps::Malloc(Size, uint32(Ops.GetAlignment() > 16 ? Ops.GetAlignment() : 0)));
            FMemoryOps::Memzero(Probe, Size);
            Ops.ConstructValue(Probe);
            Ops.ConstructValue(Probe);
            bool bAllZero = true;
            // The scan stops at the first nonzero byte, so a single nonzero byte denies zero
            // construction.
            for (SIZE_T Index = 0; Index < Size && bAllZero; ++Index) bAllZero = Probe[Index] == 0;
            if (bAllZero) StructFlags |= SF_ZeroConstructor;
            FMemoryOps::Free(Probe);
        }
        if (Ops.HasNativeIdentical()) StructFlags |= SF_NativeIdentical;
        if (Ops.HasNativeAddStructReferencedObjects()) StructFlags |= SF_NativeReferences;
        if (Ops.HasNativeExportTextItem()) StructFlags |= SF_NativeExportText;
        if (Ops.HasNativeImportTextItem()) StructFlags |= SF_NativeImportText;
        if (Ops.HasNativeSerializeFromMismatchedTag()) StructFlags |= SF_NativeMismatchedTag;
        LogNativeStructFlags();
    }
    bOpsPrepared = true;
}
