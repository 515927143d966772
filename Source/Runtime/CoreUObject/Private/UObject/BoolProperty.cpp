/*
 * Describes a reflected boolean stored either as a whole native bool or as one flag inside a
 * bitfield unit of 1, 2, 4 or 8 bytes. SetStorageLayout reduces a storage size and a bit mask to
 * ElementSize, ByteIndex and two byte masks. The copy, reset, compare and import paths here then
 * touch only the byte at ByteIndex, and only the bits in FieldBits within it, so other members
 * sharing the unit keep their bits. Requesting a C++ type, macro kind or alignment for a bitfield
 * whose size is not 1, 2, 4 or 8 ends in a fatal error.
 */
#include "UObject/BoolProperty.h"

#include "Internationalization/Text.h"
#include "Serialization/Archive.h"
#include "UObject/PropertyPortText.h"

namespace BoolKind {

// Reports the property's name and ElementSize and never returns, so a switch may end with it
// instead of a return value.
FW_NORETURN void UnsupportedSize(const UBoolProperty* Property) {
    LowLevelFatalError(__FILE__, __LINE__, u"Unsupported UBoolProperty %s size %d.", *Property->GetFName().ToString(),
                       Property->ElementSize);
}

// Address of the flag byte of array element Element: elements lie ElementSize apart and the flag
// sits ByteIndex into each. For a 4-byte unit with ByteIndex 2, element 3 is at Base + 3*4 + 2 =
// Base + 14.
FORCEINLINE uint8* ElementByte(const UBoolProperty* Property, void* Base, int32 Element) {
    return static_cast<uint8*>(Base) + Element * Property->ElementSize + Property->ByteIndex;
}

// The display string of the localized word of namespace "Core".
FString LocalizedCoreWord(const TCHAR* Key) { return FText::CreateLocalizedLiteral(Key, u"Core", Key).ToString(); }

// True when Token equals, ignoring case, the digit, the word, the word's localized Core text, the
// answer word or its localized text, so "yes", "TRUE" and "1" all match the true set. The
// localized texts are built again on every call.
bool MatchesAnyWord(const FString& Token, const TCHAR* Digit, const TCHAR* Word, const TCHAR* Answer) {
    return Token.Equals(FString(Digit), ESearchCase::IgnoreCase) || Token.Equals(FString(Word), ESearchCase::IgnoreCase) ||
           Token.Equals(LocalizedCoreWord(Word), ESearchCase::IgnoreCase) ||
           Token.Equals(FString(Answer), ESearchCase::IgnoreCase) ||
           Token.Equals(LocalizedCoreWord(Answer), ESearchCase::IgnoreCase);
}

} // namespace BoolKind

UBoolProperty::UBoolProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    // Internal construction starts as a one-byte bitfield using bit 0.
    SetStorageLayout(1, false, 1);
}

UBoolProperty::UBoolProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                             uint64 InBitMask, uint32 InStorageSize, bool bIsNativeBool)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags) {
    // SetStorageLayout below recomputes all four of these fields.
    StorageSize = 0;
    ByteIndex = 0;
    ValueMask = 0x01;
    FieldBits = 0x01;
    SetStorageLayout(InStorageSize, bIsNativeBool, InBitMask);
}

// A native bool is plain old data and zero-constructible, with ValueMask 1 and FieldBits 0xFF, so
// the whole byte is cleared and compared. A bitfield keeps only the no-destructor flag, because
// its unit is shared with other members. Its flag byte is the first nonzero byte of BitMask within
// Size and within 8 bytes, and that byte becomes both masks.
void UBoolProperty::SetStorageLayout(uint32 Size, bool bIsNativeBool, uint64 BitMask) {
    if (bIsNativeBool) {
        PropertyFlags |= CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;
    } else {
        PropertyFlags &= ~uint64(CPF_IsPlainOldData | CPF_ZeroConstructor);
        PropertyFlags |= CPF_NoDestructor;
    }
    // A zero mask is treated as bit 0 of the first byte.
    if (BitMask == 0) BitMask = 1;
    ElementSize = int32(Size);
    StorageSize = uint8(Size);
    ByteIndex = 0;
    if (bIsNativeBool) {
        ValueMask = 0x01;
        FieldBits = 0xFF;
        return;
    }
    ValueMask = 0;
    // Example: Size 4 and BitMask 0x00040000 give bytes 0 and 1 as zero and byte 2 as 0x04, so
    // ByteIndex is 2 and ValueMask is 0x04.
    for (uint32 Index = 0; Index < Size && Index < 8; ++Index) {
        const uint8 Byte = uint8(BitMask >> (Index * 8));
        if (Byte != 0) {
            ByteIndex = uint8(Index);
            ValueMask = Byte;
            break;
        }
    }
    // A mask without a bit inside the unit leaves both masks empty at byte 0: ByteIndex never
    // points past the unit, so no access leaves the value's own bytes.
    FieldBits = ValueMask;
}

// After the base data it writes the element size and a native-bool byte, which is saved as 0 for
// class default objects and pending-kill objects. On load the layout is rebuilt from those two
// bytes with mask 1, so a loaded bitfield uses bit 0 of byte 0.
void UBoolProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    uint8 SizeByte = uint8(ElementSize);
    Ar << SizeByte;
    uint8 NativeByte =
        (Ar.IsSaving() && !HasAnyFlags(RF_ClassDefaultObject | RF_PendingKill) && IsNativeBool()) ? 1 : 0;
    Ar << NativeByte;
    if (Ar.IsLoading() && !HasAnyFlags(RF_PendingKill)) SetStorageLayout(SizeByte, NativeByte != 0, 1);
}

