/*
 * Implements the numeric property family: a base class whose virtual slots default to an integer
 * with no enumeration and inert setters and getters, a template TProperty_Numeric<T> that
 * overrides them for ten element types, and UByteProperty, a uint8 property that can be tied to a
 * UEnum. TProperty_Numeric reads and writes values through memcpy helpers, so an address need not
 * be aligned for T. Values move between kinds through the SetFrom* and GetAs* slots. The base text
 * import scans how far a number reaches and hands the buffer to SetFromText. UByteProperty first
 * tries enumerator names and stores enumerated bytes by name in archives.
 */
#include "UObject/NumericProperty.h"

#include "HAL/MemoryOps.h"
#include "Misc/Char.h"
#include "Misc/CString.h"
#include "Serialization/Archive.h"
#include "UObject/Enum.h"
#include "UObject/PropertyPortText.h"

#include <cstring>
#include <type_traits>

namespace NumericKinds {

// Added to the flags by the native constructors: the layout-derived flags and the marker bit.
constexpr uint64 NativeConstructorFlags = CPF_NativeDeclared | CPF_ComputedFlags;
// Checks the combined value at compile time, so a change to either flag definition is caught here.
static_assert(NativeConstructorFlags == 0x8001040000200ull, "native numeric constructor flags");

// 2^63, which a double holds exactly; it is the first value an int64 conversion cannot hold.
constexpr double TwoPow63 = 9223372036854775808.0;

// Truncation toward zero through a 32-bit or 64-bit conversion. A value the conversion cannot
// hold, and NaN, give the lowest value of the width: the processor's integer-indefinite result,
// which callers of the native program saw, here without relying on an undefined cast.
FORCEINLINE int32 TruncToInt32(double Value) {
    // The range test is negated so that NaN, which fails every comparison, also takes the
    // INT32_MIN path. The open bounds admit -2147483648.9, which truncates to INT32_MIN, and
    // 2147483647.9, which truncates to INT32_MAX, but not 3e9.
    if (!(Value > -2147483649.0 && Value < 2147483648.0)) return INT32_MIN;
    return int32(Value);
}
FORCEINLINE int64 TruncToInt64(double Value) {
    // The same negated test sends NaN, both infinities and anything from 2^63 up to INT64_MIN;
    // -2^63 itself passes because it is exact.
    if (!(Value >= -TwoPow63 && Value < TwoPow63)) return INT64_MIN;
    return int64(Value);
}
// Values from 2^63 on are reduced by 2^63 for the signed conversion and get the top bit back.
FORCEINLINE uint64 TruncToUInt64(double Value) {
    // Example: 2^63 + 2048 becomes 2048 before the conversion and 0x8000000000000800 after the OR.
    // Values from 2^64 up still reduce to at least 2^63, convert to INT64_MIN and come out as the
    // top bit alone. Negatives such as -1.0 take the second path and wrap to all ones.
    if (Value >= TwoPow63) return uint64(TruncToInt64(Value - TwoPow63)) | (uint64(1) << 63);
    return uint64(TruncToInt64(Value));
}

// Maps each element type to the name GetCPPType returns; only the ten specialisations below exist,
// so any other T fails to compile where CppType is used.
template <typename T>
struct TTraits;
template <>
struct TTraits<uint8> {
    static constexpr const TCHAR* CppType = u"uint8";
};
template <>
struct TTraits<int8> {
    static constexpr const TCHAR* CppType = u"int8";
};
template <>
struct TTraits<int16> {
    static constexpr const TCHAR* CppType = u"int16";
};
template <>
struct TTraits<uint16> {
    static constexpr const TCHAR* CppType = u"uint16";
};
template <>
struct TTraits<int32> {
    static constexpr const TCHAR* CppType = u"int32";
};
template <>
struct TTraits<uint32> {
    static constexpr const TCHAR* CppType = u"uint32";
};
template <>
struct TTraits<int64> {
    static constexpr const TCHAR* CppType = u"int64";
};
template <>
struct TTraits<uint64> {
    static constexpr const TCHAR* CppType = u"uint64";
};
template <>
struct TTraits<float> {
    static constexpr const TCHAR* CppType = u"float";
};
template <>
struct TTraits<double> {
    static constexpr const TCHAR* CppType = u"double";
};

template <typename T>
constexpr bool IsFloat = std::is_floating_point_v<T>;

// Copying through memcpy lets Data be unaligned for T without breaking aliasing rules; Data must
// hold at least sizeof(T) bytes.
template <typename T>
FORCEINLINE T Read(const void* Data) {
    T Value;
    std::memcpy(&Value, Data, sizeof(T));
    return Value;
}
template <typename T>
FORCEINLINE void Write(void* Data, T Value) {
    std::memcpy(Data, &Value, sizeof(T));
}

// 64-bit values hash as the low word plus 23 times the high word.
FORCEINLINE uint32 Hash64(uint64 Bits) { return uint32(Bits + (Bits >> 32) * 23); }

// The smallest B with 2^B >= Value; 0 for 0 and 1.
FORCEINLINE int32 CeilLog2(uint32 Value) {
    // Counts up until 2^Bits reaches Value: 4 gives 2 and 5 gives 3. The cap at 32 stops the loop
    // for values above 2^31, which all give 32.
    int32 Bits = 0;
    while (Bits < 32 && (uint64(1) << Bits) < Value) ++Bits;
    return Bits;
}

} // namespace NumericKinds

