// The network field tables of classes: every replicated property and remote-callable function
// of a class chain gets a small number (its FieldNetIndex), and fields and classes get checksums
// of their names, types and flags so that both ends of a connection can tell whether they
// describe a class the same way. The network driver owns one registry. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "UObject/WeakObjectPtr.h"

class UClass;
class UField;
class UFunction;
class UProperty;
class UStruct;

struct FNetFieldEntry {
    UField* Field = nullptr;
    // The field's number across the whole class chain.
    int32 FieldNetIndex = 0;
    uint32 FieldChecksum = 0;
};

// The table of one class: its own network fields in the order of the class's NetFields list,
// numbered after those of all its super classes. Owned by the registry; points at the super
// class's table, so tables live and die together.
class FClassNetFields {
public:
    // The entry of Field in this class or a super class; null when it is no network field.
    const FNetFieldEntry* FindByField(const UField* Field) const;
    // The entry with that checksum in this class or a super class (own fields first); null when
    // none.
    const FNetFieldEntry* FindByChecksum(uint32 Checksum) const;
    // The entry numbered FieldNetIndex along the chain; null when out of range.
    const FNetFieldEntry* FindByIndex(int32 FieldNetIndex) const;
    // One past the highest FieldNetIndex of the chain.
    int32 GetMaxIndex() const { return FieldsBase + Entries.Num(); }

    // Number of network fields of all super classes together: this class's first own index.
    int32 FieldsBase = 0;
    // Null for a class without super class.
    const FClassNetFields* Super = nullptr;
    FWeakObjectPtr Class;
    uint32 ClassChecksum = 0;
    // Capacity equals size.
    TArray<FNetFieldEntry> Entries;
    // Into Entries, which never changes once built. A later field with the same checksum takes
    // the checksum key.
    TMap<const UField*, int32> EntryByField;
    TMap<uint32, int32> EntryByChecksum;
};

// The key of a class in the registry: the class's object index and serial number, so that a
// class destroyed and another made at the same address or index never share a table.
struct FClassNetFieldsKey {
    int32 ObjectIndex = -1;
    int32 SerialNumber = 0;
    bool operator==(const FClassNetFieldsKey& Other) const {
        return ObjectIndex == Other.ObjectIndex && SerialNumber == Other.SerialNumber;
    }
};
FORCEINLINE uint32 GetTypeHash(const FClassNetFieldsKey& Key) {
    return uint32(Key.ObjectIndex) * 31u + uint32(Key.SerialNumber);
}

class FClassNetFieldsRegistry {
public:
    FClassNetFieldsRegistry() = default;
    ~FClassNetFieldsRegistry();
    FClassNetFieldsRegistry(const FClassNetFieldsRegistry&) = delete;
    FClassNetFieldsRegistry& operator=(const FClassNetFieldsRegistry&) = delete;

    // The class's table, built (with its super classes' tables) on first request; never null.
    // Valid until ClearClassNetFields or the registry's destruction.
    const FClassNetFields* GetClassNetFields(UClass* Class);
    // Destroys every table; the map keeps its buckets.
    void ClearClassNetFields();

private:
    TMap<FClassNetFieldsKey, FClassNetFields*> ClassFieldIndices;
};

// ---- Checksums: chains of CRC-32 of texts, each result seeding the next ----
// A property's type checksum, a function's signature checksum, or Seed for anything else (or
// null).
uint32 GetFieldChecksum(const UField* Field, uint32 Seed);
// Lower-case name and flags, then the leading parameters (return value excluded) by offset.
uint32 GetFunctionSignatureChecksum(const UFunction* Function, uint32 Seed);
// Lower-case name, class name and array dimension (through an array's inner property), then
// a struct's name and layout.
uint32 GetPropertyTypeChecksum(const UProperty* Property, uint32 Seed);
// The struct's properties (supers' included, CPF_RepSkip excluded) by offset, then name.
uint32 GetStructLayoutChecksum(const UStruct* Struct, uint32 Seed);
// Ascending byte offset, equal offsets by name compared character by character in lower case.
void SortFieldsByOffsetAndName(TArray<UProperty*>& Properties);
