// Multicast delegates: TMulticastDelegate<void(Params...)> calls every bound function on
// Broadcast, the most recently added first. Entries whose target is gone, and entries removed
// during a broadcast, are dropped lazily: a broadcast compacts the list once it holds at least
// CompactionThreshold entries, and the threshold then becomes twice the remaining count.
// Layout: CompactionThreshold, invocation list (owned instances), lock count.
// Not thread-safe: one thread binds, removes and broadcasts at a time (nested broadcasts on that
// thread are fine).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"

class FMulticastDelegateBase {
public:
    // Whether any entry is bound to a live target.
    bool IsBound() const;
    bool IsBoundToObject(const void* Object) const;
    // Removes the entry with that handle; returns whether there was one.
    bool Remove(FDelegateHandle Handle);
    // Removes every entry bound to a method of Object; returns how many.
    int32 RemoveAll(const void* Object);
    // Removes every entry.
    void Clear();

    // Diagnostics: the invocation list's length (dead entries included) and the threshold.
    int32 GetInvocationListSize() const { return InvocationList.Num(); }
    int32 GetCompactionThreshold() const { return CompactionThreshold; }

protected:
    FMulticastDelegateBase() = default;
    FMulticastDelegateBase(const FMulticastDelegateBase&) = delete;
    FMulticastDelegateBase& operator=(const FMulticastDelegateBase&) = delete;
    ~FMulticastDelegateBase();

    // Adds an owned instance (null adds nothing); returns its handle.
    FDelegateHandle AddInstance(IDelegateInstance* Instance);
    // Whether the entry at Index takes part in a broadcast.
    static bool IsLiveEntry(const IDelegateInstance* Instance) { return Instance && !Instance->bRemovedFromList; }
    // Removes the entry at Index, or marks it when a broadcast is walking the list.
    void RemoveEntry(int32 Index);
    // Drops null, removed and compactable entries (last moved into each gap), shrinks the list by
    // the slack rule and sets the threshold to twice the remaining count, at least 2.
    void CompactInvocationList() const;
    void TakeEntriesFrom(FMulticastDelegateBase& Other);

    mutable int32 CompactionThreshold = 2;
    mutable TArray<IDelegateInstance*> InvocationList;
    mutable int32 InvocationListLockCount = 0;
};

template <typename FuncType>
class TMulticastDelegate;