// ---- UNumericProperty: the family's base slots ----

bool UNumericProperty::IsFloatingPoint() const { return false; }
// Base defaults: an integer with no enumeration whose setters ignore their input and whose getters
// return zero or empty text. TProperty_Numeric overrides all of them except GetEnum.
bool UNumericProperty::IsInteger() const { return true; }
UEnum* UNumericProperty::GetEnum() const { return nullptr; }
void UNumericProperty::SetFromSignedInteger(void*, int64) const {}
void UNumericProperty::SetFromUnsignedInteger(void*, uint64) const {}
void UNumericProperty::SetFromFloatingPoint(void*, double) const {}
void UNumericProperty::SetFromText(void*, const TCHAR*) const {}
int64 UNumericProperty::GetAsSignedInteger(const void*) const { return 0; }
uint64 UNumericProperty::GetAsUnsignedInteger(const void*) const { return 0; }
double UNumericProperty::GetAsFloatingPoint(const void*) const { return 0.0; }
FString UNumericProperty::GetAsText(const void*) const { return FString(); }

// Export goes through GetAsText, so the text uses the kind's printf format; the default value,
// parent and port flags play no part here.
void UNumericProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32,
                                      UObject*) const {
    ValueStr += GetAsText(PropertyValue);
}

// Returns the position just past the number, or null when nothing could be read. The scan only
// finds that end point: the whole buffer, including what follows End, is passed to SetFromText,
// whose parser stops by itself. Example: for an int32, "12abc" stores 12 and returns a pointer to
// "abc".
const TCHAR* UNumericProperty::ImportText(const TCHAR* Buffer, void* Data, int32, UObject*, FOutputDevice*) const {
    if (Buffer == nullptr) return nullptr;
    const TCHAR* End = Buffer;
    if (IsInteger()) {
        if (FChar::IsAlpha(*Buffer)) {
            // An enumerator of any enumeration; the word is never added to the name table.
            const int32 EnumIndex = UEnum::ParseEnum(End);
            // End is returned as ParseEnum left it; INDEX_NONE means the word named no enumerator,
            // and the import fails.
            if (EnumIndex == INDEX_NONE) return nullptr;
            SetFromSignedInteger(Data, EnumIndex);
            return End;
        }
        // A 0x or 0X prefix switches the scan to hex digits; the prefix alone is accepted, and the
        // scan returns just past it.
        if (Buffer[0] == u'0' && (Buffer[1] == u'x' || Buffer[1] == u'X')) {
            End += 2;
            while (FChar::IsHexDigit(*End)) ++End;
        } else {
            while (*End == u'+' || *End == u'-') ++End;
            while (FChar::IsDigit(*End)) ++End;
            // Signs are skipped before the digits, and only text with neither signs nor digits is
            // rejected, so a lone "-" passes this check.
            if (End == Buffer) return nullptr;
        }
    } else {
        while (*End == u'+' || *End == u'-' || *End == u'.' || FChar::IsDigit(*End)) ++End;
        // A float scan takes signs, dots and digits in any order plus one trailing f. Nothing is
        // rejected here, so an empty scan still calls SetFromText and returns Buffer unchanged.
        if (*End == u'f' || *End == u'F') ++End;
    }
    SetFromText(Data, Buffer);
    return End;
}

