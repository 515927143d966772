// Reachability analysis: the mark phase of the collector. Walks the reference token streams of
// the objects reached from the roots, on the game thread or spread over task-graph workers.
#include "Async/TaskGraphInterfaces.h"
#include "HAL/PlatformAtomics.h"
#include "Math/MathUtility.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/GCObjectReferencer.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Property.h"
#include "UObject/UObjectArray.h"

volatile bool GIsRunningParallelMarking = false;

void CollectNoReferences(UObject*, FReferenceCollector&) {}

bool UObjectBaseUtility::ThisThreadAtomicallyClearedRFUnreachable() {
    for (;;) {
        const int32 Old = int32(ObjectFlags);
        if (!(uint32(Old) & RF_Unreachable)) return false;
        const int32 New = int32(uint32(Old) & ~uint32(RF_Unreachable));
        if (FPlatformAtomics::InterlockedCompareExchange((volatile int32*)&ObjectFlags, New, Old) == Old) return true;
    }
}

namespace GCMarkingDetail {

// Below this many newly reached objects a marking task walks them itself: handing them to a new
// task costs more than walking them.
constexpr int32 MinObjectsPerTask = 128;
// Array frames nest at most this deep (the token format allows 255 returns, class layouts far
// fewer).
constexpr int32 TokenStackSize = 128;
constexpr int32 CacheLineSize = 64;

// The layout of every dynamic array: data pointer, element count, capacity.
struct FArrayView {
    uint8* Data;
    int32 Num;
    int32 Max;
};

struct FTokenStackFrame {
    uint8* Data;
    uint32 Stride;
    int32 Count;
    int32 LoopStart;
};

struct FMarkingContext {
    int32 WorkerCount = 1;
};

// Marks one reference slot. bMayClear: a reference to a pending-kill object is cleared (and the
// object not marked); otherwise the slot is left and its target marked.
FORCEINLINE void MarkSlot(UObject*& Slot, bool bMayClear, TArray<UObject*>& NewObjects) {
    UObject* Object = Slot;
    if (Object == nullptr || GUObjectAllocator.IsInPermanentPool(Object)) return;
    if (bMayClear && Object->HasAnyFlags(RF_PendingKill)) {
        Slot = nullptr;
        return;
    }
    if (!Object->HasAnyFlags(RF_Unreachable)) return;
    if (GIsRunningParallelMarking) {
        // Several tasks may reach the object at once: the one whose swap clears the flag owns it.
        if (Object->ThisThreadAtomicallyClearedRFUnreachable()) NewObjects.Add(Object);
    } else {
        Object->ClearFlags(RF_Unreachable);
        NewObjects.Add(Object);
    }
}

class FMarkingCollector final : public FReferenceCollector {
public:
    explicit FMarkingCollector(TArray<UObject*>& InNewObjects) : NewObjects(InNewObjects) {}
    bool SkipsArchetypeReferences() const override { return false; }
    bool SkipsTransientObjects() const override { return false; }
    void SetMayClearReferences(bool bInMayClear) override { bMayClear = bInMayClear; }
    void SetReportingProperty(const UProperty*) override {}
    const UProperty* GetReportingProperty() const override { return nullptr; }
    void ReportReference(UObject*& Slot, const UObject*, const UProperty*) override {
        MarkSlot(Slot, bMayClear, NewObjects);
    }

private:
    TArray<UObject*>& NewObjects;
    bool bMayClear = true;
};

// Serializes a property value in reference-collecting mode: every object pointer the value
// serializes goes to the collector, with the property and the referencing object.
class FMarkingCollectorArchive final : public FArchive {
public:
    FMarkingCollectorArchive(FReferenceCollector& InCollector, const UObject* InReferencingObject)
        : Collector(InCollector), ReferencingObject(InReferencingObject) {
        bCollectingReferences = true;
        bPersistent = Collector.SkipsTransientObjects();
    }
    FArchive& SerializeObject(UObject*& Value) override {
        Collector.ReportReference(Value, ReferencingObject, Collector.GetReportingProperty());
        return *this;
    }

private:
    FReferenceCollector& Collector;
    const UObject* ReferencingObject;
};

// The last token (not data word) of [Start, End): what an empty struct array's returns are
// read from. Element tokens with trailing data words make a plain look at End - 1 unreliable.
int32 LastTokenIndexIn(const uint32* Tokens, int32 Start, int32 End) {
    int32 Last = Start;
    for (int32 Index = Start; Index < End;) {
        Last = Index;
        Index += 1 + FObjectReferenceTokens::DataWordsOf(FObjectReferenceTokens::KindOf(Tokens[Index]));
    }
    return Last;
}

// Two steps, so that finding an object's size never waits on memory: the first line of the
// object after next is fetched without reading it, and the rest of the next object (whose first
// line, holding its class, arrived meanwhile) as far as its class's size says.
FORCEINLINE void PrefetchFirstLine(const UObject* Object) { __builtin_prefetch(Object); }
FORCEINLINE void PrefetchRestOfObject(const UObject* Object) {
    const int32 Size = Object->GetClass()->StructSize;
    const char* Bytes = reinterpret_cast<const char*>(Object);
    for (int32 Offset = CacheLineSize; Offset < Size; Offset += CacheLineSize) __builtin_prefetch(Bytes + Offset);
}

void WalkObject(UObject* Object, FTokenStackFrame* Stack, FMarkingCollector& Collector, TArray<UObject*>& NewObjects) {
    const FObjectReferenceTokens& Stream = Object->GetClass()->ReferenceTokens;
    const uint32* Tokens = Stream.GetData();
    int32 Top = 0;
    Stack[0] = FTokenStackFrame{reinterpret_cast<uint8*>(Object), 0, -1, -1};
    int32 Index = 0;
    for (;;) {
        const uint32 Token = Tokens[Index++];
        uint8* const Slot = Stack[Top].Data + FObjectReferenceTokens::OffsetOf(Token);
        uint32 Returns = FObjectReferenceTokens::ReturnCountOf(Token);
        switch (FObjectReferenceTokens::KindOf(Token)) {
        case EReferenceTokenKind::Object:
            MarkSlot(*reinterpret_cast<UObject**>(Slot), true, NewObjects);
            break;
        case EReferenceTokenKind::KeptObject:
            MarkSlot(*reinterpret_cast<UObject**>(Slot), false, NewObjects);
            break;
        case EReferenceTokenKind::ObjectArray: {
            const FArrayView& Array = *reinterpret_cast<const FArrayView*>(Slot);
            UObject** Elements = reinterpret_cast<UObject**>(Array.Data);
            for (int32 Element = 0; Element < Array.Num; ++Element) MarkSlot(Elements[Element], true, NewObjects);
            break;
        }
        case EReferenceTokenKind::StructArray: {
            const uint32 Stride = Tokens[Index++];
            const int32 SkipIndex = Index++;
            const FArrayView& Array = *reinterpret_cast<const FArrayView*>(Slot);
            ++Top;
            checkf(Top < TokenStackSize, u"Reference token arrays nest deeper than %d", TokenStackSize - 1);
            Stack[Top] = FTokenStackFrame{Array.Data, Stride, Array.Num, Index};
            if (Array.Num == 0) {
                const uint32 Skip = Tokens[SkipIndex];
                const int32 Target = SkipIndex + int32(FObjectReferenceTokens::SkipDistanceOf(Skip));
                const uint32 LastToken = Tokens[LastTokenIndexIn(Tokens, Index, Target)];
                // The element's last token ends this array's frame and, after it, enclosing ones;
                // the returns of arrays nested inside the element are not ours to take.
                Returns = FObjectReferenceTokens::ReturnCountOf(LastToken) - FObjectReferenceTokens::InnerReturnCountOf(Skip);
                Index = Target;
            } else {
                Returns = 0;
            }
            break;
        }
        case EReferenceTokenKind::FixedArray: {
            const uint32 Stride = Tokens[Index++];
            const int32 Count = int32(Tokens[Index++]);
            ++Top;
            checkf(Top < TokenStackSize, u"Reference token arrays nest deeper than %d", TokenStackSize - 1);
            Stack[Top] = FTokenStackFrame{Stack[Top - 1].Data, Stride, Count, Index};
            Returns = 0;
            break;
        }
        case EReferenceTokenKind::StructFunction: {
            const FStructReferenceFn Function = reinterpret_cast<FStructReferenceFn>(const_cast<void*>(Stream.ReadPointer(Index)));
            Index += 2;
            if (Function != nullptr) Function(Slot, Collector);
            break;
        }
        case EReferenceTokenKind::ClassFunction: {
            const FClassReferenceFn Function = reinterpret_cast<FClassReferenceFn>(const_cast<void*>(Stream.ReadPointer(Index)));
            Index += 2;
            Function(Object, Collector);
            break;
        }
        case EReferenceTokenKind::SerializedProperty: {
            const UProperty* Property = static_cast<const UProperty*>(Stream.ReadPointer(Index));
            Index += 2;
            FMarkingCollectorArchive Archive(Collector, Object);
            Collector.SetReportingProperty(Property);
            Property->SerializeItem(Archive, Slot, nullptr);
            Collector.SetReportingProperty(nullptr);
            break;
        }
        case EReferenceTokenKind::EndOfStream:
            return;
        default:
            LowLevelFatalError(__FILE__, __LINE__, u"Unknown token");
        }
        while (Returns > 0) {
            FTokenStackFrame& Frame = Stack[Top];
            if (--Frame.Count > 0) {
                Frame.Data += Frame.Stride;
                Index = Frame.LoopStart;
                break;
            }
            --Top;
            --Returns;
        }
    }
}

void TraceObjectReferences(const FMarkingContext& Context, TArray<UObject*>& ObjectsToSerialize,
                           const FTaskGraphEventRef* CurrentEvent);

// A marking task: walks its own slice of objects and everything it reaches, splitting off new
// tasks when it reaches many. Its completion waits for the tasks it spawned.
class FMarkingTask {
public:
    FMarkingTask(const FMarkingContext* InContext, TArray<UObject*>&& InObjects)
        : Context(InContext), Objects(std::move(InObjects)) {}
    int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
    void DoTask(int32, const FTaskGraphEventRef& MyCompletionGraphEvent) {
        TraceObjectReferences(*Context, Objects, &MyCompletionGraphEvent);
        Objects.Empty();
    }

private:
    const FMarkingContext* Context;
    TArray<UObject*> Objects;
};

FTaskGraphEventRef DispatchMarkingTask(const FMarkingContext& Context, const UObject* const* Objects, int32 Count) {
    TArray<UObject*> Slice(const_cast<UObject* const*>(Objects), Count);
    return TGraphTask<FMarkingTask>::CreateTask().ConstructAndDispatchWhenReady(&Context, std::move(Slice));
}

void TraceObjectReferences(const FMarkingContext& Context, TArray<UObject*>& ObjectsToSerialize,
                           const FTaskGraphEventRef* CurrentEvent) {
    TArray<UObject*> NewObjects;
    NewObjects.Reserve(ObjectsToSerialize.Num() * 2);
    FTokenStackFrame Stack[TokenStackSize];
    for (;;) {
        FMarkingCollector Collector(NewObjects);
        Collector.SetMayClearReferences(true);
        const int32 Count = ObjectsToSerialize.Num();
        UObject* const* Objects = ObjectsToSerialize.GetData();
        if (Count > 0) PrefetchFirstLine(Objects[0]);
        for (int32 Position = 0; Position < Count; ++Position) {
            if (Position + 2 < Count) PrefetchFirstLine(Objects[Position + 2]);
            if (Position + 1 < Count) PrefetchRestOfObject(Objects[Position + 1]);
            WalkObject(Objects[Position], Stack, Collector, NewObjects);
        }
        if (GIsRunningParallelMarking && CurrentEvent != nullptr && NewObjects.Num() >= MinObjectsPerTask) {
            const int32 NewCount = NewObjects.Num();
            int32 Chunk = NewCount / FMath::Max(Context.WorkerCount, 1);
            if (Chunk < MinObjectsPerTask) Chunk = MinObjectsPerTask;
            for (int32 Start = 0; Start < NewCount; Start += Chunk) {
                const int32 Length = FMath::Min(Chunk, NewCount - Start);
                (*CurrentEvent)->DontCompleteUntil(DispatchMarkingTask(Context, NewObjects.GetData() + Start, Length));
            }
            return;
        }
        if (NewObjects.Num() == 0) return;
        // The storage of the walked list is kept for the next pass's new objects.
        TArray<UObject*> Walked = std::move(ObjectsToSerialize);
        ObjectsToSerialize = std::move(NewObjects);
        NewObjects = std::move(Walked);
        NewObjects.Reset();
    }
}

FORCEINLINE void EnsureTokens(UClass* Class) {
    if (Class != nullptr && !Class->HasAnyClassFlags(CLF_TokenStreamAssembled)) Class->BuildReferenceTokens();
}

} // namespace GCMarkingDetail

