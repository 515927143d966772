// The text forms of dynamic arrays and maps: their elements' texts, nested, between parentheses.
#include "HAL/MemoryOps.h"
#include "Misc/Char.h"
#include "UObject/ArrayProperty.h"
#include "UObject/MapProperty.h"

namespace ContainerPropertyText {

FORCEINLINE const TCHAR* SkipWhitespace(const TCHAR* Buffer) {
    while (FChar::IsWhitespace(*Buffer)) ++Buffer;
    return Buffer;
}

// A constructed element of a struct kind, the default every struct element is written against
// (so that unchanged members are left out); nothing for other kinds.
class FStructElementDefault {
public:
    explicit FStructElementDefault(const UProperty* InProperty) : Property(InProperty) {
        // Only struct kinds get a buffer; for every other kind Get returns null.
        if (!HasAnyCastFlags(Property, CASTCLASS_StructProperty)) return;
        const uint32 Align = uint32(Property->GetValueAlignment());
        // An alignment of 16 or less is passed as 0, leaving the choice to the allocator.
        Value = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Property->ElementSize), Align > 16 ? Align : 0));
        if (Property->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
            FMemoryOps::Memzero(Value, SIZE_T(Property->ElementSize));
        } else {
            Property->InitializeValues(Value);
        }
    }
    ~FStructElementDefault() {
        if (Value == nullptr) return;
        // A struct flagged CPF_NoDestructor is only freed.
        if (!Property->HasAnyPropertyFlags(CPF_NoDestructor)) Property->DestroyValues(Value);
        FMemoryOps::Free(Value);
    }
    // Copies are deleted because the object owns the buffer it frees.
    FStructElementDefault(const FStructElementDefault&) = delete;
    FStructElementDefault& operator=(const FStructElementDefault&) = delete;
    const uint8* Get() const { return Value; }

private:
    const UProperty* Property;
    uint8* Value = nullptr;
};

} // namespace ContainerPropertyText

// ---- Array ----

void UArrayProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                    int32 PortFlags, UObject* ExportRootScope) const {
    FScriptArrayHelper Array(Inner, PropertyValue);
    // An empty array writes nothing at all, not even ().
    if (Array.Num() == 0) return;
    const ContainerPropertyText::FStructElementDefault StructDefault(Inner);
    const int32 DefaultNum = DefaultValue ? FScriptArrayHelper(Inner, DefaultValue).Num() : 0;
    const bool bPerLine = (PortFlags & PPF_ElementPerLine) != 0;
    for (int32 Index = 0; Index < Array.Num(); ++Index) {
        const void* ElementDefault = StructDefault.Get();
        // A struct element is always compared with the constructed default. Any other element uses
        // the default array's element at the same index, and has no default beyond that array's
        // length.
        if (ElementDefault == nullptr && Index < DefaultNum) ElementDefault = FScriptArrayHelper(Inner, DefaultValue).GetRawPtr(Index);
        // Per-line form: [0] a, then a newline, then [1] b. Otherwise the text is (a,b).
        if (bPerLine) {
            if (Index > 0) ValueStr += u"\n";
            ValueStr += FString::Printf(u"[%i] ", Index);
        } else {
            ValueStr += Index == 0 ? u"(" : u",";
        }
        Inner->ExportTextItem(ValueStr, Array.GetRawPtr(Index), ElementDefault, Parent, PortFlags | PPF_NestedValue, ExportRootScope);
    }
    if (!bPerLine) ValueStr += u")";
}

const TCHAR* UArrayProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                        FOutputDevice* ErrorText) const {
    using ContainerPropertyText::SkipWhitespace;
    FScriptArrayHelper Array(Inner, Data);
    // An empty buffer empties the array and returns null.
    if (*Buffer == 0) {
        Array.EmptyValues(0);
        return nullptr;
    }
    // Without an opening parenthesis, the array is left untouched.
    if (*Buffer != u'(') return nullptr;
    Array.EmptyValues(0);
    Buffer = SkipWhitespace(Buffer + 1);
    // One element is added up front unless the list is empty; each comma then grows the array to
    // Index + 2. For example, (1,,3) gives three elements, the middle one freshly constructed.
    if (*Buffer != u')') Array.AddValues(1);
    const int32 ElementFlags = PortFlags | PPF_NestedValue;
    for (int32 Index = 0;; ++Index) {
        // A closing parenthesis right after a comma ends the list, so (1,) gives two elements.
        if (*Buffer == u')') return Buffer + 1;
        Buffer = SkipWhitespace(Buffer);
        // An empty place between commas keeps its freshly constructed element.
        if (*Buffer != u',') {
            Buffer = Inner->ImportTextChecked(Buffer, Array.GetRawPtr(Index), ElementFlags, OwnerObject, ErrorText);
            // A failed element returns null, with the elements already read left in place.
            if (Buffer == nullptr) return nullptr;
        }
        Buffer = SkipWhitespace(Buffer);
        if (*Buffer != u',') break;
        if (Array.Num() < Index + 2) Array.AddValues(Index + 2 - Array.Num());
        ++Buffer;
    }
    return *Buffer == u')' ? Buffer + 1 : nullptr;
}