// ---- TProperty_Numeric ----

template <typename T>
TProperty_Numeric<T>::TProperty_Numeric(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter,
                                        FName InName)
    : UNumericProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    // The internal constructor always takes the size from T.
    ElementSize = int32(sizeof(T));
}

// Native declarations add NativeConstructorFlags to the caller's flags; the other seven kinds get
// their size later from LinkValueLayout.
template <typename T>
TProperty_Numeric<T>::TProperty_Numeric(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                        uint64 InFlags)
    : UNumericProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | NumericKinds::NativeConstructorFlags) {
    // Registration code of these three kinds relies on the size before linking.
    if constexpr (std::is_same_v<T, uint8> || std::is_same_v<T, int32> || std::is_same_v<T, float>) {
        ElementSize = int32(sizeof(T));
    }
}

// Ignores the extended-type output and the export flags; UByteProperty overrides this to name its
// enumeration.
template <typename T>
FString TProperty_Numeric<T>::GetCPPType(FString*, uint32) const {
    return FString(NumericKinds::TTraits<T>::CppType);
}

template <typename T>
FString TProperty_Numeric<T>::GetCPPTypeForwardDeclaration() const {
    return FString();
}

// Linking fixes the size and marks the value as plain old data that needs no destructor and is
// constructed as zero, the state InitializeValues and ResetValue write.
template <typename T>
void TProperty_Numeric<T>::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(T));
    PropertyFlags |= CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;
}

template <typename T>
bool TProperty_Numeric<T>::Identical(const void* A, const void* B, uint32) const {
    const T ValueA = NumericKinds::Read<T>(A);
    const T ValueB = B ? NumericKinds::Read<T>(B) : T(0);
    if constexpr (NumericKinds::IsFloat<T>) {
        return !(ValueA < ValueB) && !(ValueB < ValueA);
    } else {
        return ValueA == ValueB;
    }
}

template <typename T>
void TProperty_Numeric<T>::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    // One-byte kinds have no byte order and are moved as raw bytes; wider kinds go through the
    // archive's byte-order path.
    if constexpr (sizeof(T) == 1) {
        Ar.Serialize(Value, 1);
    } else {
        Ar.ByteOrderSerialize(Value, int32(sizeof(T)));
    }
}

template <typename T>
void TProperty_Numeric<T>::CopyValues(void* Dest, const void* Src, int32 Count) const {
    // Memmove tolerates overlapping ranges; copying onto itself, or a count of zero or less, does
    // nothing.
    if (Dest != Src && Count > 0) FMemoryOps::Memmove(Dest, Src, SIZE_T(Count) * sizeof(T));
}

// Floats hash as their raw bits, and 64-bit kinds hash their bits through Hash64. Narrower signed
// values are sign-extended, so an int8 of -1 hashes as 0xFFFFFFFF; unsigned ones are
// zero-extended.
template <typename T>
uint32 TProperty_Numeric<T>::GetValueHash(const void* Src) const {
    const T Value = NumericKinds::Read<T>(Src);
    if constexpr (std::is_same_v<T, float>) {
        return NumericKinds::Read<uint32>(Src);
    } else if constexpr (sizeof(T) == 8) {
        return NumericKinds::Hash64(NumericKinds::Read<uint64>(Src));
    } else if constexpr (std::is_signed_v<T>) {
        return uint32(int32(Value));
    } else {
        return uint32(Value);
    }
}

