// The tagged property stream: every stored value is preceded by a tag naming the property, its
// type, the array element and the number of value bytes, and a list ends with the name None.
// Readers find values by name and pass over anything they cannot use by the tag's byte count,
// so stored data survives added, removed, reordered and renamed properties and a fixed set of
// type changes. Tags are read from files: every size and count is checked against the data
// before it is used. Game thread or loading thread, like the archives that carry them.
#pragma once

#include "CoreTypes.h"
#include "Misc/Guid.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

class UProperty;
class UStruct;

struct FPropertyTag {
    // A tag for reading: every name None, ArrayIndex -1.
    FPropertyTag() = default;
    // A tag for writing the element InIndex of Property, whose value lies in InContainerValue
    // (only a bool's bit is read from it).
    FPropertyTag(const UProperty* Property, int32 InIndex, const uint8* InElementValue);

    // Reads or writes one value. A BoolProperty has no value bytes: loading sets its bit from
    // BoolValue. Any other kind goes through its SerializeItem with the archive's serialized
    // property set for the call.
    void SerializeValue(FArchive& Ar, const UProperty* Property, uint8* Value, const uint8* Defaults) const;

    FName Type;
    uint8 BoolValue = 0;
    FName Name;
    FName StructName;
    FName EnumName;
    FName ElementType;
    int32 Size = 0;
    int32 ArrayIndex = -1;
    // Writer only: where Size was written, for patching it once the value is out.
    int64 SizePosition = -1;
    FGuid StructGuid;
};

// One tag in the stream form: Name; unless None, Type, Size, ArrayIndex and the fields of the
// type (struct name and, from file version 441, the struct GUID; the bool value; the enum name;
// from file version 282, the array's element type). Reading stops after a name that is None or
// not an entry of the name table.
FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag);

// Whether Name is an entry of the global name table.
bool IsValidNameTableEntry(const FName& Name);

// ---- Tagged property redirects ("TaggedPropertyRedirects" of [/Script/Engine.Engine]) ----
// The new name of OldPropertyName in the struct or class named StructName, or None.
FName FindTaggedPropertyRedirect(FName StructName, FName OldPropertyName);
// Loads the table from the engine configuration once per run; when the configuration does not
// exist yet the table stays empty for the run. Later calls do nothing.
void LoadTaggedPropertyRedirects();