// ---- Map ----

void UMapProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                  int32 PortFlags, UObject* ExportRootScope) const {
    FScriptMapHelper Map(this, PropertyValue);
    // An empty map writes nothing at all.
    if (Map.Num() == 0) return;
    const ContainerPropertyText::FStructElementDefault StructDefault(ValueProp);
    const bool bPerLine = (PortFlags & PPF_ElementPerLine) != 0;
    const int32 ElementFlags = PortFlags | PPF_NestedValue;
    bool bFirst = true;
    // Only occupied slots of the sparse storage are visited.
    for (int32 Index = Map.NextValidIndex(0); Index < Map.GetMaxIndex(); Index = Map.NextValidIndex(Index + 1)) {
        const void* ValueDefault = StructDefault.Get();
        // A struct value is compared with the constructed default. Any other value uses the
        // default map's value under the same key, if there is one. Keys are always written without
        // a default.
        if (ValueDefault == nullptr && DefaultValue != nullptr) {
            FScriptMapHelper Defaults(this, DefaultValue);
            const int32 DefaultIndex = Defaults.FindPairIndex(Map.GetKeyPtr(Index));
            if (DefaultIndex != -1) ValueDefault = Defaults.GetValuePtr(DefaultIndex);
        }
        if (bPerLine) {
            if (!bFirst) ValueStr += u"\n";
            ValueStr += u"[";
            KeyProp->ExportTextItem(ValueStr, Map.GetKeyPtr(Index), nullptr, Parent, ElementFlags, ExportRootScope);
            ValueStr += u"] ";
            ValueProp->ExportTextItem(ValueStr, Map.GetValuePtr(Index), ValueDefault, Parent, ElementFlags, ExportRootScope);
        } else {
            // Inline form: ((k1, v1),(k2, v2)). Per-line form: [k1] v1 on each line.
            ValueStr += bFirst ? u"((" : u",(";
            KeyProp->ExportTextItem(ValueStr, Map.GetKeyPtr(Index), nullptr, Parent, ElementFlags, ExportRootScope);
            ValueStr += u", ";
            ValueProp->ExportTextItem(ValueStr, Map.GetValuePtr(Index), ValueDefault, Parent, ElementFlags, ExportRootScope);
            ValueStr += u")";
        }
        bFirst = false;
    }
    if (!bPerLine) ValueStr += u")";
}

const TCHAR* UMapProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                      FOutputDevice* ErrorText) const {
    using ContainerPropertyText::SkipWhitespace;
    FScriptMapHelper Map(this, Data);
    // The map is emptied before the text is checked, so even rejected text leaves it empty.
    Map.EmptyValues(0);
    // The pairs read before a failure stay, with the hash rebuilt so the map stays usable.
    auto Fail = [&Map]() -> const TCHAR* {
        Map.Rehash();
        return nullptr;
    };
    if (*Buffer != u'(') return Fail();
    Buffer = SkipWhitespace(Buffer + 1);
    if (*Buffer == u')') {
        Map.Rehash();
        return Buffer + 1;
    }
    const int32 ElementFlags = PortFlags | PPF_NestedValue;
    for (;;) {
        // The slot is added and its pair constructed before the pair's text is checked, so on
        // failure this partly read pair stays too.
        const int32 Index = Map.AddSlot();
        Map.ConstructPair(Index);
        if (*Buffer != u'(') return Fail();
        ++Buffer;
        // Key and value each must pass CheckImportAllowed before they are read.
        if (!KeyProp->CheckImportAllowed(ElementFlags, ErrorText)) return Fail();
        Buffer = KeyProp->ImportText(Buffer, Map.GetKeyPtr(Index), ElementFlags, OwnerObject, ErrorText);
        if (Buffer == nullptr) return Fail();
        Buffer = SkipWhitespace(Buffer);
        if (*Buffer != u',') return Fail();
        Buffer = SkipWhitespace(Buffer + 1);
        if (!ValueProp->CheckImportAllowed(ElementFlags, ErrorText)) return Fail();
        Buffer = ValueProp->ImportText(Buffer, Map.GetValuePtr(Index), ElementFlags, OwnerObject, ErrorText);
        if (Buffer == nullptr) return Fail();
        Buffer = SkipWhitespace(Buffer);
        if (*Buffer != u')') return Fail();
        ++Buffer;
        // No whitespace is skipped between pairs: after a comma the next character must be (, so a
        // space after the comma fails.
        if (*Buffer == u')') {
            // The hash is rebuilt once the last pair is read, since pairs were placed into slots
            // without hashing.
            Map.Rehash();
            return Buffer + 1;
        }
        if (*Buffer != u',') return Fail();
        ++Buffer;
    }
}