FString UBoolProperty::GetCPPMacroKind(FString&) const {
    if (IsNativeBool()) return FString(u"UBOOL");
    switch (ElementSize) {
    case 1: return FString(u"UBOOL8");
    case 2: return FString(u"UBOOL16");
    case 4: return FString(u"UBOOL32");
    case 8: return FString(u"UBOOL64");
    default: BoolKind::UnsupportedSize(this);
    }
}

FString UBoolProperty::GetCPPType(FString*, uint32 CPPExportFlags) const {
    // Both flags must be set together for a bitfield to be exported as bool; either flag alone
    // still yields the unsigned integer type of the unit size.
    const uint32 AsBool = CPPF_ArgumentOrReturnValue | CPPF_BitFieldAsBool;
    if (IsNativeBool() || (CPPExportFlags & AsBool) == AsBool) return FString(u"bool");
    switch (ElementSize) {
    case 1: return FString(u"uint8");
    case 2: return FString(u"uint16");
    case 4: return FString(u"uint32");
    case 8: return FString(u"uint64");
    default: BoolKind::UnsupportedSize(this);
    }
}

FString UBoolProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

// Restores ElementSize from StorageSize and re-applies the native-versus-bitfield flag rules of
// SetStorageLayout. ByteIndex and both masks stay as they are.
void UBoolProperty::LinkValueLayout(FArchive&) {
    ElementSize = StorageSize;
    if (IsNativeBool()) {
        PropertyFlags |= CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;
    } else {
        PropertyFlags &= ~uint64(CPF_IsPlainOldData | CPF_ZeroConstructor);
        PropertyFlags |= CPF_NoDestructor;
    }
}

bool UBoolProperty::Identical(const void* A, const void* B, uint32) const {
    // A null B stands for the default, so A matches only when it is false.
    if (B == nullptr) return !GetPropertyValue(A);
    const uint8 ByteA = static_cast<const uint8*>(A)[ByteIndex];
    const uint8 ByteB = static_cast<const uint8*>(B)[ByteIndex];
    // Only the flag bits are compared: with FieldBits 0x04, bytes 0x05 and 0x04 are identical
    // because they differ only in bit 0.
    return ((ByteA ^ ByteB) & FieldBits) == 0;
}

void UBoolProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    // The value travels as one byte, 0 or 1, and is written back afterwards, so the same code both
    // saves and loads.
    uint8 Byte = GetPropertyValue(Value) ? 1 : 0;
    Ar.Serialize(&Byte, 1);
    SetPropertyValue(Value, Byte != 0);
}

bool UBoolProperty::SerializeItemForNetwork(FArchive& Ar, UPackageMap*, void* Data) const {
    uint8 Byte = GetPropertyValue(Data) ? 1 : 0;
    // On the network the value is a single bit.
    Ar.SerializeBits(&Byte, 1);
    SetPropertyValue(Data, Byte != 0);
    return true;
}

void UBoolProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Element = 0; Element < Count; ++Element) {
        uint8* DestByte = BoolKind::ElementByte(this, Dest, Element);
        const uint8 SrcByte = *BoolKind::ElementByte(this, const_cast<void*>(Src), Element);
        *DestByte = uint8((SrcByte & FieldBits) | (*DestByte & ~FieldBits));
    }
}

void UBoolProperty::ResetValue(void* Data) const {
    static_cast<uint8*>(Data)[ByteIndex] &= uint8(~FieldBits);
}

void UBoolProperty::InitializeValues(void* Dest) const {
    // Clears the flag in each of the ArrayDim elements and leaves the rest of every unit
    // untouched.
    for (int32 Element = 0; Element < ArrayDim; ++Element) *BoolKind::ElementByte(this, Dest, Element) &= uint8(~FieldBits);
}

int32 UBoolProperty::GetValueAlignment() const {
    if (ElementSize == 1 || ElementSize == 2 || ElementSize == 4 || ElementSize == 8) return ElementSize;
    BoolKind::UnsupportedSize(this);
}

void UBoolProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32,
                                   UObject*) const {
    // Always exports the English words, which ImportText accepts back.
    ValueStr += GetPropertyValue(PropertyValue) ? u"True" : u"False";
}

// Returns the position after the token. It returns null for a null buffer, for an unreadable token
// and for a word outside both sets, and Data is unchanged in those cases.
const TCHAR* UBoolProperty::ImportText(const TCHAR* Buffer, void* Data, int32, UObject*, FOutputDevice*) const {
    if (Buffer == nullptr) return nullptr;
    FString Token;
    const TCHAR* End = ReadToken(Buffer, Token, false);
    if (End == nullptr) return nullptr;
    uint8& Byte = static_cast<uint8*>(Data)[ByteIndex];
    if (BoolKind::MatchesAnyWord(Token, u"1", u"True", u"Yes")) {
        // Setting ORs in only ValueMask, while clearing removes all of FieldBits; for a native
        // bool this sets bit 0 or zeroes the whole byte.
        Byte |= ValueMask;
    } else if (BoolKind::MatchesAnyWord(Token, u"0", u"False", u"No")) {
        Byte &= uint8(~FieldBits);
    } else {
        return nullptr;
    }
    return End;
}
