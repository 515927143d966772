// The console commands through which the object system's reflected properties are inspected and
// changed at run time (UObject::ExecObjectCommand): GET, LISTPROPS, GETALL, GETALLSTATE, SET and
// SETNOPEC. Values travel as the property system's text. Game thread only; the object array is
// walked without extra locking.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"

class FOutputDevice;

// The names of the set bits 0 to 49 of the property flags, lowest first: "CPF_Edit" and so on,
// or the bit's value as "0x%016X" hexadecimal for the bits without a name. The texts are static.
TArray<const TCHAR*> GetPropertyFlagNames(uint64 Flags);

// SET / SETNOPEC after the command word: "target property value". A class named target sets
// the property in every live object of the class (default objects included), otherwise the one
// object named target (any class, any package) is set. Unknown targets and properties do
// nothing; import problems go to the warning device. bNotify is accepted for both spellings of
// the command; they behave the same.
void SetPropertyFromCommand(const TCHAR* Args, FOutputDevice& Ar, bool bNotify);
