// FNativeStructOps: the table of native operations of a reflected struct that also exists as a
// native C++ type, and TNativeStructOps<T>, the table for one native type. Reflection-driven
// code (struct properties, tagged serialisation, text export, the interpreter) asks a query
// slot first and calls the performing slot after it only when the query answered true; the
// base table answers every query false, so a base object describes a native type of known size
// and alignment that has no native behaviour at all.
// Tables are registered by static initialisers under the struct's reflected name
// (DeferNativeStructOps) and picked up by UScriptStruct::PrepareNativeStructOps; they live for
// the whole process. Read from any thread once registered.
#pragma once

#include "CoreTypes.h"
#include "HAL/MemoryOps.h"

#include <new>
#include <type_traits>

class FArchive;
class FName;
class FOutputDevice;
class FReferenceCollector;
class FString;
class UObject;
class UPackageMap;
struct FNetDeltaSerializeInfo;
struct FPropertyTag;

// Reports the object references of one value to the garbage collector.
using FAddStructReferencedObjectsFn = void (*)(const void* Value, FReferenceCollector& Collector);

class FNativeStructOps {
public:
    FNativeStructOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment) {}
    virtual ~FNativeStructOps() = default;                                                         // 0

    // ---- Dispatch table: query, then the operation it guards ----
    // The native default constructor leaves memory untouched.
    virtual bool IsConstructionTrivial() const { return false; }                                  // 1
    // An all-zero value is a valid default value.
    virtual bool IsZeroConstructible() const { return false; }                                    // 2
    // Constructs one default value in place; a null address constructs nothing.
    virtual void ConstructValue(void* Dest) const {}                                               // 3
    virtual bool NeedsDestruction() const { return false; }                                       // 4
    virtual void DestructValue(void* Dest) const {}                                                // 5
    virtual bool HasCustomSerializer() const { return false; }                                    // 6
    virtual bool SerializeValue(FArchive& Ar, void* Data) const { return false; }                 // 7
    virtual bool WantsPostSerialize() const { return false; }                                     // 8
    virtual void PostSerializeValue(FArchive& Ar, void* Data) const {}                            // 9
    virtual bool HasCustomNetSerializer() const { return false; }                                 // 10
    virtual bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess, void* Data) const { return false; } // 11
    virtual bool HasCustomNetDeltaSerializer() const { return false; }                            // 12
    virtual bool NetDeltaSerializeValue(FNetDeltaSerializeInfo& DeltaParms, void* Data) const { return false; } // 13
    // Values may be copied and compared as bytes.
    virtual bool IsPlainData() const { return false; }                                            // 14
    virtual bool HasNativeCopy() const { return false; }                                          // 15
    // Copies Count values; answers whether it did.
    virtual bool CopyValue(void* Dest, const void* Src, int32 Count) const { return false; }     // 16
    virtual bool HasNativeIdentical() const { return false; }                                     // 17
    // Answers whether it decided; the comparison result goes to bOutResult.
    virtual bool IdenticalValue(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) const { // 18
        bOutResult = false;
        return false;
    }
    virtual bool HasNativeExportTextItem() const { return false; }                                // 19
    virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                int32 PortFlags, UObject* ExportRootScope) const {                // 20
        return false;
    }
    virtual bool HasNativeImportTextItem() const { return false; }                                // 21
    // On success Buffer is moved past what was read.
    virtual bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                FOutputDevice* ErrorText) const {                                 // 22
        return false;
    }
    virtual bool HasNativeAddStructReferencedObjects() const { return false; }                    // 23
    virtual FAddStructReferencedObjectsFn AddStructReferencedObjects() const { return &ReportNoReferences; } // 24
    virtual bool HasNativeSerializeFromMismatchedTag() const { return false; }                    // 25
    virtual bool SerializeFromMismatchedTag(const FPropertyTag& Tag, FArchive& Ar, void* Data) const { return false; } // 26

    FORCEINLINE int32 GetSize() const { return Size; }
    FORCEINLINE int32 GetAlignment() const { return Alignment; }

    static void ReportNoReferences(const void*, FReferenceCollector&) {}

private:
    int32 Size;
    int32 Alignment;
};