template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)> : public FMulticastDelegateBase {
public:
    using FDelegate = TDelegate<void(ParamTypes...)>;
    using InstanceType = typename FDelegate::InstanceType;

    TMulticastDelegate() = default;
    TMulticastDelegate(const TMulticastDelegate& Other) { CopyEntriesFrom(Other); }
    TMulticastDelegate(TMulticastDelegate&& Other) noexcept { TakeEntriesFrom(Other); }
    TMulticastDelegate& operator=(const TMulticastDelegate& Other) {
        if (this != &Other) {
            Clear();
            CopyEntriesFrom(Other);
        }
        return *this;
    }
    TMulticastDelegate& operator=(TMulticastDelegate&& Other) noexcept {
        if (this != &Other) {
            Clear();
            TakeEntriesFrom(Other);
        }
        return *this;
    }

    // Adds a copy of the delegate's binding (same handle); an unbound delegate adds nothing and
    // gives the empty handle.
    FDelegateHandle Add(const FDelegate& Delegate) {
        return AddInstance(Delegate.Instance ? Delegate.Instance->Clone() : nullptr);
    }
    FDelegateHandle Add(FDelegate&& Delegate) {
        InstanceType* Instance = Delegate.Instance;
        Delegate.Instance = nullptr;
        return AddInstance(Instance);
    }
    template <typename... ArgTypes>
    FDelegateHandle AddStatic(ArgTypes&&... Args) { return Add(FDelegate::CreateStatic(std::forward<ArgTypes>(Args)...)); }
    template <typename... ArgTypes>
    FDelegateHandle AddLambda(ArgTypes&&... Args) { return Add(FDelegate::CreateLambda(std::forward<ArgTypes>(Args)...)); }
    template <typename UserClass, typename... ArgTypes>
    FDelegateHandle AddRaw(UserClass* Object, ArgTypes&&... Args) {
        return Add(FDelegate::CreateRaw(Object, std::forward<ArgTypes>(Args)...));
    }
    // Weak bindings (TDelegate::CreateSP / CreateUObject): skipped once their object has died,
    // and dropped when the list is next compacted.
    template <typename ObjectRefType, typename... ArgTypes>
    FDelegateHandle AddSP(ObjectRefType&& Object, ArgTypes&&... Args) {
        return Add(FDelegate::CreateSP(std::forward<ObjectRefType>(Object), std::forward<ArgTypes>(Args)...));
    }
    template <typename UserClass, typename... ArgTypes>
    FDelegateHandle AddUObject(UserClass* Object, ArgTypes&&... Args) {
        return Add(FDelegate::CreateUObject(Object, std::forward<ArgTypes>(Args)...));
    }

    // Calls every live entry from the last to the first. Entries added meanwhile are not called;
    // entries removed meanwhile are not called once removed.
    void Broadcast(ParamTypes... Params) const {
        bool bNeedsCompaction = false;
        ++InvocationListLockCount;
        for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index) {
            const IDelegateInstance* Entry = InvocationList.GetData()[Index];
            if (!IsLiveEntry(Entry) || !static_cast<const InstanceType*>(Entry)->ExecuteIfSafe(Params...)) {
                bNeedsCompaction = true;
            }
        }
        --InvocationListLockCount;
        if (bNeedsCompaction && InvocationList.Num() >= CompactionThreshold && InvocationListLockCount == 0) {
            CompactInvocationList();
        }
    }

private:
    void CopyEntriesFrom(const TMulticastDelegate& Other) {
        for (const IDelegateInstance* Entry : Other.InvocationList) {
            if (IsLiveEntry(Entry)) AddInstance(static_cast<const InstanceType*>(Entry)->Clone());
        }
    }
};

using FSimpleMulticastDelegate = TMulticastDelegate<void()>;

#define FW_DECLARE_MULTICAST_DELEGATE(DelegateName, ...) using DelegateName = TMulticastDelegate<void(__VA_ARGS__)>

#define DECLARE_MULTICAST_DELEGATE(DelegateName) FW_DECLARE_MULTICAST_DELEGATE(DelegateName)
#define DECLARE_MULTICAST_DELEGATE_OneParam(DelegateName, P1) FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1)
#define DECLARE_MULTICAST_DELEGATE_TwoParams(DelegateName, P1, P2) FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2)
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(DelegateName, P1, P2, P3) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3)
#define DECLARE_MULTICAST_DELEGATE_FourParams(DelegateName, P1, P2, P3, P4) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3, P4)
#define DECLARE_MULTICAST_DELEGATE_FiveParams(DelegateName, P1, P2, P3, P4, P5) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3, P4, P5)
#define DECLARE_MULTICAST_DELEGATE_SixParams(DelegateName, P1, P2, P3, P4, P5, P6) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3, P4, P5, P6)
#define DECLARE_MULTICAST_DELEGATE_SevenParams(DelegateName, P1, P2, P3, P4, P5, P6, P7) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3, P4, P5, P6, P7)
#define DECLARE_MULTICAST_DELEGATE_EightParams(DelegateName, P1, P2, P3, P4, P5, P6, P7, P8) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3, P4, P5, P6, P7, P8)
#define DECLARE_MULTICAST_DELEGATE_NineParams(DelegateName, P1, P2, P3, P4, P5, P6, P7, P8, P9) \
    FW_DECLARE_MULTICAST_DELEGATE(DelegateName, P1, P2, P3, P4, P5, P6, P7, P8, P9)
