/*
 * Implements array-valued reflected properties. FScriptArrayHelper views a FScriptArray through
 * its element property Inner. It grows storage with TArray's slack rule and constructs, destroys
 * and moves elements either as raw bytes or through Inner, depending on Inner's flags.
 * UArrayProperty uses the helper for comparison, serialization, copying, reset, destruction and
 * subobject instancing, handing each element to Inner. Inner must be set, by AddCppProperty or on
 * load, and linked before any value is touched.
 */
#include "UObject/ArrayProperty.h"

#include "Containers/Array.h"
#include "HAL/MemoryOps.h"
#include "Serialization/Archive.h"

// The helper reads and resizes script arrays as TArray storage, so both size and alignment have to
// match.
static_assert(sizeof(FScriptArray) == sizeof(TArray<int32>) && alignof(FScriptArray) == alignof(TArray<int32>),
              "script arrays are TArrays seen without their element type");

namespace ArrayPropertyDetail {

FORCEINLINE bool NeedsNoDestruction(const UProperty* Inner) {
    // Elements carrying either flag are dropped by lowering ArrayNum without per-element
    // destruction.
    return Inner->HasAnyPropertyFlags(CPF_IsPlainOldData | CPF_NoDestructor);
}

// TArray passes an alignment to the allocator only above its default of 16 bytes.
FORCEINLINE uint32 StorageAlignment(const UProperty* Inner) {
    // For example, alignment 32 is passed on, while 8 or 16 gives 0, the allocator's default.
    const int32 Align = Inner->GetValueAlignment();
    return Align > 16 ? uint32(Align) : 0u;
}

} // namespace ArrayPropertyDetail

// ---- FScriptArrayHelper ----

void FScriptArrayHelper::Construct(int32 Index, int32 Count) {
    if (Count <= 0) return;
    // Zero-constructible elements are cleared by one memset of Count times ElementSize bytes;
    // others are initialized one by one through Inner.
    if (Inner->HasAnyPropertyFlags(CPF_ZeroConstructor)) {
        FMemoryOps::Memzero(GetRawPtr(Index), SIZE_T(Count) * ElementSize);
        return;
    }
    for (int32 Offset = 0; Offset < Count; ++Offset) Inner->InitializeValues(GetRawPtr(Index + Offset));
}

void FScriptArrayHelper::SetCapacity(int32 NewMax) {
    // Capacity may not drop below the live count; callers destroy or drop elements first.
    check(NewMax >= Array->ArrayNum);
    if (NewMax == Array->ArrayMax) return;
    // An array that never allocated stays empty without a call to the allocator.
    if (Array->Data == nullptr && NewMax == 0) {
        Array->ArrayMax = 0;
        return;
    }
    Array->Data = FMemoryOps::Realloc(Array->Data, SIZE_T(NewMax) * ElementSize, ArrayPropertyDetail::StorageAlignment(Inner));
    Array->ArrayMax = NewMax;
}

int32 FScriptArrayHelper::AddUninitializedValues(int32 Count) {
    check(Count >= 0);
    const int32 OldNum = Array->ArrayNum;
    const int32 NewNum = OldNum + Count;
    // CalculateArraySlack may give more than NewNum, so repeated adds amortize; the new slots are
    // left unconstructed.
    if (NewNum > Array->ArrayMax) SetCapacity(CalculateArraySlack(NewNum, Array->ArrayMax, SIZE_T(ElementSize)));
    Array->ArrayNum = NewNum;
    // The index of the first new slot is returned.
    return OldNum;
}

int32 FScriptArrayHelper::AddValues(int32 Count) {
    const int32 First = AddUninitializedValues(Count);
    Construct(First, Count);
    return First;
}

void FScriptArrayHelper::Resize(int32 NewNum) {
    const int32 OldNum = Array->ArrayNum;
    if (NewNum > OldNum) {
        AddValues(NewNum - OldNum);
    } else if (NewNum < OldNum) {
        // Shrinking destroys only the dropped tail and keeps the capacity.
        if (!ArrayPropertyDetail::NeedsNoDestruction(Inner)) {
            for (int32 Index = NewNum; Index < OldNum; ++Index) Inner->DestroyValues(GetRawPtr(Index));
        }
        Array->ArrayNum = NewNum;
    }
}

// Destroys the removed range, then slides the tail down bytewise. For example, removing 2 at index
// 1 of 5 moves 2 elements from index 3 to index 1.
void FScriptArrayHelper::RemoveValues(int32 Index, int32 Count) {
    check(Index >= 0 && Count >= 0 && Index + Count <= Array->ArrayNum);
    if (!ArrayPropertyDetail::NeedsNoDestruction(Inner)) {
        for (int32 Offset = 0; Offset < Count; ++Offset) Inner->DestroyValues(GetRawPtr(Index + Offset));
    }
    const int32 Moved = Array->ArrayNum - Index - Count;
    if (Moved > 0) FMemoryOps::Memmove(GetRawPtr(Index), GetRawPtr(Index + Count), SIZE_T(Moved) * ElementSize);
    Array->ArrayNum -= Count;
}

void FScriptArrayHelper::DestroyAll() {
    if (!ArrayPropertyDetail::NeedsNoDestruction(Inner)) {
        for (int32 Index = 0; Index < Array->ArrayNum; ++Index) Inner->DestroyValues(GetRawPtr(Index));
    }
    Array->ArrayNum = 0;
}

void FScriptArrayHelper::EmptyValues(int32 NewMax) {
    // Capacity becomes exactly NewMax; EmptyValues(0) asks for zero capacity.
    DestroyAll();
    SetCapacity(NewMax);
}

