// Shared ownership: TSharedRef (never null), TSharedPtr (may be null) and TWeakPtr (observes
// without owning). Each shared object has one reference controller {shared count, weak count,
// object, destroy function}: the object is destroyed when the shared count reaches zero and the
// controller is freed when the weak count does (all shared references together hold one weak
// reference). In ESPMode::ThreadSafe the counts change by atomic operations, so references to
// one object may be copied and released on any thread; the object itself is not guarded.
// ESPMode::NotThreadSafe uses plain increments and keeps every reference on one thread.
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

#include <type_traits>
#include <utility>

enum class ESPMode : uint8 { NotThreadSafe = 0, ThreadSafe = 1 };

template <typename ObjectType, ESPMode Mode = ESPMode::NotThreadSafe> class TSharedRef;
template <typename ObjectType, ESPMode Mode = ESPMode::NotThreadSafe> class TSharedPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::NotThreadSafe> class TWeakPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::NotThreadSafe> class TSharedFromThis;

// Tag of every TSharedFromThis, so the owning constructors can tell such objects apart.
class FSharedFromThisBase {};

namespace SharedPointerInternals {

struct FReferenceController {
    int32 SharedReferenceCount = 1;
    int32 WeakReferenceCount = 1;
    void* Object = nullptr;
    void (*DestroyObject)(void* Object) = nullptr;
};

template <typename ObjectType>
void DeleteObject(void* Object) {
    delete static_cast<ObjectType*>(Object);
}

template <typename ObjectType>
FReferenceController* NewController(ObjectType* Object) {
    FReferenceController* Controller = new FReferenceController;
    // The destroy function is bound here, where the type is complete, so references to a type
    // that is only declared elsewhere can still be copied and released.
    Controller->Object = const_cast<std::remove_cv_t<ObjectType>*>(Object);
    Controller->DestroyObject = &DeleteObject<std::remove_cv_t<ObjectType>>;
    return Controller;
}

template <ESPMode Mode>
struct TCounter {
    static FORCEINLINE void Increment(int32& Count) {
        if constexpr (Mode == ESPMode::ThreadSafe) {
            __atomic_add_fetch(&Count, 1, __ATOMIC_RELAXED);
        } else {
            ++Count;
        }
    }
    // Returns the count after the decrement.
    static FORCEINLINE int32 Decrement(int32& Count) {
        if constexpr (Mode == ESPMode::ThreadSafe) {
            return __atomic_sub_fetch(&Count, 1, __ATOMIC_ACQ_REL);
        } else {
            return --Count;
        }
    }
    static FORCEINLINE int32 Read(const int32& Count) {
        if constexpr (Mode == ESPMode::ThreadSafe) {
            return __atomic_load_n(&Count, __ATOMIC_ACQUIRE);
        } else {
            return Count;
        }
    }
    // Adds a shared reference unless the count already reached zero (the object is gone).
    static bool AddSharedIfAlive(int32& Count) {
        if constexpr (Mode == ESPMode::ThreadSafe) {
            int32 Expected = __atomic_load_n(&Count, __ATOMIC_RELAXED);
            while (Expected != 0) {
                if (__atomic_compare_exchange_n(&Count, &Expected, Expected + 1, true, __ATOMIC_ACQ_REL,
                                                __ATOMIC_RELAXED)) {
                    return true;
                }
            }
            return false;
        } else {
            if (Count == 0) return false;
            ++Count;
            return true;
        }
    }
};

template <ESPMode Mode>
FORCEINLINE void AddShared(FReferenceController* Controller) {
    if (Controller) TCounter<Mode>::Increment(Controller->SharedReferenceCount);
}

template <ESPMode Mode>
FORCEINLINE void ReleaseWeak(FReferenceController* Controller) {
    if (Controller && TCounter<Mode>::Decrement(Controller->WeakReferenceCount) == 0) delete Controller;
}

template <ESPMode Mode>
FORCEINLINE void ReleaseShared(FReferenceController* Controller) {
    if (Controller && TCounter<Mode>::Decrement(Controller->SharedReferenceCount) == 0) {
        Controller->DestroyObject(Controller->Object);
        ReleaseWeak<Mode>(Controller);
    }
}

template <ESPMode Mode>
FORCEINLINE void AddWeak(FReferenceController* Controller) {
    if (Controller) TCounter<Mode>::Increment(Controller->WeakReferenceCount);
}

} // namespace SharedPointerInternals

