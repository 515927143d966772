// The string, name and text property kinds: members whose values own or name something other
// than plain bytes. Strings and texts compare ignoring letter case; names compare by identity.
// Same threading rules as every property.
#pragma once

#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"

#include <type_traits>

// "StrProperty": an FString per element (data pointer, count, capacity; constructed by
// zero-filling, destroyed by freeing its buffer).
class UStrProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UStrProperty, UProperty)
    // The class's constructor function.
    explicit UStrProperty(const FObjectInitializer& Initializer);
    UStrProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Native registration: adds CPF_ZeroConstructor and CPF_NativeDeclared to InFlags.
    UStrProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);

    bool PassesCPPArgumentByReference() const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    // Equal ignoring case; a null B is the empty string.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // Without PPF_NestedValue the characters as they are, and import takes the whole rest of
    // the text. Nested: nothing for the empty string, else the escaped characters in double
    // quotes, and import requires a quoted token.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    // Case-insensitive, so strings that are Identical hash alike.
    uint32 GetValueHash(const void* Src) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override;
};

// "NameProperty": an FName per element (index and number; plain old data).
class UNameProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UNameProperty, UProperty)
    // The class's constructor function.
    explicit UNameProperty(const FObjectInitializer& Initializer);
    UNameProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UNameProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);

    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    // Index and number equal; a null B is None.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // The name's text ("None"); nested: nothing for None, else the text in double quotes
    // without escapes. Import reads one dotted token and adds it to the name table.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    // The name's index (the number is left out).
    uint32 GetValueHash(const void* Src) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override;
};

// "TextProperty": an FText per element (shared display string and history; never plain data).
class UTextProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UTextProperty, UProperty)
    // The class's constructor function.
    explicit UTextProperty(const FObjectInitializer& Initializer);
    UTextProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    UTextProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);

    bool PassesCPPArgumentByReference() const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    // Same transient and culture-invariant flags and display strings equal ignoring case; a
    // null B is the empty text.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    // A transient text that a persistent archive saves is first replaced, in memory too, by the
    // culture-invariant error text "ERR: Transient text cannot be serialized \"%s\".".
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // As the string kind, with the display string; import stores a culture-invariant text.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override;
};

#define FW_TEXT_PROPERTY_KIND_OF(TCpp, TKind)                                                 \
    template <>                                                                              \
    struct TPropertyKindOf<TCpp> {                                                           \
        static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {    \
            return new TKind(EC_CppProperty, TKind::StaticClass(), Name, Owner, Offset, Flags); \
        }                                                                                    \
    };
FW_TEXT_PROPERTY_KIND_OF(FString, UStrProperty)
FW_TEXT_PROPERTY_KIND_OF(FName, UNameProperty)
FW_TEXT_PROPERTY_KIND_OF(FText, UTextProperty)
#undef FW_TEXT_PROPERTY_KIND_OF