template <typename T>
void TProperty_Numeric<T>::ResetValue(void* Data) const {
    NumericKinds::Write<T>(Data, T(0));
}

template <typename T>
void TProperty_Numeric<T>::InitializeValues(void* Dest) const {
    // Zeroes ArrayDim consecutive elements, each sizeof(T) bytes, starting at Dest.
    for (int32 Index = 0; Index < ArrayDim; ++Index) NumericKinds::Write<T>(static_cast<uint8*>(Dest) + Index * sizeof(T), T(0));
}

template <typename T>
int32 TProperty_Numeric<T>::GetValueAlignment() const {
    return int32(alignof(T));
}

template <typename T>
bool TProperty_Numeric<T>::IsFloatingPoint() const {
    return NumericKinds::IsFloat<T>;
}

template <typename T>
bool TProperty_Numeric<T>::IsInteger() const {
    return !NumericKinds::IsFloat<T>;
}

// A plain conversion: out-of-range values keep only their low bits, so 300 written into a uint8
// stores 44.
template <typename T>
void TProperty_Numeric<T>::SetFromSignedInteger(void* Data, int64 Value) const {
    NumericKinds::Write<T>(Data, T(Value));
}

template <typename T>
void TProperty_Numeric<T>::SetFromUnsignedInteger(void* Data, uint64 Value) const {
    NumericKinds::Write<T>(Data, T(Value));
}

// Integer kinds truncate toward zero under the range rules of the Trunc helpers. int8 and int16 go
// through the 32-bit path; uint8, uint16, uint32 and int64 go through the 64-bit one; both then
// narrow. Example: -1.5 into a uint8 truncates to -1 and stores 255, and 3e9 into an int32 stores
// INT32_MIN.
template <typename T>
void TProperty_Numeric<T>::SetFromFloatingPoint(void* Data, double Value) const {
    T Result;
    if constexpr (NumericKinds::IsFloat<T>) {
        Result = T(Value);
    } else if constexpr (std::is_same_v<T, uint64>) {
        Result = NumericKinds::TruncToUInt64(Value);
    } else if constexpr (std::is_same_v<T, int8> || std::is_same_v<T, int16> || std::is_same_v<T, int32>) {
        Result = T(NumericKinds::TruncToInt32(Value));
    } else {
        Result = T(NumericKinds::TruncToInt64(Value));
    }
    NumericKinds::Write<T>(Data, Result);
}

// Floats parse as double and then narrow, and uint64 uses Strtoui64 with base 0. uint32 and int64
// need Atoi64 to cover their range; the remaining kinds parse with Atoi and narrow.
template <typename T>
void TProperty_Numeric<T>::SetFromText(void* Data, const TCHAR* Value) const {
    T Result;
    if constexpr (NumericKinds::IsFloat<T>) {
        Result = T(FCString::Atod(Value));
    } else if constexpr (std::is_same_v<T, uint64>) {
        Result = FCString::Strtoui64(Value, nullptr, 0);
    } else if constexpr (std::is_same_v<T, uint32> || std::is_same_v<T, int64>) {
        Result = T(FCString::Atoi64(Value));
    } else {
        Result = T(FCString::Atoi(Value));
    }
    NumericKinds::Write<T>(Data, Result);
}

// Floats truncate toward zero; NaN and values beyond the int64 range give INT64_MIN.
template <typename T>
int64 TProperty_Numeric<T>::GetAsSignedInteger(const void* Data) const {
    const T Value = NumericKinds::Read<T>(Data);
    if constexpr (NumericKinds::IsFloat<T>) {
        return NumericKinds::TruncToInt64(double(Value));
    } else {
        return int64(Value);
    }
}