// A shared reference: always refers to an object. Moving copies (the source stays valid).
template <typename ObjectType, ESPMode Mode>
class TSharedRef {
public:
    using ElementType = ObjectType;

    // Takes ownership of Object, which must not be null (fatal otherwise).
    explicit TSharedRef(ObjectType* InObject) : Object(InObject) {
        check(InObject != nullptr);
        Controller = SharedPointerInternals::NewController(InObject);
        if constexpr (std::is_base_of_v<FSharedFromThisBase, ObjectType>) InObject->InitWeakThis(InObject, Controller);
    }
    TSharedRef(const TSharedRef& Other) : Object(Other.Object), Controller(Other.Controller) {
        SharedPointerInternals::AddShared<Mode>(Controller);
    }
    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedRef(const TSharedRef<OtherType, Mode>& Other) : Object(Other.Object), Controller(Other.Controller) {
        SharedPointerInternals::AddShared<Mode>(Controller);
    }
    ~TSharedRef() { SharedPointerInternals::ReleaseShared<Mode>(Controller); }

    TSharedRef& operator=(const TSharedRef& Other) {
        // Take the new reference before releasing the old one: both may be the last of one object.
        SharedPointerInternals::AddShared<Mode>(Other.Controller);
        SharedPointerInternals::ReleaseShared<Mode>(Controller);
        Object = Other.Object;
        Controller = Other.Controller;
        return *this;
    }

    FORCEINLINE ObjectType& Get() const { return *Object; }
    FORCEINLINE ObjectType& operator*() const { return *Object; }
    FORCEINLINE ObjectType* operator->() const { return Object; }
    int32 GetSharedReferenceCount() const {
        return SharedPointerInternals::TCounter<Mode>::Read(Controller->SharedReferenceCount);
    }
    bool IsUnique() const { return GetSharedReferenceCount() == 1; }

    // Identity: two references are equal when they refer to the same object.
    friend bool operator==(const TSharedRef& A, const TSharedRef& B) { return A.Object == B.Object; }
    friend bool operator!=(const TSharedRef& A, const TSharedRef& B) { return A.Object != B.Object; }
    friend uint32 GetTypeHash(const TSharedRef& Ref) { return GetTypeHash(static_cast<const void*>(Ref.Object)); }

private:
    template <typename, ESPMode> friend class TSharedRef;
    template <typename, ESPMode> friend class TSharedPtr;
    // Adopts one shared reference already counted in InController.
    TSharedRef(ObjectType* InObject, SharedPointerInternals::FReferenceController* InController)
        : Object(InObject), Controller(InController) {}

    ObjectType* Object;
    SharedPointerInternals::FReferenceController* Controller;
};

template <typename ObjectType, ESPMode Mode>
class TSharedPtr {
public:
    using ElementType = ObjectType;

