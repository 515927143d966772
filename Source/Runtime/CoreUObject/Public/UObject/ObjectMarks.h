// Object marks: a 32-bit set of temporary mark bits per object, kept in an auto-removing sparse
// annotation (so an unmarked object costs nothing). Game thread (or one thread at a time).
#pragma once

#include "CoreTypes.h"

class UObjectBase;

enum EObjectMark : uint32 {
    OBJECTMARK_NOMARKS = 0x00000000,
    OBJECTMARK_TagExp = 0x00000008,
    OBJECTMARK_TagImp = 0x00000010,
    OBJECTMARK_ALLMARKS = 0xFFFFFFFF,
};

// Sets the given bits; adding 0 to an unmarked object stores nothing.
void AddObjectMarks(const UObjectBase* Object, uint32 Marks);
// Clears the given bits; the entry goes when no bit is left.
void RemoveObjectMarks(const UObjectBase* Object, uint32 Marks);
// Whether the object has any of the given bits.
bool ObjectHasMarks(const UObjectBase* Object, uint32 Marks);
// Clears the given bits from every object; OBJECTMARK_ALLMARKS empties the marks in one step.
void RemoveMarksFromAllObjects(uint32 Marks);
// How many objects carry any mark.
int32 NumMarkedObjects();