// ---- UArrayProperty ----

UArrayProperty::UArrayProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UArrayProperty::UArrayProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags | CPF_ZeroConstructor) {
    // ElementSize here is the array header; the element's own size lives on Inner.
    ElementSize = int32(sizeof(FScriptArray));
}

void UArrayProperty::AddCppProperty(UProperty* Property) { Inner = Property; }

void UArrayProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    // Inner is saved as an object reference, so on load it returns through the archive's object
    // mapping.
    UObject* InnerObject = Inner;
    Ar.SerializeObject(InnerObject);
    if (Ar.IsLoading()) Inner = static_cast<UProperty*>(InnerObject);
}

void UArrayProperty::LinkValueLayout(FArchive& Ar) {
    // Inner is preloaded and linked before its layout is used; the checkf fires if the reference
    // did not resolve.
    Ar.Preload(Inner);
    checkf(Inner != nullptr, u"Array property %s has no element property", *GetFName().ToString());
    Inner->LinkValueLayout(Ar);
    // The element property's owner is this property, not a struct, so it is placed at 0.
    Inner->PlaceInOwner();
    ElementSize = int32(sizeof(FScriptArray));
    PropertyFlags |= CPF_ZeroConstructor;
}

bool UArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    FScriptArrayHelper ArrayA(Inner, A);
    // A null B counts as an empty array, so A matches it only when empty; otherwise elements
    // compare pairwise in order.
    if (B == nullptr) return ArrayA.Num() == 0;
    FScriptArrayHelper ArrayB(Inner, B);
    if (ArrayA.Num() != ArrayB.Num()) return false;
    for (int32 Index = 0; Index < ArrayA.Num(); ++Index) {
        if (!Inner->Identical(ArrayA.GetRawPtr(Index), ArrayB.GetRawPtr(Index), PortFlags)) return false;
    }
    return true;
}

void UArrayProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    Ar.Preload(Inner);
    FScriptArrayHelper Array(Inner, Value);
    int32 Count = Array.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // Old elements are destroyed first, then Count fresh ones are constructed and each is read
        // in place.
        Array.DestroyAll();
        // A count the data cannot hold (or a negative one) would allocate without bound or
        // corrupt the array: the archive's error is set and the array stays empty.
        if (!Ar.CanLoadCount(Count, 1)) {
            Array.SetCapacity(0);
            return;
        }
        Array.SetCapacity(Count);
        Array.AddValues(Count);
    }
    // Used and reserved bytes are counted separately. For example, 3 elements in capacity 4 at 8
    // bytes each count 24 and 32.
    Ar.CountBytes(SIZE_T(Array.Num()) * Inner->ElementSize, SIZE_T(Array.Max()) * Inner->ElementSize);
    for (int32 Index = 0; Index < Count; ++Index) Inner->SerializeItem(Ar, Array.GetRawPtr(Index), nullptr);
}

bool UArrayProperty::SerializeItemForNetwork(FArchive&, UPackageMap*, void*) const {
    LowLevelFatalError(__FILE__, __LINE__, u"Deprecated code path");
}

void UArrayProperty::CopyValues(void* Dest, const void* Src, int32) const {
    // A self-copy returns early because EmptyValues would destroy the source.
    if (Dest == Src) return;
    FScriptArrayHelper To(Inner, Dest);
    FScriptArrayHelper From(Inner, Src);
    const int32 Count = From.Num();
    To.EmptyValues(Count);
    // Plain-old-data elements are copied as one block into unconstructed slots; others are
    // constructed, then copied one by one.
    if (Inner->HasAnyPropertyFlags(CPF_IsPlainOldData)) {
        To.AddUninitializedValues(Count);
        if (Count > 0) FMemoryOps::Memcpy(To.GetRawPtr(), From.GetRawPtr(), SIZE_T(Count) * Inner->ElementSize);
        return;
    }
    To.AddValues(Count);
    for (int32 Index = 0; Index < Count; ++Index) Inner->CopyElements(To.GetRawPtr(Index), From.GetRawPtr(Index));
}

void UArrayProperty::ResetValue(void* Data) const { FScriptArrayHelper(Inner, Data).EmptyValues(0); }

void UArrayProperty::DestroyValues(void* Dest) const { FScriptArrayHelper(Inner, Dest).EmptyValues(0); }

void UArrayProperty::InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                             FObjectInstancingGraph* InstanceGraph) {
    // Arrays whose elements cannot hold instanced references skip the walk.
    if (Inner == nullptr || !Inner->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference)) return;
    FScriptArrayHelper Array(Inner, Data);
    const int32 DefaultNum = DefaultData ? FScriptArrayHelper(Inner, DefaultData).Num() : 0;
    for (int32 Index = 0; Index < Array.Num(); ++Index) {
        // Elements past the default array's length get no default. For example, 5 elements against
        // 3 defaults gives null for indices 3 and 4.
        const void* DefaultElement = Index < DefaultNum ? FScriptArrayHelper(Inner, DefaultData).GetRawPtr(Index) : nullptr;
        Inner->InstanceSubobjectValues(Array.GetRawPtr(Index), DefaultElement, Owner, InstanceGraph);
    }
}

bool UArrayProperty::IsSameType(const UProperty* Other) const {
    if (!UProperty::IsSameType(Other)) return false;
    // Once the base check passes, Other is treated as an array property and the element properties
    // must match as well.
    const UProperty* OtherInner = static_cast<const UArrayProperty*>(Other)->Inner;
    return Inner != nullptr && Inner->IsSameType(OtherInner);
}