    TSharedPtr() = default;
    TSharedPtr(std::nullptr_t) {}
    // Takes ownership of Object (null gives a null pointer).
    explicit TSharedPtr(ObjectType* InObject) : Object(InObject) {
        if (InObject) {
            Controller = SharedPointerInternals::NewController(InObject);
            if constexpr (std::is_base_of_v<FSharedFromThisBase, ObjectType>) InObject->InitWeakThis(InObject, Controller);
        }
    }
    TSharedPtr(const TSharedPtr& Other) : Object(Other.Object), Controller(Other.Controller) {
        SharedPointerInternals::AddShared<Mode>(Controller);
    }
    TSharedPtr(TSharedPtr&& Other) noexcept : Object(Other.Object), Controller(Other.Controller) {
        Other.Object = nullptr;
        Other.Controller = nullptr;
    }
    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedPtr(const TSharedPtr<OtherType, Mode>& Other) : Object(Other.Object), Controller(Other.Controller) {
        SharedPointerInternals::AddShared<Mode>(Controller);
    }
    template <typename OtherType, typename = std::enable_if_t<std::is_convertible_v<OtherType*, ObjectType*>>>
    TSharedPtr(const TSharedRef<OtherType, Mode>& Other) : Object(Other.Object), Controller(Other.Controller) {
        SharedPointerInternals::AddShared<Mode>(Controller);
    }
    ~TSharedPtr() { SharedPointerInternals::ReleaseShared<Mode>(Controller); }

    TSharedPtr& operator=(const TSharedPtr& Other) {
        SharedPointerInternals::AddShared<Mode>(Other.Controller);
        SharedPointerInternals::ReleaseShared<Mode>(Controller);
        Object = Other.Object;
        Controller = Other.Controller;
        return *this;
    }
    TSharedPtr& operator=(TSharedPtr&& Other) noexcept {
        if (this != &Other) {
            SharedPointerInternals::ReleaseShared<Mode>(Controller);
            Object = Other.Object;
            Controller = Other.Controller;
            Other.Object = nullptr;
            Other.Controller = nullptr;
        }
        return *this;
    }
    TSharedPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    void Reset() {
        SharedPointerInternals::ReleaseShared<Mode>(Controller);
        Object = nullptr;
        Controller = nullptr;
    }

    FORCEINLINE bool IsValid() const { return Object != nullptr; }
    FORCEINLINE explicit operator bool() const { return Object != nullptr; }
    FORCEINLINE ObjectType* Get() const { return Object; }
    FORCEINLINE ObjectType& operator*() const {
        check(Object != nullptr);
        return *Object;
    }
    FORCEINLINE ObjectType* operator->() const {
        check(Object != nullptr);
        return Object;
    }
    // A shared reference to the object; the pointer must be valid (fatal otherwise).
    TSharedRef<ObjectType, Mode> ToSharedRef() const {
        check(Object != nullptr);
        SharedPointerInternals::AddShared<Mode>(Controller);
        return TSharedRef<ObjectType, Mode>(Object, Controller);
    }
    int32 GetSharedReferenceCount() const {
        return Controller ? SharedPointerInternals::TCounter<Mode>::Read(Controller->SharedReferenceCount) : 0;
    }

    friend bool operator==(const TSharedPtr& A, const TSharedPtr& B) { return A.Object == B.Object; }
    friend bool operator!=(const TSharedPtr& A, const TSharedPtr& B) { return A.Object != B.Object; }
    friend bool operator==(const TSharedPtr& A, std::nullptr_t) { return A.Object == nullptr; }
    friend bool operator!=(const TSharedPtr& A, std::nullptr_t) { return A.Object != nullptr; }
    friend uint32 GetTypeHash(const TSharedPtr& Ptr) { return GetTypeHash(static_cast<const void*>(Ptr.Object)); }

private:
    template <typename, ESPMode> friend class TSharedPtr;
    template <typename, ESPMode> friend class TWeakPtr;
    template <typename To, typename From, ESPMode M>
    friend TSharedPtr<To, M> StaticCastSharedPtr(const TSharedPtr<From, M>& Ptr);

    ObjectType* Object = nullptr;
    SharedPointerInternals::FReferenceController* Controller = nullptr;
};

