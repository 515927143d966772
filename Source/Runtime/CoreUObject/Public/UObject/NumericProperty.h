// The numeric property kinds: one integer or floating-point number per element, stored in
// native byte order, constructed by zero-filling, copied by copying bytes and never destroyed.
// UNumericProperty is the abstract base with the family's own slots (conversions to and from
// the widest types and text); TProperty_Numeric<T> implements them for one C++ type, and the
// ten concrete kinds are its named instances. A byte property can carry an enumeration: it
// then stores its value by enumerator name in packages and sends only as many bits as the
// enumeration needs. Same threading rules as every property.
#pragma once

#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"

#include <type_traits>

class UEnum;

class UNumericProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UNumericProperty, UProperty)

    // Text: GetAsText on export. Import reads an integer as an enumerator name (any
    // enumeration's), as "0x" and hexadecimal digits, or as signs and decimal digits, without
    // skipping white space; a floating-point value as signs, digits and '.' and one optional
    // 'f'. The text is converted with SetFromText.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    // ---- Dispatch table: the numeric family's slots, after UProperty's ----
    virtual bool IsFloatingPoint() const;                                    // 1
    virtual bool IsInteger() const;                                          // 2
    // The enumeration of a byte property; null for every other kind.
    virtual UEnum* GetEnum() const;                                          // 3
    // Integer kinds keep the low bits; floating-point kinds convert.
    virtual void SetFromSignedInteger(void* Data, int64 Value) const;        // 4
    virtual void SetFromUnsignedInteger(void* Data, uint64 Value) const;     // 5
    // Integer kinds truncate toward zero; a value the conversion cannot hold (or NaN) stores
    // the integer-indefinite pattern (the lowest value of the conversion's width).
    virtual void SetFromFloatingPoint(void* Data, double Value) const;       // 6
    // Decimal text for the integer kinds (uint64 also takes "0x" hexadecimal and leading-"0"
    // octal), C library floating-point text for float and double.
    virtual void SetFromText(void* Data, const TCHAR* Value) const;          // 7
    virtual int64 GetAsSignedInteger(const void* Data) const;                // 8
    virtual uint64 GetAsUnsignedInteger(const void* Data) const;             // 9
    virtual double GetAsFloatingPoint(const void* Data) const;               // 10
    // printf "%d", "%u", "%lld", "%llu" or "%f" by kind.
    virtual FString GetAsText(const void* Data) const;                       // 11
};

// One numeric kind over the C++ type T (int8 ... uint64, float, double).
template <typename T>
class TProperty_Numeric : public UNumericProperty {
public:
    using TCppType = T;

    // Creation path: ElementSize is the value size; the rest comes from SerializeToArchive.
    TProperty_Numeric(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Native registration: adds the computed flags and CPF_NativeDeclared to InFlags.
    TProperty_Numeric(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags);
    // The class's constructor function: ElementSize is the value size.
    explicit TProperty_Numeric(const FObjectInitializer& Initializer) : UNumericProperty(Initializer) {
        ElementSize = int32(sizeof(T));
    }
    explicit TProperty_Numeric(FVTableHelper& Helper) : UNumericProperty(Helper) {}

    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    void LinkValueLayout(FArchive& Ar) override;
    // Integers by value; floating point as numbers, where an unordered pair (a NaN) counts as
    // identical and -0.0 equals 0.0. A null B is the value 0.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    uint32 GetValueHash(const void* Src) const override;
    void ResetValue(void* Data) const override;
    void InitializeValues(void* Dest) const override;
    int32 GetValueAlignment() const override;

    bool IsFloatingPoint() const override;
    bool IsInteger() const override;
    void SetFromSignedInteger(void* Data, int64 Value) const override;
    void SetFromUnsignedInteger(void* Data, uint64 Value) const override;
    void SetFromFloatingPoint(void* Data, double Value) const override;
    void SetFromText(void* Data, const TCHAR* Value) const override;
    int64 GetAsSignedInteger(const void* Data) const override;
    uint64 GetAsUnsignedInteger(const void* Data) const override;
    double GetAsFloatingPoint(const void* Data) const override;
    FString GetAsText(const void* Data) const override;
};

extern template class TProperty_Numeric<uint8>;
extern template class TProperty_Numeric<int8>;
extern template class TProperty_Numeric<int16>;
extern template class TProperty_Numeric<uint16>;
extern template class TProperty_Numeric<int32>;
extern template class TProperty_Numeric<uint32>;
extern template class TProperty_Numeric<int64>;
extern template class TProperty_Numeric<uint64>;
extern template class TProperty_Numeric<float>;
extern template class TProperty_Numeric<double>;

// "ByteProperty": uint8, optionally an index into Enum's value names.
class UByteProperty : public TProperty_Numeric<uint8> {
    DECLARE_OBJECT_CLASS_BODY(UByteProperty, UNumericProperty, UField)
    using TProperty_Numeric<uint8>::TProperty_Numeric;
    // Native registration of an enumerated (InEnum not null) or plain byte.
    UByteProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                  UEnum* InEnum);

