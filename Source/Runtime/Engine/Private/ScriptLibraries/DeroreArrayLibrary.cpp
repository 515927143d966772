/*
 * Provides type-erased script array operations over raw FScriptArray memory. The element layout
 * and behaviour come from the UArrayProperty's Inner property, which constructs, copies, compares
 * and destroys elements. Every operation treats a null target array as a no-op, returning -1, 0 or
 * false where a value is expected. Removals release storage only when the array becomes empty.
 * FilterArray is the one typed operation and the only one registered as script-callable here.
 */
#include "ScriptLibraries/DeroreArrayLibrary.h"

#include "Actors/Actor.h"
#include "HAL/MemoryOps.h"
#include "ScriptLibraries/ScriptRandom.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

#include <utility>

IMPLEMENT_OBJECT_CLASS(UDeroreArrayLibrary, u"/Script/Engine", CLF_None) {
    // Registers FilterArray for script calls under the parameter names given.
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&UDeroreArrayLibrary::FilterArray>(u"FilterArray", Flags, u"TargetArray", u"FilterClass",
                                                        u"FilteredArray");
}

namespace DeroreArrayDetail {

// Casts away const so that read-only callers can reach ArrayNum; nothing is written through it
// here.
FScriptArray* AsArray(const void* Array) { return static_cast<FScriptArray*>(const_cast<void*>(Array)); }

// The storage's slack after a removal: released to the count the core array would keep.
void ShrinkAfterRemoval(FScriptArrayHelper& Helper) {
    // Capacity is freed only when the array is emptied. A partial removal keeps its slack for
    // later growth.
    if (Helper.Num() == 0) Helper.SetCapacity(0);
}

// Default-initialises element memory that holds no live value. Zero-constructible types are simply
// zeroed, and the others run their initializer.
void ResetItem(const UProperty* Inner, void* Item) {
    if (Inner->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
        FMemoryOps::Memzero(Item, SIZE_T(Inner->GetSize()));
    } else {
        Inner->InitializeElements(Item);
    }
}

} // namespace DeroreArrayDetail

using namespace DeroreArrayDetail;

int32 UDeroreArrayLibrary::GenericArray_Add(void* TargetArray, const UArrayProperty* ArrayProperty, const void* NewItem) {
    if (TargetArray == nullptr) return -1;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    // AddValues constructs the new slot, so copying over it replaces a valid default value.
    const int32 Index = Helper.AddValues(1);
    ArrayProperty->Inner->CopyOneElement(Helper.GetRawPtr(Index), NewItem);
    return Index;
}

int32 UDeroreArrayLibrary::GenericArray_AddUnique(void* TargetArray, const UArrayProperty* ArrayProperty, const void* NewItem) {
    if (TargetArray == nullptr) return -1;
    // Uses a linear search with Identical. A duplicate and a null array both return -1, so callers
    // cannot tell them apart.
    if (GenericArray_Find(TargetArray, ArrayProperty, NewItem) != -1) return -1;
    return GenericArray_Add(TargetArray, ArrayProperty, NewItem);
}

void UDeroreArrayLibrary::GenericArray_Append(void* TargetArray, const UArrayProperty* TargetArrayProperty, const void* SourceArray,
                                              const UArrayProperty* SourceArrayProperty) {
    if (TargetArray == nullptr || SourceArray == nullptr) return;
    // The count is read before growing, so appending an array to itself copies only the original
    // elements. Example: [a, b] becomes [a, b, a, b].
    const int32 SourceCount = AsArray(SourceArray)->ArrayNum;
    if (SourceCount <= 0) return;
    FScriptArrayHelper Target(TargetArrayProperty->Inner, TargetArray);
    const int32 OldCount = Target.AddValues(SourceCount);
    // Appending an array to itself: the source view is read after the target may have moved.
    const FScriptArrayHelper Source(SourceArrayProperty->Inner, SourceArray);
    for (int32 Index = 0; Index < SourceCount; ++Index) {
        TargetArrayProperty->Inner->CopyOneElement(Target.GetRawPtr(OldCount + Index), Source.GetRawPtr(Index));
    }
}

