// Member assignments of struct text: "Name=value", "Name[i]=value" and "Name(i)=value", read one
// at a time into a value of a struct. Game thread; no locks.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"

class FOutputDevice;
class UObject;
class UProperty;
class UStruct;

// One member element assigned while reading one struct value; Index -1 for no subscript.
struct FAssignedMember {
    const UProperty* Property;
    int32 Index;
    bool operator==(const FAssignedMember& Other) const { return Property == Other.Property && Index == Other.Index; }
};

// Reads one assignment at Buffer into Dest (a value of Struct) and answers the position after
// what it consumed; never null. Problems go to ErrorText as warnings, and the member keeps what
// its kind leaves after a failed read. A member assigned twice (same subscript) in one value is
// refused ("redundant data").
const TCHAR* ImportPropertyAssignment(const TCHAR* Buffer, void* Dest, const UStruct* Struct, UObject* OwnerObject,
                                      int32 PortFlags, FOutputDevice* ErrorText, TArray<FAssignedMember>& Assigned);

// Reads an optional "(i)" or "[i]" subscript (a number or an enumeration value name) at Buffer,
// moving it past; -1 when there is none.
int32 ReadAssignmentSubscript(const UStruct* Struct, const TCHAR*& Buffer, FOutputDevice* ErrorText);
