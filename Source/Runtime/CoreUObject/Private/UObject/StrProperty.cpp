/*
 * Gives three text-like property kinds their value handling: FString values, FName values and
 * FText values. The StringKinds helpers hold what they share: the mask of flags that each
 * LinkValueLayout rewrites, typed element pointers for the per-element loops, and the quoting
 * rules the string and text kinds use when a value sits nested inside a larger one. Each
 * LinkValueLayout resets ElementSize and the computed flags. That way the flags describe the value
 * type whatever loading or the constructor set before. Construction, copying and destruction then
 * follow those flags: strings and names are zeroed into being, and texts are
 * placement-constructed.
 */
#include "UObject/StrProperty.h"

#include "HAL/MemoryOps.h"
#include "Internationalization/Text.h"
#include "Misc/Crc.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/PropertyPortText.h"

#include <new>

namespace StringKinds {

// The flags LinkValueLayout derives from the value type; every flag outside this mask is left as
// the constructor or loading set it.
constexpr uint64 AllComputed = CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;

FORCEINLINE void SetComputedFlags(UProperty* Property, uint64 Computed) {
    // Clears all three computed flags and then sets exactly Computed: a name property ends with
    // all three, a text property with none, and a flag left over from an earlier link is dropped.
    Property->PropertyFlags = (Property->PropertyFlags & ~AllComputed) | Computed;
}

// Address of element Index in a contiguous run of T starting at Base; the stride is sizeof(T),
// which matches the ElementSize each kind sets.
template <typename T>
FORCEINLINE T* Element(void* Base, int32 Index) {
    return static_cast<T*>(Base) + Index;
}
template <typename T>
FORCEINLINE const T* Element(const void* Base, int32 Index) {
    return static_cast<const T*>(Base) + Index;
}

// The text of a string or text value: as it is, or nested as the escaped characters in quotes
// (nothing at all for an empty value).
void ExportCharacters(FString& ValueStr, const FString& Characters, int32 PortFlags) {
    if (!(PortFlags & PPF_NestedValue)) {
        ValueStr += Characters;
    } else if (!Characters.IsEmpty()) {
        ValueStr += u"\"";
        // Escaping lets quotes and control characters inside the value survive inside the quoted
        // token.
        ValueStr += Characters.EscapeCharacters();
        ValueStr += u"\"";
    }
}

// Nested: a quoted token (a message when the quote is missing); otherwise the rest of the text.
const TCHAR* ImportCharacters(const TCHAR* Buffer, FString& OutCharacters, int32 PortFlags, FOutputDevice* ErrorText) {
    // A null buffer comes straight back, so callers see the same null they get for a parse
    // failure.
    if (Buffer == nullptr) return nullptr;
    if (!(PortFlags & PPF_NestedValue)) {
        // When the value is not nested, the whole remaining buffer is the value, and the returned
        // pointer is its terminator, so nothing is left for the caller to read.
        OutCharacters = FString(Buffer);
        return Buffer + FCString::Strlen(Buffer);
    }
    // A nested value must open with a quote; returning null without touching OutCharacters leaves
    // the caller's value unchanged.
    if (*Buffer != u'"') {
        if (ErrorText != nullptr) ErrorText->LogFormat(u"Missing opening '\"' in string property value: %s", Buffer);
        return nullptr;
    }
    // ReadToken fills OutCharacters from the quoted token, and the position it returns becomes the
    // caller's continuation point.
    return ReadToken(Buffer, OutCharacters, false);
}

} // namespace StringKinds

// ---- UStrProperty ----

UStrProperty::UStrProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    // An internally constructed property has no C++ layout to take a size from, so ElementSize is
    // set here and set again by LinkValueLayout.
    ElementSize = int32(sizeof(FString));
}

// Native string members get CPF_ZeroConstructor and CPF_NativeDeclared added, matching
// InitializeValues, which builds string values by zeroing memory.
UStrProperty::UStrProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_ZeroConstructor | CPF_NativeDeclared) {
    ElementSize = int32(sizeof(FString));
}

bool UStrProperty::PassesCPPArgumentByReference() const { return true; }
FString UStrProperty::GetCPPType(FString*, uint32) const { return FString(u"FString"); }
FString UStrProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

void UStrProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FString));
    // Only CPF_ZeroConstructor is set: a string can be zero-constructed, but DestroyValues must
    // run its destructor, so it is neither plain data nor destructor-free.
    StringKinds::SetComputedFlags(this, CPF_ZeroConstructor);
}