void UDeroreArrayLibrary::GenericArray_Insert(void* TargetArray, const UArrayProperty* ArrayProperty, const void* NewItem, int32 Index) {
    if (TargetArray == nullptr) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    const int32 Count = Helper.Num();
    // Index may equal Count, which appends at the end. Anything outside 0..Count is ignored.
    if (Index < 0 || Index > Count) return;
    const int32 ElementSize = ArrayProperty->Inner->ElementSize;
    Helper.AddUninitializedValues(1);
    // Shifts the tail up one slot as raw bytes. Example: with Count 3 and Index 1, elements 1 and
    // 2 move to slots 2 and 3.
    FMemoryOps::Memmove(Helper.GetRawPtr(Index + 1), Helper.GetRawPtr(Index), SIZE_T(Count - Index) * SIZE_T(ElementSize));
    // The vacated slot still holds a bitwise copy of the element that moved. It is reset rather
    // than destroyed, so that element is not released twice before the new item is copied in.
    ResetItem(ArrayProperty->Inner, Helper.GetRawPtr(Index));
    ArrayProperty->Inner->CopyOneElement(Helper.GetRawPtr(Index), NewItem);
}

void UDeroreArrayLibrary::GenericArray_Remove(void* TargetArray, const UArrayProperty* ArrayProperty, int32 IndexToRemove) {
    if (TargetArray == nullptr) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    // An out-of-range index is ignored.
    if (!Helper.IsValidIndex(IndexToRemove)) return;
    Helper.RemoveValues(IndexToRemove, 1);
    ShrinkAfterRemoval(Helper);
}

bool UDeroreArrayLibrary::GenericArray_RemoveItem(void* TargetArray, const UArrayProperty* ArrayProperty, const void* Item) {
    if (TargetArray == nullptr) return false;
    int32 Found = GenericArray_Find(TargetArray, ArrayProperty, Item);
    if (Found == -1) return false;
    // Removes every match, restarting the search at index 0 after each removal. Returns true if at
    // least one element was removed.
    while (Found != -1) {
        GenericArray_Remove(TargetArray, ArrayProperty, Found);
        Found = GenericArray_Find(TargetArray, ArrayProperty, Item);
    }
    return true;
}

void UDeroreArrayLibrary::GenericArray_Clear(void* TargetArray, const UArrayProperty* ArrayProperty) {
    if (TargetArray == nullptr) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    if (Helper.Num() == 0) return;
    // Passing zero also drops the capacity.
    Helper.EmptyValues(0);
}

void UDeroreArrayLibrary::GenericArray_Resize(void* TargetArray, const UArrayProperty* ArrayProperty, int32 Size) {
    // A negative size is ignored. Growing adds default-constructed elements, and shrinking drops
    // elements from the end.
    if (TargetArray == nullptr || Size < 0) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    const int32 Count = Helper.Num();
    if (Size > Count) {
        Helper.AddValues(Size - Count);
    } else if (Size < Count) {
        Helper.RemoveValues(Size, Count - Size);
        ShrinkAfterRemoval(Helper);
    }
}

int32 UDeroreArrayLibrary::GenericArray_Length(const void* TargetArray, const UArrayProperty* /*ArrayProperty*/) {
    return TargetArray != nullptr ? AsArray(TargetArray)->ArrayNum : 0;
}

int32 UDeroreArrayLibrary::GenericArray_LastIndex(const void* TargetArray, const UArrayProperty* /*ArrayProperty*/) {
    // Returns -1 for an empty array as well as a null one.
    return TargetArray != nullptr ? AsArray(TargetArray)->ArrayNum - 1 : -1;
}

void UDeroreArrayLibrary::GenericArray_Get(void* TargetArray, const UArrayProperty* ArrayProperty, int32 Index, void* Item) {
    if (TargetArray == nullptr) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    // A valid index copies the element into Item. Any other index leaves Item holding a default
    // value.
    if (Helper.IsValidIndex(Index)) {
        ArrayProperty->Inner->CopyElements(Item, Helper.GetRawPtr(Index));
        return;
    }
    // The item may hold a previous value (a string, an array): release it before resetting.
    if (!ArrayProperty->Inner->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor)) ArrayProperty->Inner->DestroyElements(Item);
    ResetItem(ArrayProperty->Inner, Item);
}

