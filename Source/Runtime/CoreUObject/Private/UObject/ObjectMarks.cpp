#include "UObject/ObjectMarks.h"

#include "UObject/UObjectAnnotation.h"

namespace ObjectMarksDetail {
FSparseObjectAnnotation<uint32, true>& Marks() {
    // Never destroyed: objects may be freed by static destructors after it would be gone.
    static FSparseObjectAnnotation<uint32, true>* Annotation = new FSparseObjectAnnotation<uint32, true>();
    return *Annotation;
}
} // namespace ObjectMarksDetail

using ObjectMarksDetail::Marks;

void AddObjectMarks(const UObjectBase* Object, uint32 NewMarks) {
    const uint32 Current = Marks().Get(Object);
    if ((Current | NewMarks) != Current) Marks().Add(Object, Current | NewMarks);
}

void RemoveObjectMarks(const UObjectBase* Object, uint32 OldMarks) {
    const uint32 Current = Marks().Get(Object);
    if ((Current & OldMarks) != 0) Marks().Add(Object, Current & ~OldMarks);
}

bool ObjectHasMarks(const UObjectBase* Object, uint32 Test) { return (Marks().Get(Object) & Test) != 0; }

void RemoveMarksFromAllObjects(uint32 OldMarks) {
    if (OldMarks == OBJECTMARK_ALLMARKS) {
        Marks().RemoveAll();
        return;
    }
    // Changes are made after the walk, so removing entries cannot disturb it.
    TArray<TPair<const UObjectBase*, uint32>> Changes;
    for (const auto& Entry : Marks().GetEntries()) {
        if ((Entry.Value & OldMarks) != 0) Changes.Add(TPair<const UObjectBase*, uint32>(Entry.Key, Entry.Value & ~OldMarks));
    }
    for (const auto& Change : Changes) Marks().Add(Change.Key, Change.Value);
}

int32 NumMarkedObjects() { return Marks().Num(); }
