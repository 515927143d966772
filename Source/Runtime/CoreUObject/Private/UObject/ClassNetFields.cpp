/*
 * Computes CRC checksums of replicated fields and builds per-class tables that give each net field
 * an index and a checksum. Property checksums fold in the lower-cased name, the property class
 * name and the array dimension, descending into array inners and struct layouts. Property lists
 * are sorted by offset and then lower-cased name before folding. FClassNetFieldsRegistry caches
 * one table per class, keyed by weak-object index and serial number; each table continues its
 * super's numbering through FieldsBase, and lookups fall back to super tables.
 * ClearClassNetFields, also run by the destructor, deletes every table.
 */
#include "UObject/ClassNetFields.h"

#include "Misc/Char.h"
#include "Misc/Crc.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/Property.h"
#include "UObject/StructProperty.h"

namespace ClassNetFieldsDetail {

FORCEINLINE uint32 CrcText(const FString& Text, uint32 Seed) { return FCrc::StringCrc32(*Text, Seed); }
FORCEINLINE uint32 CrcLowerName(FName Name, uint32 Seed) { return CrcText(Name.ToString().ToLower(), Seed); }
// Numbers enter the CRC as decimal text, so 3 is hashed as "3".
FORCEINLINE uint32 CrcNumber(uint32 Value, uint32 Seed) { return CrcText(FString::Printf(u"%u", Value), Seed); }

// The terminating zero makes a prefix sort first, so "ab" comes before "abc".
int32 CompareNamesLowered(FName A, FName B) {
    const FString TextA = A.ToString();
    const FString TextB = B.ToString();
    const TCHAR* PA = *TextA;
    const TCHAR* PB = *TextB;
    for (;; ++PA, ++PB) {
        const TCHAR LA = FChar::ToLower(*PA);
        const TCHAR LB = FChar::ToLower(*PB);
        if (LA != LB) return LA < LB ? -1 : 1;
        if (LA == 0) return 0;
    }
}

// Sorts the caller's array in place before folding, so the input order does not affect the result.
uint32 FoldPropertyChecksums(TArray<UProperty*>& Properties, uint32 Seed) {
    SortFieldsByOffsetAndName(Properties);
    for (const UProperty* Property : Properties) Seed = GetPropertyTypeChecksum(Property, Seed);
    return Seed;
}

} // namespace ClassNetFieldsDetail

void SortFieldsByOffsetAndName(TArray<UProperty*>& Properties) {
    Properties.Sort([](const UProperty* A, const UProperty* B) {
        if (A->Offset != B->Offset) return A->Offset < B->Offset;
        return ClassNetFieldsDetail::CompareNamesLowered(A->GetFName(), B->GetFName()) < 0;
    });
}

// Every level of array nesting adds its name, class name and dimension. The innermost element, if
// it is a struct property, also adds the struct's name and layout, so an array of structs folds
// the array, then its inner, then the struct.
uint32 GetPropertyTypeChecksum(const UProperty* Property, uint32 Seed) {
    using namespace ClassNetFieldsDetail;
    for (;;) {
        Seed = CrcLowerName(Property->GetFName(), Seed);
        Seed = CrcLowerName(Property->GetClass()->GetFName(), Seed);
        Seed = CrcNumber(uint32(Property->ArrayDim), Seed);
        if (!HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) break;
        const UProperty* Inner = static_cast<const UArrayProperty*>(Property)->Inner;
        if (Inner == nullptr) break;
        Property = Inner;
    }
    if (HasAnyCastFlags(Property, CASTCLASS_StructProperty)) {
        const UScriptStruct* Struct = static_cast<const UStructProperty*>(Property)->Struct;
        if (Struct != nullptr) {
            Seed = CrcLowerName(Struct->GetFName(), Seed);
            Seed = GetStructLayoutChecksum(Struct, Seed);
        }
    }
    return Seed;
}

uint32 GetStructLayoutChecksum(const UStruct* Struct, uint32 Seed) {
    TArray<UProperty*> Properties;
    for (FFieldWalk It(Struct, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
        UProperty* Property = static_cast<UProperty*>(*It);
        // Supers and deprecated properties are included, but properties flagged CPF_RepSkip are
        // left out.
        if (!Property->HasAnyPropertyFlags(CPF_RepSkip)) Properties.Add(Property);
    }
    return ClassNetFieldsDetail::FoldPropertyChecksums(Properties, Seed);
}

uint32 GetFunctionSignatureChecksum(const UFunction* Function, uint32 Seed) {
    using namespace ClassNetFieldsDetail;
    Seed = CrcLowerName(Function->GetFName(), Seed);
    // The function flags are hashed as a number, so changing any flag changes the signature
    // checksum.
    Seed = CrcNumber(Function->FunctionFlags, Seed);
    // Parameters lead a function's fields; the return value and everything after the first
    // non-parameter (locals) do not describe the call.
    TArray<UProperty*> Parameters;
    for (FFieldWalk It(Function, CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); It; ++It) {
        UProperty* Property = static_cast<UProperty*>(*It);
        if (!Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm)) break;
        Parameters.Add(Property);
    }
    return FoldPropertyChecksums(Parameters, Seed);
}