    // The base form, then Enum as an object reference (preloaded when it still needs loading).
    void SerializeToArchive(FArchive& Ar) override;
    // With an enumeration "TEnumAsByte<E>", or E alone for a by-value argument or return value
    // (CPPF_ArgumentOrReturnValue), E being the enumeration's type text or else its name.
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    // With an enumeration a package stores the enumerator's name (None for the marker or an
    // out-of-range value); a name the enumeration lacks loads as the marker.
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    // 8 bits, or with an enumeration of N names CeilLog2(N - 1) bits.
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // Unless PPF_EnumsAsNumbers: the enumerator's short name, or "(INVALID)" for the marker
    // (written under PPF_ClipboardCopy) and values beyond it; import takes one of Enum's names
    // before the number reading rule.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    UEnum* GetEnum() const override;

    // Bits a network archive carries for one value.
    int32 GetNetBitCount() const;

    UEnum* Enum = nullptr;
};

// The other kinds, named by their stored type names.
class UInt8Property : public TProperty_Numeric<int8> {
    DECLARE_OBJECT_CLASS_BODY(UInt8Property, UNumericProperty, UField)
    using TProperty_Numeric<int8>::TProperty_Numeric;
};
class UInt16Property : public TProperty_Numeric<int16> {
    DECLARE_OBJECT_CLASS_BODY(UInt16Property, UNumericProperty, UField)
    using TProperty_Numeric<int16>::TProperty_Numeric;
};
class UUInt16Property : public TProperty_Numeric<uint16> {
    DECLARE_OBJECT_CLASS_BODY(UUInt16Property, UNumericProperty, UField)
    using TProperty_Numeric<uint16>::TProperty_Numeric;
};
class UIntProperty : public TProperty_Numeric<int32> {
    DECLARE_OBJECT_CLASS_BODY(UIntProperty, UNumericProperty, UField)
    using TProperty_Numeric<int32>::TProperty_Numeric;
};
class UUInt32Property : public TProperty_Numeric<uint32> {
    DECLARE_OBJECT_CLASS_BODY(UUInt32Property, UNumericProperty, UField)
    using TProperty_Numeric<uint32>::TProperty_Numeric;
};
class UInt64Property : public TProperty_Numeric<int64> {
    DECLARE_OBJECT_CLASS_BODY(UInt64Property, UNumericProperty, UField)
    using TProperty_Numeric<int64>::TProperty_Numeric;
};
class UUInt64Property : public TProperty_Numeric<uint64> {
    DECLARE_OBJECT_CLASS_BODY(UUInt64Property, UNumericProperty, UField)
    using TProperty_Numeric<uint64>::TProperty_Numeric;
};
class UFloatProperty : public TProperty_Numeric<float> {
    DECLARE_OBJECT_CLASS_BODY(UFloatProperty, UNumericProperty, UField)
    using TProperty_Numeric<float>::TProperty_Numeric;
};
class UDoubleProperty : public TProperty_Numeric<double> {
    DECLARE_OBJECT_CLASS_BODY(UDoubleProperty, UNumericProperty, UField)
    using TProperty_Numeric<double>::TProperty_Numeric;
};

// ---- Member types the native property builder describes with these kinds ----
#define FW_NUMERIC_PROPERTY_KIND_OF(TCpp, TKind)                                              \
    template <>                                                                              \
    struct TPropertyKindOf<TCpp> {                                                           \
        static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {    \
            return new TKind(EC_CppProperty, TKind::StaticClass(), Name, Owner, Offset, Flags); \
        }                                                                                    \
    };
FW_NUMERIC_PROPERTY_KIND_OF(int8, UInt8Property)
FW_NUMERIC_PROPERTY_KIND_OF(int16, UInt16Property)
FW_NUMERIC_PROPERTY_KIND_OF(uint16, UUInt16Property)
FW_NUMERIC_PROPERTY_KIND_OF(int32, UIntProperty)
FW_NUMERIC_PROPERTY_KIND_OF(uint32, UUInt32Property)
FW_NUMERIC_PROPERTY_KIND_OF(int64, UInt64Property)
FW_NUMERIC_PROPERTY_KIND_OF(uint64, UUInt64Property)
FW_NUMERIC_PROPERTY_KIND_OF(float, UFloatProperty)
FW_NUMERIC_PROPERTY_KIND_OF(double, UDoubleProperty)
#undef FW_NUMERIC_PROPERTY_KIND_OF

template <>
struct TPropertyKindOf<uint8> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UByteProperty(EC_CppProperty, UByteProperty::StaticClass(), Name, Owner, Offset, Flags, nullptr);
    }
};

// A one-byte enumeration declared with DECLARE_SCRIPT_ENUM is a byte carrying its UEnum.
template <typename E>
struct TPropertyKindOf<E, std::enable_if_t<std::is_enum_v<E> && sizeof(E) == 1 && CNativeScriptEnum<E>>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UByteProperty(EC_CppProperty, UByteProperty::StaticClass(), Name, Owner, Offset, Flags,
                                 TNativeEnumOf<E>::Get());
    }
};