// Signed kinds are sign-extended first, so an int8 of -1 reads as 2^64-1; floats go through
// TruncToUInt64.
template <typename T>
uint64 TProperty_Numeric<T>::GetAsUnsignedInteger(const void* Data) const {
    const T Value = NumericKinds::Read<T>(Data);
    if constexpr (NumericKinds::IsFloat<T>) {
        return NumericKinds::TruncToUInt64(double(Value));
    } else if constexpr (std::is_signed_v<T>) {
        return uint64(int64(Value));
    } else {
        return uint64(Value);
    }
}

// Exact for every kind up to 32 bits; 64-bit integers above 2^53 can round.
template <typename T>
double TProperty_Numeric<T>::GetAsFloatingPoint(const void* Data) const {
    return double(NumericKinds::Read<T>(Data));
}

// Floats print with %f and six decimals, so 0.1f exports as 0.100000 and very small values as
// 0.000000. The width-specific formats keep 64-bit integers whole.
template <typename T>
FString TProperty_Numeric<T>::GetAsText(const void* Data) const {
    const T Value = NumericKinds::Read<T>(Data);
    if constexpr (NumericKinds::IsFloat<T>) {
        return FString::Printf(u"%f", double(Value));
    } else if constexpr (sizeof(T) == 8 && std::is_signed_v<T>) {
        return FString::Printf(u"%lld", (long long)Value);
    } else if constexpr (sizeof(T) == 8) {
        return FString::Printf(u"%llu", (unsigned long long)Value);
    } else if constexpr (std::is_signed_v<T>) {
        return FString::Printf(u"%d", int32(Value));
    } else {
        return FString::Printf(u"%u", uint32(Value));
    }
}

// Instantiates the template for exactly the ten element types that TTraits names.
template class TProperty_Numeric<uint8>;
template class TProperty_Numeric<int8>;
template class TProperty_Numeric<int16>;
template class TProperty_Numeric<uint16>;
template class TProperty_Numeric<int32>;
template class TProperty_Numeric<uint32>;
template class TProperty_Numeric<int64>;
template class TProperty_Numeric<uint64>;
template class TProperty_Numeric<float>;
template class TProperty_Numeric<double>;

// ---- UByteProperty ----

UByteProperty::UByteProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                             UEnum* InEnum)
    : TProperty_Numeric<uint8>(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags) {
    // Enum may be null; the value overrides below then fall back to plain uint8 handling.
    Enum = InEnum;
}

UEnum* UByteProperty::GetEnum() const { return Enum; }

// Writes the base data first and the enumeration reference second; loading reads them in the same
// order.
void UByteProperty::SerializeToArchive(FArchive& Ar) {
    TProperty_Numeric<uint8>::SerializeToArchive(Ar);
    UObject* EnumObject = Enum;
    Ar << EnumObject;
    if (Ar.IsLoading()) {
        // A stored reference to something that is not an enumeration must never be used as one.
        Enum = HasAnyCastFlags(EnumObject, CASTCLASS_Enum) ? static_cast<UEnum*>(EnumObject) : nullptr;
        // Preloading makes the enumeration's names available before any values that depend on them
        // are read.
        if (Enum != nullptr && Enum->HasAnyFlags(RF_NeedLoad)) Ar.Preload(Enum);
    }
}

// Example: an enumeration named EFoo with no TypeText returns "EFoo" when it is passed as an
// argument that is not an out parameter, or as a return value. Any other use returns
// "TEnumAsByte<EFoo>".
FString UByteProperty::GetCPPType(FString* OutExtendedType, uint32 CPPExportFlags) const {
    if (Enum == nullptr) return TProperty_Numeric<uint8>::GetCPPType(OutExtendedType, CPPExportFlags);
    const FString EnumType = Enum->TypeText.Len() > 0 ? Enum->TypeText : Enum->GetFName().ToString();
    const bool bByValue = (CPPExportFlags & CPPF_ArgumentOrReturnValue) &&
                          (HasAnyPropertyFlags(CPF_ReturnParm) || !HasAnyPropertyFlags(CPF_OutParm));
    return bByValue ? EnumType : FString::Printf(u"TEnumAsByte<%s>", *EnumType);
}