uint32 GetFieldChecksum(const UField* Field, uint32 Seed) {
    // Null, and fields that are neither properties nor functions, leave the seed unchanged.
    if (Field == nullptr) return Seed;
    if (HasAnyCastFlags(Field, CASTCLASS_Property)) return GetPropertyTypeChecksum(static_cast<const UProperty*>(Field), Seed);
    if (HasAnyCastFlags(Field, CASTCLASS_Function)) {
        return GetFunctionSignatureChecksum(static_cast<const UFunction*>(Field), Seed);
    }
    return Seed;
}

// ---- Tables ----

const FNetFieldEntry* FClassNetFields::FindByField(const UField* Field) const {
    // Searches this table and then each super table in turn.
    for (const FClassNetFields* Table = this; Table != nullptr; Table = Table->Super) {
        if (const int32* Index = Table->EntryByField.Find(Field)) return &Table->Entries[*Index];
    }
    return nullptr;
}

const FNetFieldEntry* FClassNetFields::FindByChecksum(uint32 Checksum) const {
    for (const FClassNetFields* Table = this; Table != nullptr; Table = Table->Super) {
        if (const int32* Index = Table->EntryByChecksum.Find(Checksum)) return &Table->Entries[*Index];
    }
    return nullptr;
}

// Net indices are global across the chain, and each table owns the range starting at its
// FieldsBase. With a super holding 4 entries and a child at FieldsBase 4, index 5 is child entry 1
// and index 2 falls to the super. An index past the first matching table's entries gives null.
const FNetFieldEntry* FClassNetFields::FindByIndex(int32 FieldNetIndex) const {
    if (FieldNetIndex < 0) return nullptr;
    for (const FClassNetFields* Table = this; Table != nullptr; Table = Table->Super) {
        if (FieldNetIndex >= Table->FieldsBase) {
            const int32 Local = FieldNetIndex - Table->FieldsBase;
            return Local < Table->Entries.Num() ? &Table->Entries[Local] : nullptr;
        }
    }
    return nullptr;
}

FClassNetFieldsRegistry::~FClassNetFieldsRegistry() { ClearClassNetFields(); }

const FClassNetFields* FClassNetFieldsRegistry::GetClassNetFields(UClass* Class) {
    check(Class != nullptr);
    FWeakObjectPtr WeakClass(Class);
    // The key uses index and serial number, so a later class reusing a freed slot does not find
    // the old table.
    const FClassNetFieldsKey Key{WeakClass.GetObjectIndex(), WeakClass.GetSerialNumber()};
    if (FClassNetFields** Found = ClassFieldIndices.Find(Key)) return *Found;

    // In the map before the supers are built; the class chain has no cycles, so the entry is
    // complete before anyone else can look it up.
    FClassNetFields* Table = new FClassNetFields();
    ClassFieldIndices.Add(Key, Table);
    Table->Class = WeakClass;
    if (UClass* SuperClass = Class->GetSuperClass()) {
        const FClassNetFields* SuperTable = GetClassNetFields(SuperClass);
        Table->Super = SuperTable;
        // This class's indices continue after the entries of all its supers.
        Table->FieldsBase = SuperTable->Entries.Num() + SuperTable->FieldsBase;
        // The class checksum starts from the super's and is extended below by the net properties
        // in NetFields.
        Table->ClassChecksum = SuperTable->ClassChecksum;
    }

    TArray<UProperty*> Properties;
    Table->Entries.Empty(Class->NetFields.Num());
    // Entries follow the NetFields order, which UClass::Link sorts by name.
    for (UField* Field : Class->NetFields) {
        if (HasAnyCastFlags(Field, CASTCLASS_Property)) Properties.Add(static_cast<UProperty*>(Field));
        FNetFieldEntry Entry;
        Entry.Field = Field;
        Entry.FieldNetIndex = Table->FieldsBase + Table->Entries.Num();
        // Each field checksum starts from seed 0, independent of the class and the field's
        // position.
        Entry.FieldChecksum = GetFieldChecksum(Field, 0);
        Table->Entries.Add(Entry);
    }
    Table->Entries.Shrink();
    // The maps are filled once Entries has stopped growing and store indices, not addresses.
    for (int32 Index = 0; Index < Table->Entries.Num(); ++Index) {
        Table->EntryByField.Add(Table->Entries[Index].Field, Index);
        Table->EntryByChecksum.Add(Table->Entries[Index].FieldChecksum, Index);
    }
    // Functions stay out of the class checksum: only the replicated layout must agree.
    SortFieldsByOffsetAndName(Properties);
    for (const UProperty* Property : Properties) Table->ClassChecksum = GetPropertyTypeChecksum(Property, Table->ClassChecksum);
    return Table;
}

void FClassNetFieldsRegistry::ClearClassNetFields() {
    // Pointers handed out by GetClassNetFields must not be used after this.
    for (auto& Pair : ClassFieldIndices) delete Pair.Value;
    ClassFieldIndices.Reset();
}