// What a native struct type provides. Specialise for a type to switch capabilities on; the
// members the switches name must then exist on the type:
//   WithNoInitConstructor:     answers the construction hint (IsConstructionTrivial): the type's
//                              value is only valid once ConstructValue has run
//   static CppStruct DefaultValue(): optional; the value ConstructValue makes, for a type whose
//                              C++ default constructor does not give the reflected default
//   WithSerializer:            bool Serialize(FArchive&)
//   WithPostSerialize:         void PostSerialize(const FArchive&)
//   WithNetSerializer:         bool NetSerialize(FArchive&, UPackageMap*, bool& bOutSuccess)
//   WithNetDeltaSerializer:    bool NetDeltaSerialize(FNetDeltaSerializeInfo&)
//   WithIdentical:             bool Identical(const T* Other, uint32 PortFlags) const
//   WithIdenticalViaEquality:  bool operator==(const T&) const
//   WithExportTextItem:        bool ExportTextItem(FString&, const T& Default, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
//   WithImportTextItem:        bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText)
//   WithAddStructReferencedObjects: static void AddStructReferencedObjects(const void* Value, FReferenceCollector&)
//   WithSerializeFromMismatchedTag: bool SerializeFromMismatchedTag(const FPropertyTag&, FArchive&)
struct TStructOpsTypeTraitsBase {
    enum {
        WithZeroConstructor = false,
        WithNoInitConstructor = false,
        WithNoDestructor = false,
        WithCopy = true,
        WithIsPlainOldData = false,
        WithSerializer = false,
        WithPostSerialize = false,
        WithNetSerializer = false,
        WithNetDeltaSerializer = false,
        WithIdentical = false,
        WithIdenticalViaEquality = false,
        WithExportTextItem = false,
        WithImportTextItem = false,
        WithAddStructReferencedObjects = false,
        WithSerializeFromMismatchedTag = false,
    };
};

template <typename T>
struct TStructOpsTypeTraits : TStructOpsTypeTraitsBase {};

template <typename CppStruct>
class TNativeStructOps : public FNativeStructOps {
    using Traits = TStructOpsTypeTraits<CppStruct>;
    static constexpr bool bPlainData = bool(Traits::WithIsPlainOldData);
    static constexpr bool bNeedsDestruction =
        !Traits::WithNoDestructor && !bPlainData && !std::is_trivially_destructible_v<CppStruct>;
    static constexpr bool bNativeCopy = bool(Traits::WithCopy) && !bPlainData && std::is_copy_assignable_v<CppStruct>;

public:
    TNativeStructOps() : FNativeStructOps(int32(sizeof(CppStruct)), int32(alignof(CppStruct))) {}