// Without an enumeration the byte is raw. Otherwise an archive that answers ReservedOperation5
// remaps the byte and nothing else is read or written. Saving and loading use the enumerator's
// name, so stored data follows renumbered enumerations.
void UByteProperty::SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const {
    if (Enum == nullptr) {
        TProperty_Numeric<uint8>::SerializeItem(Ar, Value, Defaults);
        return;
    }
    uint8& Byte = *static_cast<uint8*>(Value);
    // The archive's resolves-enumerators query (its place in the archive's dispatch order).
    if (Ar.ReservedOperation5(Enum)) {
        Byte = uint8(Enum->RemapLoadedValue(Ar, Byte));
        return;
    }
    // Archives that neither load nor save get the raw byte.
    if (!Ar.IsLoading() && !Ar.IsSaving()) {
        Ar.Serialize(&Byte, 1);
        return;
    }
    const int32 NameCount = Enum->NumNames();
    if (Ar.IsSaving()) {
        // The last name is never written: with four names (three values and the marker), bytes 0
        // to 2 save their names, and 3 or more save None.
        FName Name = int32(Byte) < NameCount - 1 ? Enum->ValueNames[Byte] : FName();
        Ar << Name;
        return;
    }
    FName Name;
    Ar << Name;
    if (Enum->HasAnyFlags(RF_NeedLoad)) Ar.Preload(Enum);
    // A missing name (-1) reads as 255 and lands on the marker.
    Byte = uint8(Enum->FindEnumIndex(Name));
    // Example with four names: a missing name gives -1, which is stored as 255 and clamped to 3,
    // the marker.
    if (int32(Byte) > NameCount) Byte = uint8(NameCount - 1);
}

// Without an enumeration all 8 bits are sent. With five names, CeilLog2(4) gives 2 bits, and one
// name or none gives 0.
int32 UByteProperty::GetNetBitCount() const {
    if (Enum == nullptr) return 8;
    const int32 NameCount = Enum->NumNames();
    return NumericKinds::CeilLog2(NameCount > 1 ? uint32(NameCount - 1) : 0u);
}

// Writes only the low GetNetBitCount bits of the byte and always reports success.
bool UByteProperty::SerializeItemForNetwork(FArchive& Ar, UPackageMap*, void* Data) const {
    Ar.SerializeBits(Data, GetNetBitCount());
    return true;
}

void UByteProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                   UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const {
    if (Enum == nullptr || (PortFlags & PPF_EnumsAsNumbers)) {
        TProperty_Numeric<uint8>::ExportTextItem(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
        return;
    }
    // Example with five names: values 0 to 3 export as short names. The marker, 4, exports as
    // (INVALID) unless the text is for the clipboard, and 5 or more always do.
    const int32 Value = *static_cast<const uint8*>(PropertyValue);
    // The last name is the marker; copy and paste may carry it.
    const int32 Limit = Enum->NumNames() - ((PortFlags & PPF_ClipboardCopy) ? 0 : 1);
    ValueStr += Value < Limit ? Enum->GetShortNameByIndex(Value) : FString(u"(INVALID)");
}

// Tries the token as a name in this property's enumeration first. An unknown token, or the
// EnumsAsNumbers flag, falls back to the numeric import, which also accepts enumerator words of
// any enumeration.
const TCHAR* UByteProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                       FOutputDevice* ErrorText) const {
    if (Buffer == nullptr) return nullptr;
    if (Enum != nullptr && !(PortFlags & PPF_EnumsAsNumbers)) {
        FString Token;
        if (const TCHAR* End = ReadToken(Buffer, Token, true)) {
            const int32 EnumIndex = Enum->FindEnumIndex(FName(*Token));
            if (EnumIndex != INDEX_NONE) {
                *static_cast<uint8*>(Data) = uint8(EnumIndex);
                return End;
            }
        }
    }
    return TProperty_Numeric<uint8>::ImportText(Buffer, Data, PortFlags, OwnerObject, ErrorText);
}