bool UStrProperty::Identical(const void* A, const void* B, uint32) const {
    const FString& ValueA = *static_cast<const FString*>(A);
    // The comparison ignores case, so 'Abc' and 'ABC' are identical. A null B stands for the
    // default, which is the empty string, so only an empty A matches it.
    return B ? ValueA.Equals(*static_cast<const FString*>(B), ESearchCase::IgnoreCase) : ValueA.IsEmpty();
}

// The archive's FString operator covers both directions: it reads into Value when loading and
// writes from it when saving.
void UStrProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const { Ar << *static_cast<FString*>(Value); }

// Assigns element by element instead of copying bytes, so each destination releases its old buffer
// and takes its own copy; Dest and Src each hold Count consecutive strings.
void UStrProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        *StringKinds::Element<FString>(Dest, Index) = *StringKinds::Element<FString>(Src, Index);
    }
}

uint32 UStrProperty::GetValueHash(const void* Src) const {
    // Uses a case-insensitive CRC, consistent with Identical: values that compare equal, such as
    // 'Abc' and 'ABC', hash alike.
    return FCrc::StringCrcNoCase(**static_cast<const FString*>(Src));
}

// Assigning a fresh empty string frees the old buffer, so the slot must already hold a constructed
// string.
void UStrProperty::ResetValue(void* Data) const { *static_cast<FString*>(Data) = FString(); }

void UStrProperty::DestroyValues(void* Dest) const {
    // Destroys all ArrayDim elements rather than a count the caller gives; the memory itself stays
    // with the caller.
    for (int32 Index = 0; Index < ArrayDim; ++Index) StringKinds::Element<FString>(Dest, Index)->~FString();
}

void UStrProperty::InitializeValues(void* Dest) const {
    // Zeroing is the whole construction, relying on CPF_ZeroConstructor; for example, ArrayDim 3
    // zeroes 3 * sizeof(FString) bytes.
    FMemoryOps::Memzero(Dest, SIZE_T(ArrayDim) * sizeof(FString));
}

int32 UStrProperty::GetValueAlignment() const { return int32(alignof(FString)); }

void UStrProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags,
                                  UObject*) const {
    StringKinds::ExportCharacters(ValueStr, *static_cast<const FString*>(PropertyValue), PortFlags);
}

const TCHAR* UStrProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject*,
                                      FOutputDevice* ErrorText) const {
    FString Characters;
    const TCHAR* End = StringKinds::ImportCharacters(Buffer, Characters, PortFlags, ErrorText);
    // Data is written only when the read succeeds, so a failed parse leaves the old string in
    // place; the parsed characters are moved in, not copied.
    if (End != nullptr) *static_cast<FString*>(Data) = std::move(Characters);
    return End;
}

// ---- UNameProperty ----

UNameProperty::UNameProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    ElementSize = int32(sizeof(FName));
}

// Unlike the string constructor, this adds no flags; LinkValueLayout sets all three computed flags
// later.
UNameProperty::UNameProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags) {}

FString UNameProperty::GetCPPType(FString*, uint32) const { return FString(u"FName"); }
FString UNameProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

void UNameProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FName));
    // An FName is treated as plain data that needs neither a constructor nor a destructor, so it
    // gets all three computed flags.
    StringKinds::SetComputedFlags(this, StringKinds::AllComputed);
}

bool UNameProperty::Identical(const void* A, const void* B, uint32) const {
    // A null B compares against the default FName(), which is the none name.
    return *static_cast<const FName*>(A) == (B ? *static_cast<const FName*>(B) : FName());
}

void UNameProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const { Ar << *static_cast<FName*>(Value); }

void UNameProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        *StringKinds::Element<FName>(Dest, Index) = *StringKinds::Element<FName>(Src, Index);
    }
}

uint32 UNameProperty::GetValueHash(const void* Src) const {
    // The comparison index serves as the hash, and names that are equal under == share it, so
    // equal values hash alike.
    return uint32(static_cast<const FName*>(Src)->GetComparisonIndex());
}

void UNameProperty::ResetValue(void* Data) const { *static_cast<FName*>(Data) = FName(); }

void UNameProperty::InitializeValues(void* Dest) const {
    // Zeroed memory counts as the default name, as the CPF_ZeroConstructor flag set at link time
    // allows.
    FMemoryOps::Memzero(Dest, SIZE_T(ArrayDim) * sizeof(FName));
}

int32 UNameProperty::GetValueAlignment() const { return int32(alignof(FName)); }

void UNameProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags,
                                   UObject*) const {
    const FName& Name = *static_cast<const FName*>(PropertyValue);
    if (!(PortFlags & PPF_NestedValue)) {
        ValueStr += Name.ToString();
    } else if (!Name.IsNone()) {
        ValueStr += u"\"";
        ValueStr += Name.ToString();
        ValueStr += u"\"";
    }
}