    bool IsConstructionTrivial() const override {
        return Traits::WithNoInitConstructor || std::is_trivially_default_constructible_v<CppStruct>;
    }
    bool IsZeroConstructible() const override { return Traits::WithZeroConstructor; }
    void ConstructValue(void* Dest) const override {
        // Zero-constructible types are zero-filled by the caller; construction still runs so a
        // caller that did not zero gets a valid value.
        if (Dest == nullptr) return;
        if constexpr (requires { Traits::DefaultValue(); }) {
            new (Dest) CppStruct(Traits::DefaultValue());
        } else {
            new (Dest) CppStruct();
        }
    }
    bool NeedsDestruction() const override { return bNeedsDestruction; }
    void DestructValue(void* Dest) const override {
        if constexpr (bNeedsDestruction) static_cast<CppStruct*>(Dest)->~CppStruct();
    }
    bool HasCustomSerializer() const override { return Traits::WithSerializer; }
    bool SerializeValue(FArchive& Ar, void* Data) const override {
        if constexpr (bool(Traits::WithSerializer)) {
            return static_cast<CppStruct*>(Data)->Serialize(Ar);
        } else {
            return false;
        }
    }
    bool WantsPostSerialize() const override { return Traits::WithPostSerialize; }
    void PostSerializeValue(FArchive& Ar, void* Data) const override {
        if constexpr (bool(Traits::WithPostSerialize)) static_cast<CppStruct*>(Data)->PostSerialize(Ar);
    }
    bool HasCustomNetSerializer() const override { return Traits::WithNetSerializer; }
    bool NetSerializeValue(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess, void* Data) const override {
        if constexpr (bool(Traits::WithNetSerializer)) {
            return static_cast<CppStruct*>(Data)->NetSerialize(Ar, Map, bOutSuccess);
        } else {
            return false;
        }
    }
    bool HasCustomNetDeltaSerializer() const override { return Traits::WithNetDeltaSerializer; }
    bool NetDeltaSerializeValue(FNetDeltaSerializeInfo& DeltaParms, void* Data) const override {
        if constexpr (bool(Traits::WithNetDeltaSerializer)) {
            return static_cast<CppStruct*>(Data)->NetDeltaSerialize(DeltaParms);
        } else {
            return false;
        }
    }
    bool IsPlainData() const override { return bPlainData; }
    bool HasNativeCopy() const override { return bNativeCopy; }
    bool CopyValue(void* Dest, const void* Src, int32 Count) const override {
        if constexpr (bNativeCopy) {
            CppStruct* To = static_cast<CppStruct*>(Dest);
            const CppStruct* From = static_cast<const CppStruct*>(Src);
            for (int32 Index = 0; Index < Count; ++Index) To[Index] = From[Index];
            return true;
        } else {
            return false;
        }
    }
    bool HasNativeIdentical() const override { return Traits::WithIdentical || Traits::WithIdenticalViaEquality; }
    bool IdenticalValue(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) const override {
        const CppStruct* First = static_cast<const CppStruct*>(A);
        const CppStruct* Second = static_cast<const CppStruct*>(B);
        if constexpr (bool(Traits::WithIdentical)) {
            bOutResult = First->Identical(Second, PortFlags);
            return true;
        } else if constexpr (bool(Traits::WithIdenticalViaEquality)) {
            bOutResult = Second != nullptr && *First == *Second;
            return true;
        } else {
            bOutResult = false;
            return false;
        }
    }
    bool HasNativeExportTextItem() const override { return Traits::WithExportTextItem; }
    bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope) const override {
        if constexpr (bool(Traits::WithExportTextItem)) {
            const CppStruct* Value = static_cast<const CppStruct*>(PropertyValue);
            if (DefaultValue != nullptr) {
                return Value->ExportTextItem(ValueStr, *static_cast<const CppStruct*>(DefaultValue), Parent, PortFlags,
                                             ExportRootScope);
            }
            // Without a default the type's own default value stands in.
            const CppStruct Default{};
            return Value->ExportTextItem(ValueStr, Default, Parent, PortFlags, ExportRootScope);
        } else {
            return false;
        }
    }
    bool HasNativeImportTextItem() const override { return Traits::WithImportTextItem; }
    bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                        FOutputDevice* ErrorText) const override {
        if constexpr (bool(Traits::WithImportTextItem)) {
            return static_cast<CppStruct*>(Data)->ImportTextItem(Buffer, PortFlags, OwnerObject, ErrorText);
        } else {
            return false;
        }
    }
    bool HasNativeAddStructReferencedObjects() const override { return Traits::WithAddStructReferencedObjects; }
    FAddStructReferencedObjectsFn AddStructReferencedObjects() const override {
        if constexpr (bool(Traits::WithAddStructReferencedObjects)) {
            return &CppStruct::AddStructReferencedObjects;
        } else {
            return &FNativeStructOps::ReportNoReferences;
        }
    }
    bool HasNativeSerializeFromMismatchedTag() const override { return Traits::WithSerializeFromMismatchedTag; }
    bool SerializeFromMismatchedTag(const FPropertyTag& Tag, FArchive& Ar, void* Data) const override {
        if constexpr (bool(Traits::WithSerializeFromMismatchedTag)) {
            return static_cast<CppStruct*>(Data)->SerializeFromMismatchedTag(Tag, Ar);
        } else {
            return false;
        }
    }
};

// Records Ops under the struct's reflected name (no prefix, e.g. "Vector"); an entry already
// there is replaced and its operations object destroyed. The map owns the objects.
void DeferNativeStructOps(FName Name, FNativeStructOps* Ops);
// Records Ops for a struct whose native type has not landed yet (a registration table's row
// answering for it): it replaces, and destroys, an earlier stand-in of that name, but never
// operations of a native type, whichever static initialiser runs first; a stand-in that is not
// entered is destroyed at once. DeferNativeStructOps replaces a stand-in like any entry.
void DeferStandInStructOps(FName Name, FNativeStructOps* Ops);
// The operations registered under Name, or null.
FNativeStructOps* FindNativeStructOps(FName Name);
// Whether the operations registered under Name are a stand-in (false when none are).
bool IsStandInStructOps(FName Name);
// Registers the operations of the object system's core structs ("Vector", "Rotator", "Quat",
// "DateTime", "Guid", ...) under their names. Object-system start-up calls it once, before the
// core structs prepare their operations.
void RegisterCoreNativeStructOps();
