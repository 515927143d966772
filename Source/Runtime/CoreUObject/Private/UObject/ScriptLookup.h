// Lookups the script machine needs of classes: functions by name through supers and interfaces,
// interface membership and the address of an interface's part inside an object, and a
// function's return-value property. Private to the module.
#pragma once

#include "UObject/Class.h"

class UProperty;

namespace ScriptLookup {

// The function named Name in Class's own table or, with bIncludeSupers, in each super in turn
// (each class's implemented interfaces searched after its own table); null when none.
UFunction* FindFunctionEntry(const UClass* Class, FName Name, bool bIncludeSupers = true);
// Whether the object system's root interface class ("Interface" of "/Script/CoreUObject").
bool IsRootInterfaceClass(const UClass* Class);
// Whether Class (or a super) lists InterfaceClass (or a class derived from it) as implemented.
// False for null, for a class that is not an interface and for the root interface class.
bool ClassHasInterface(const UClass* Class, const UClass* InterfaceClass);
// The address of Object's implementation of InterfaceClass; null when it has none.
void* FindInterfacePointer(UObject* Object, const UClass* InterfaceClass);
// The element property of an array property: the property whose outer is the array property.
// Null when Property is not an array property or has no element property yet.
UProperty* FindArrayElementProperty(const UProperty* Property);
// The parameter with CPF_ReturnParm; null when the function returns nothing.
UProperty* FindReturnProperty(const UFunction* Function);

} // namespace ScriptLookup