const TCHAR* UNameProperty::ImportText(const TCHAR* Buffer, void* Data, int32, UObject*, FOutputDevice*) const {
    if (Buffer == nullptr) return nullptr;
    FString Token;
    // Port flags are ignored: a name is always read as one token, whether nested or not, and
    // ReadToken gets true as its third argument instead of the false the string kinds pass.
    const TCHAR* End = ReadToken(Buffer, Token, true);
    // Only a successful read assigns. The token becomes an FName, and constructing it that way may
    // add the token to the name table.
    if (End != nullptr) *static_cast<FName*>(Data) = FName(*Token);
    return End;
}

// ---- UTextProperty ----

UTextProperty::UTextProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {
    ElementSize = int32(sizeof(FText));
}

UTextProperty::UTextProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags) {}

bool UTextProperty::PassesCPPArgumentByReference() const { return true; }
FString UTextProperty::GetCPPType(FString*, uint32) const { return FString(u"FText"); }
FString UTextProperty::GetCPPTypeForwardDeclaration() const { return FString(); }

void UTextProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FText));
    // No computed flags are set, so texts are built by placement construction and torn down with
    // their destructor, never zeroed.
    StringKinds::SetComputedFlags(this, 0);
}

bool UTextProperty::Identical(const void* A, const void* B, uint32) const {
    const FText& TextA = *static_cast<const FText*>(A);
    // A null B stands for the empty text, so only a text whose display string is empty matches it.
    if (B == nullptr) return TextA.ToString().IsEmpty();
    const FText& TextB = *static_cast<const FText*>(B);
    const int32 Compared = ETextFlags::Transient | ETextFlags::CultureInvariant;
    // Two texts with the same characters still differ when one is transient or culture-invariant
    // and the other is not.
    if ((TextA.GetFlags() & Compared) != (TextB.GetFlags() & Compared)) return false;
    // After the flags match, the display strings are compared ignoring case; for example, 'OK' and
    // 'ok' with the same flags are identical.
    return TextA.ToString().Equals(TextB.ToString(), ESearchCase::IgnoreCase);
}

void UTextProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    FText& Text = *static_cast<FText*>(Value);
    if (Ar.IsSaving() && Ar.IsPersistent() && Text.IsTransient()) {
        // A transient text has no source to rebuild it from; what is stored says so instead.
        // The live value stays as it is: saving must not change what the game shows.
        const FText Pattern = FText::CreateLocalizedLiteral(u"ERR: Transient text cannot be serialized \"{0}\".",
                                                            u"Core.Text", u"Error_SerializationFailure");
        // The message is flattened to a plain string text, so the stored value carries the error
        // wording and the old characters but no link back to the localized pattern.
        FText Placeholder = FText::FromString(FText::Format(Pattern, FText::FromString(Text.ToString())).ToString());
        Ar << Placeholder;
        return;
    }
    // Every other case, including loading and non-persistent archives, moves the text itself.
    Ar << Text;
}

void UTextProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        *StringKinds::Element<FText>(Dest, Index) = *StringKinds::Element<FText>(Src, Index);
    }
}

// Assigns the shared empty text instead of zeroing, because texts are not zero-constructible.
void UTextProperty::ResetValue(void* Data) const { *static_cast<FText*>(Data) = FText::GetEmpty(); }

void UTextProperty::DestroyValues(void* Dest) const {
    for (int32 Index = 0; Index < ArrayDim; ++Index) StringKinds::Element<FText>(Dest, Index)->~FText();
}

void UTextProperty::InitializeValues(void* Dest) const {
    // Places a default FText into each of the ArrayDim slots; unlike strings and names, texts are
    // never built by zeroing.
    for (int32 Index = 0; Index < ArrayDim; ++Index) new (StringKinds::Element<FText>(Dest, Index)) FText();
}

int32 UTextProperty::GetValueAlignment() const { return int32(alignof(FText)); }

void UTextProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32 PortFlags,
                                   UObject*) const {
    // Exports only the display string; the nested form is quoted and escaped the same way as for
    // strings.
    StringKinds::ExportCharacters(ValueStr, static_cast<const FText*>(PropertyValue)->ToString(), PortFlags);
}

const TCHAR* UTextProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject*,
                                       FOutputDevice* ErrorText) const {
    FString Characters;
    const TCHAR* End = StringKinds::ImportCharacters(Buffer, Characters, PortFlags, ErrorText);
    // The imported characters become a text made from a plain string, not a localized one.
    if (End != nullptr) *static_cast<FText*>(Data) = FText::FromString(std::move(Characters));
    return End;
}