void UDeroreArrayLibrary::GenericArray_Set(void* TargetArray, const UArrayProperty* ArrayProperty, int32 Index, const void* Item,
                                           bool bSizeToFit) {
    if (TargetArray == nullptr || Index < 0) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    // With bSizeToFit, the array grows with default elements to Index+1. Example: Num 2 and Index
    // 4 add 3 elements, giving Num 5. Without it, an out-of-range index is ignored.
    if (Index >= Helper.Num() && bSizeToFit) Helper.AddValues(Index - Helper.Num() + 1);
    if (Index < Helper.Num()) ArrayProperty->Inner->CopyOneElement(Helper.GetRawPtr(Index), Item);
}

int32 UDeroreArrayLibrary::GenericArray_Find(const void* TargetArray, const UArrayProperty* ArrayProperty, const void* ItemToFind) {
    if (TargetArray == nullptr) return -1;
    const FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    for (int32 Index = 0; Index < Helper.Num(); ++Index) {
        // Returns the first match, compared with port flags 0.
        if (ArrayProperty->Inner->Identical(ItemToFind, Helper.GetRawPtr(Index), 0)) return Index;
    }
    return -1;
}

void UDeroreArrayLibrary::GenericArray_Shuffle(void* TargetArray, const UArrayProperty* ArrayProperty) {
    if (TargetArray == nullptr) return;
    FScriptArrayHelper Helper(ArrayProperty->Inner, TargetArray);
    const int32 Count = Helper.Num();
    const SIZE_T ElementSize = SIZE_T(ArrayProperty->Inner->ElementSize);
    // Each position except the last is swapped with the index ScriptRandomIndexBelow returns for
    // Count.
    for (int32 Index = 0; Index < Count - 1; ++Index) {
        const int32 Other = ScriptRandomIndexBelow(Count);
        if (Other == Index) continue;
        uint8* A = Helper.GetRawPtr(Index);
        uint8* B = Helper.GetRawPtr(Other);
        // Elements are swapped byte by byte, so no copy constructor or destructor runs.
        for (SIZE_T Byte = 0; Byte < ElementSize; ++Byte) std::swap(A[Byte], B[Byte]);
    }
}

void UDeroreArrayLibrary::FilterArray(const TArray<AActor*>& TargetArray, UClass* FilterClass, TArray<AActor*>& FilteredArray) {
    // The output is emptied first, so a rejected filter class still leaves an empty result.
    FilteredArray.Empty();
    // Without an actor class there is nothing to test against: the result stays empty.
    if (FilterClass == nullptr || !FilterClass->IsChildOf(AActor::StaticClass())) return;
    for (AActor* Actor : TargetArray) {
        // Null entries are skipped.
        if (Actor != nullptr && Actor->IsA(FilterClass)) FilteredArray.Add(Actor);
    }
}

void UDeroreArrayLibrary::GenericArray_SetArrayPropertyByName(UObject* Object, FName PropertyName, const void* Value) {
    if (Object == nullptr || PropertyName == NAME_None) return;
    // Searches the object's class, then each superclass in turn, and uses the first field whose
    // name matches and that is an array property.
    for (UStruct* Struct = Object->GetClass(); Struct != nullptr; Struct = Struct->GetSuperStruct()) {
        for (UField* Field = Struct->Children; Field != nullptr; Field = Field->Next) {
            if (Field->GetFName() != PropertyName || !HasAnyCastFlags(Field, CASTCLASS_ArrayProperty)) continue;
            UArrayProperty* Property = static_cast<UArrayProperty*>(Field);
            // Copies Value over the whole array stored in Object at that property's offset. A name
            // that matches nothing leaves Object unchanged.
            Property->CopyOneElement(Property->ValueAddressIn(Object), Value);
            return;
        }
    }
}
