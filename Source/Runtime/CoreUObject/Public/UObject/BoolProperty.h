// UBoolProperty ("BoolProperty"): a native bool (a whole storage unit of 1, 2, 4 or 8 bytes,
// true when any bit is set) or a bit field (bits of one byte of a storage unit shared with other
// bit fields). Every read and write goes through the byte at ByteIndex and two masks, so the
// neighbours of a bit field are never touched. Same threading rules as every property.
#pragma once

#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"

#include <type_traits>

class UBoolProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UBoolProperty, UProperty)
    // The class's constructor function.
    explicit UBoolProperty(const FObjectInitializer& Initializer);
    // Creation path: a one-byte bit field of mask 1 until SerializeToArchive reads the layout.
    UBoolProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Native registration: InBitMask is the declared mask inside a unit of InStorageSize bytes
    // (ignored for a native bool).
    UBoolProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                  uint64 InBitMask, uint32 InStorageSize, bool bIsNativeBool);

    // Sets the unit size, the masks and the computed flags. A bit field takes the first (lowest
    // addressed) non-zero byte of BitMask (0 counts as 1); a mask with no bit inside the unit
    // gives empty masks at byte 0, so the value reads false and writes change nothing.
    void SetStorageLayout(uint32 Size, bool bIsNativeBool, uint64 BitMask);

    // The size byte and the native byte (written 0 by a class default object, a pending-kill
    // property or an archive that is not saving). A bit field loads as bit 0 of byte 0.
    void SerializeToArchive(FArchive& Ar) override;

    // "UBOOL" for a native bool, else "UBOOL8" ... "UBOOL64" by size; the extended type text is
    // left alone. A size other than 1, 2, 4 or 8 is fatal here, in GetCPPType and in the alignment.
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    // "bool" for a native bool (and a bit field with CPPF_ArgumentOrReturnValue | CPPF_BitFieldAsBool),
    // else "uint8" ... "uint64" by size.
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    // Only the FieldBits of the value byte count; a null B is false.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // One byte, 1 or 0; any non-zero byte read is true.
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // One bit.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // "True" or "False". Import reads one token: 1, True, Yes and the localized true and yes
    // words set the value, 0, False, No and the localized false and no words clear it (ignoring
    // case); any other token fails and leaves the value.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    // Only the FieldBits of each destination byte change.
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override;

    // The value of the element at Address.
    FORCEINLINE bool GetPropertyValue(const void* Address) const {
        return (static_cast<const uint8*>(Address)[ByteIndex] & FieldBits) != 0;
    }
    FORCEINLINE void SetPropertyValue(void* Address, bool bValue) const {
        uint8& Byte = static_cast<uint8*>(Address)[ByteIndex];
        Byte = uint8((Byte & ~FieldBits) | (bValue ? ValueMask : 0));
    }
    FORCEINLINE bool IsNativeBool() const { return FieldBits == 0xFF; }

    // Size of the storage unit in bytes: 1, 2, 4 or 8; ElementSize after linking.
    uint8 StorageSize = 0;
    // The byte of the unit that holds the value.
    uint8 ByteIndex = 0;
    // Written into that byte for true.
    uint8 ValueMask = 0x01;
    // The bits of that byte that belong to this value: tested on read, cleared before write.
    uint8 FieldBits = 0x01;
};

// A native (non-bit-field) bool; bit fields cannot be described by member pointer.
template <>
struct TPropertyKindOf<bool> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UBoolProperty(EC_CppProperty, UBoolProperty::StaticClass(), Name, Owner, Offset, Flags, 1,
                                 uint32(sizeof(bool)), true);
    }
};