void MarkReachableObjects(EObjectFlags KeepFlags, bool bForceSingleThreaded) {
    using namespace GCMarkingDetail;
    FUObjectArray& Array = GUObjectArray;
    const int32 LastPermanent = Array.GetLastNonGCIndex();
    TArray<UObject*> Roots;
    Roots.Reserve(Array.GetObjectArrayNum() - LastPermanent + 2);

    // Permanent objects are not walked, but the holders reported through the global referencer
    // must be, wherever the referencer itself lives.
    UObject* const GlobalReferencer = GetGlobalReferencer();
    if (GlobalReferencer != nullptr && GlobalReferencer->GetUniqueID() <= LastPermanent) {
        EnsureTokens(GlobalReferencer->GetClass());
        Roots.Add(GlobalReferencer);
    }
    for (int32 Index = LastPermanent + 1; Index < Array.GetObjectArrayNum(); ++Index) {
        UObject* Object = static_cast<UObject*>(Array.IndexToObject(Index));
        if (Object == nullptr) continue;
        if (Object->HasAnyFlags(RF_RootSet) || (Object->HasAnyFlags(KeepFlags) && !Object->HasAnyFlags(RF_PendingKill))) {
            Roots.Add(Object);
        } else {
            Object->SetFlags(RF_Unreachable);
        }
        if (HasAnyCastFlags(Object, CASTCLASS_Class)) EnsureTokens(static_cast<UClass*>(Object));
        // A walked object's class must have its stream before any task reads it; a class in the
        // permanent range that start-up did not reach would otherwise be read unbuilt.
        EnsureTokens(Object->GetClass());
    }
    if (Roots.Num() == 0) return;

    FMarkingContext Context;
    FTaskGraph* TaskGraph = GetTaskGraph();
    if (bForceSingleThreaded || TaskGraph == nullptr || TaskGraph->GetWorkerCount() < 1) {
        TraceObjectReferences(Context, Roots, nullptr);
        return;
    }

    Context.WorkerCount = TaskGraph->GetWorkerCount();
    GIsRunningParallelMarking = true;
    const int32 TaskCount = FMath::Min(Roots.Num(), Context.WorkerCount);
    const int32 PerTask = Roots.Num() / TaskCount;
    FTaskGraphEventArray Events;
    for (int32 Task = 0; Task < TaskCount; ++Task) {
        const int32 Start = Task * PerTask;
        const int32 Length = Task == TaskCount - 1 ? Roots.Num() - Start : PerTask;
        Events.Add(DispatchMarkingTask(Context, Roots.GetData() + Start, Length));
    }
    TaskGraph->WaitForEvents(Events, TaskGraph->GetCurrentThread());
    GIsRunningParallelMarking = false;
    Events.Empty();
}