// Observes a shared object; Pin gives a shared pointer while the object still lives.
template <typename ObjectType, ESPMode Mode>
class TWeakPtr {
public:
    TWeakPtr() = default;
    TWeakPtr(const TSharedPtr<ObjectType, Mode>& Shared) : Object(Shared.Object), Controller(Shared.Controller) {
        SharedPointerInternals::AddWeak<Mode>(Controller);
    }
    TWeakPtr(const TSharedRef<ObjectType, Mode>& Shared) : TWeakPtr(TSharedPtr<ObjectType, Mode>(Shared)) {}
    TWeakPtr(const TWeakPtr& Other) : Object(Other.Object), Controller(Other.Controller) {
        SharedPointerInternals::AddWeak<Mode>(Controller);
    }
    ~TWeakPtr() { SharedPointerInternals::ReleaseWeak<Mode>(Controller); }
    TWeakPtr& operator=(const TWeakPtr& Other) {
        SharedPointerInternals::AddWeak<Mode>(Other.Controller);
        SharedPointerInternals::ReleaseWeak<Mode>(Controller);
        Object = Other.Object;
        Controller = Other.Controller;
        return *this;
    }

    TSharedPtr<ObjectType, Mode> Pin() const {
        TSharedPtr<ObjectType, Mode> Result;
        if (Controller && SharedPointerInternals::TCounter<Mode>::AddSharedIfAlive(Controller->SharedReferenceCount)) {
            Result.Object = Object;
            Result.Controller = Controller;
        }
        return Result;
    }
    bool IsValid() const {
        return Controller && SharedPointerInternals::TCounter<Mode>::Read(Controller->SharedReferenceCount) > 0;
    }
    void Reset() {
        SharedPointerInternals::ReleaseWeak<Mode>(Controller);
        Object = nullptr;
        Controller = nullptr;
    }

private:
    template <typename, ESPMode> friend class TSharedFromThis;
    // Adds a weak reference to an object that already has a controller.
    TWeakPtr(ObjectType* InObject, SharedPointerInternals::FReferenceController* InController)
        : Object(InObject), Controller(InController) {
        SharedPointerInternals::AddWeak<Mode>(Controller);
    }

    ObjectType* Object = nullptr;
    SharedPointerInternals::FReferenceController* Controller = nullptr;
};

// Base of objects that hand out shared references to themselves: the first owning reference
// made for the object records a weak pointer to it. AsShared is only valid while the object is
// owned by a shared reference (fatal otherwise). Copying an object does not copy the record.
template <typename ObjectType, ESPMode Mode>
class TSharedFromThis : public FSharedFromThisBase {
public:
    TSharedRef<ObjectType, Mode> AsShared() const {
        const TSharedPtr<ObjectType, Mode> Self = WeakThis.Pin();
        checkf(Self.IsValid(), u"AsShared called on an object that no shared reference owns");
        return Self.ToSharedRef();
    }

    // Called by the owning constructors of the shared references.
    template <typename OtherType>
    void InitWeakThis(OtherType* Object, SharedPointerInternals::FReferenceController* Controller) const {
        if (!WeakThis.IsValid()) {
            WeakThis = TWeakPtr<ObjectType, Mode>(static_cast<ObjectType*>(Object), Controller);
        }
    }

protected:
    TSharedFromThis() = default;
    TSharedFromThis(const TSharedFromThis&) {}
    TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }
    ~TSharedFromThis() = default;

private:
    mutable TWeakPtr<ObjectType, Mode> WeakThis;
};

// A new object owned by a new shared reference.
template <typename ObjectType, ESPMode Mode = ESPMode::NotThreadSafe, typename... ArgTypes>
TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args) {
    return TSharedRef<ObjectType, Mode>(new ObjectType(std::forward<ArgTypes>(Args)...));
}

template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> StaticCastSharedPtr(const TSharedPtr<From, Mode>& Ptr) {
    TSharedPtr<To, Mode> Result;
    if (Ptr.Object) {
        SharedPointerInternals::AddShared<Mode>(Ptr.Controller);
        Result.Object = static_cast<To*>(Ptr.Object);
        Result.Controller = Ptr.Controller;
    }
    return Result;
}
