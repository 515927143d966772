// Single-cast delegates: TDelegate<Ret(Params...)> holds at most one bound function (a static
// function, a lambda or other functor, a method of an object held by raw pointer, or a method of
// an object held weakly: through a shared pointer, or an object of the object system), with
// optional payload values passed after the call's own arguments. Each binding is an owned
// delegate instance carrying a 64-bit FDelegateHandle taken when it is created; copies of a
// delegate keep that handle. A weak binding whose object has died is never called and counts as
// unbound (IsSafeToExecute / IsCompactable).
// Not thread-safe: bind, execute and unbind a delegate on one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Templates/IsTriviallyRelocatable.h"
#include "Templates/SharedPointer.h"

#include <type_traits>
#include <utility>

// The identifier of a bound delegate instance; 0 (the default) means none.
class FDelegateHandle {
public:
    enum EGenerateNewHandleType { GenerateNewHandle };

    FDelegateHandle() = default;
    explicit FDelegateHandle(EGenerateNewHandleType) : Id(GenerateNewId()) {}

    bool IsValid() const { return Id != 0; }
    void Reset() { Id = 0; }
    uint64 GetId() const { return Id; }
    friend bool operator==(const FDelegateHandle& A, const FDelegateHandle& B) { return A.Id == B.Id; }
    friend bool operator!=(const FDelegateHandle& A, const FDelegateHandle& B) { return A.Id != B.Id; }

    // The next value of a process-wide counter that starts at 1 and skips 0 when it wraps.
    // Thread-safe.
    static uint64 GenerateNewId();

private:
    uint64 Id = 0;
};

// What every bound delegate instance offers, whatever its signature.
class IDelegateInstance {
public:
    IDelegateInstance() : Handle(FDelegateHandle::GenerateNewHandle) {}
    IDelegateInstance(const IDelegateInstance&) = default;
    IDelegateInstance& operator=(const IDelegateInstance&) = delete;
    virtual ~IDelegateInstance() = default;

    FDelegateHandle GetHandle() const { return Handle; }
    // Whether the bound target still exists (always, for functions, functors and raw objects).
    virtual bool IsSafeToExecute() const = 0;
    // True once the target is gone for good; multicast lists drop such entries lazily.
    virtual bool IsCompactable() const { return !IsSafeToExecute(); }
    // The object a method binding calls, or null.
    virtual const void* GetBoundObject() const { return nullptr; }
    bool HasSameObject(const void* Object) const { return Object != nullptr && GetBoundObject() == Object; }

private:
    friend class FMulticastDelegateBase;
    FDelegateHandle Handle;
    // Set when a multicast list removed the entry during its broadcast; destroyed afterwards.
    bool bRemovedFromList = false;
};

template <typename FuncType>
class TDelegateInstanceInterface;

template <typename RetType, typename... ParamTypes>
class TDelegateInstanceInterface<RetType(ParamTypes...)> : public IDelegateInstance {
public:
    virtual RetType Execute(ParamTypes... Params) const = 0;
    // Runs the bound function when its target still exists (any result is dropped); returns
    // whether it ran.
    virtual bool ExecuteIfSafe(ParamTypes... Params) const = 0;
    // A new instance bound to the same target, with the same handle. The caller owns it.
    virtual TDelegateInstanceInterface* Clone() const = 0;
};

namespace DelegateDetail {
// Binding to anything callable with the delegate's arguments; Object names the target of a
// method binding (for RemoveAll / IsBoundToObject).
template <typename FuncType, typename FunctorType>
class TFunctorInstance;

template <typename RetType, typename... ParamTypes, typename FunctorType>
class TFunctorInstance<RetType(ParamTypes...), FunctorType> final : public TDelegateInstanceInterface<RetType(ParamTypes...)> {
public:
    TFunctorInstance(FunctorType&& InFunctor, const void* InObject) : Functor(std::move(InFunctor)), Object(InObject) {}

    RetType Execute(ParamTypes... Params) const override {
        if constexpr (std::is_void_v<RetType>) {
            (void)Functor(std::forward<ParamTypes>(Params)...);
        } else {
            return Functor(std::forward<ParamTypes>(Params)...);
        }
    }
    bool ExecuteIfSafe(ParamTypes... Params) const override {
        (void)Functor(std::forward<ParamTypes>(Params)...);
        return true;
    }
    bool IsSafeToExecute() const override { return true; }
    const void* GetBoundObject() const override { return Object; }
    TDelegateInstanceInterface<RetType(ParamTypes...)>* Clone() const override { return new TFunctorInstance(*this); }

private:
    mutable FunctorType Functor; // functors may keep state between calls
    const void* Object;
};

template <typename FuncType, typename FunctorType>
TDelegateInstanceInterface<FuncType>* MakeInstance(FunctorType&& Functor, const void* Object) {
    return new TFunctorInstance<FuncType, std::decay_t<FunctorType>>(std::forward<FunctorType>(Functor), Object);
}

// Binding to a method of an object held weakly. TargetType answers IsAlive(), and Pin(), whose
// result keeps the object alive for the length of a call and whose Get() is the object or null.
// The functor takes that object first, then the delegate's arguments.
template <typename FuncType, typename TargetType, typename FunctorType>
class TWeakMethodInstance;

template <typename RetType, typename... ParamTypes, typename TargetType, typename FunctorType>
class TWeakMethodInstance<RetType(ParamTypes...), TargetType, FunctorType> final
    : public TDelegateInstanceInterface<RetType(ParamTypes...)> {
public:
    TWeakMethodInstance(TargetType&& InTarget, FunctorType&& InFunctor, const void* InObject)
        : Target(std::move(InTarget)), Functor(std::move(InFunctor)), Object(InObject) {}

    RetType Execute(ParamTypes... Params) const override {
        const auto Pinned = Target.Pin();
        checkf(Pinned.Get() != nullptr, u"Executing a delegate whose object is gone");
        if constexpr (std::is_void_v<RetType>) {
            (void)Functor(Pinned.Get(), std::forward<ParamTypes>(Params)...);
        } else {
            return Functor(Pinned.Get(), std::forward<ParamTypes>(Params)...);
        }
    }
    bool ExecuteIfSafe(ParamTypes... Params) const override {
        const auto Pinned = Target.Pin();
        if (Pinned.Get() == nullptr) return false;
        (void)Functor(Pinned.Get(), std::forward<ParamTypes>(Params)...);
        return true;
    }
    bool IsSafeToExecute() const override { return Target.IsAlive(); }
    const void* GetBoundObject() const override { return Object; }
    TDelegateInstanceInterface<RetType(ParamTypes...)>* Clone() const override { return new TWeakMethodInstance(*this); }

private:
    TargetType Target;
    mutable FunctorType Functor;
    // The object's address as given at binding, for RemoveAll / IsBoundToObject.
    const void* Object;
};

template <typename FuncType, typename TargetType, typename FunctorType>
TDelegateInstanceInterface<FuncType>* MakeWeakMethodInstance(TargetType&& Target, FunctorType&& Functor, const void* Object) {
    return new TWeakMethodInstance<FuncType, std::decay_t<TargetType>, std::decay_t<FunctorType>>(
        std::forward<TargetType>(Target), std::forward<FunctorType>(Functor), Object);
}

// A shared object, held by a weak pointer and pinned by a shared one for each call.
template <typename ObjectType, ESPMode Mode>
struct TSharedTarget {
    TWeakPtr<ObjectType, Mode> Weak;
    bool IsAlive() const { return Weak.IsValid(); }
    TSharedPtr<ObjectType, Mode> Pin() const { return Weak.Pin(); }
};
} // namespace DelegateDetail

// The weak reference through which a delegate holds an object of the object system. Core only
// names it: the object system defines it (UObject/WeakObjectPtr.h), so object bindings compile
// where that header is included. It is built from the object pointer and offers IsAlive() and
// Pin() as DelegateDetail::TSharedTarget does.
template <typename UserClass>
struct TObjectDelegateTarget;

template <typename FuncType>
class TDelegate;

template <typename FuncType>
class TMulticastDelegate;

template <typename RetType, typename... ParamTypes>
class TDelegate<RetType(ParamTypes...)> {
public:
    using FuncType = RetType(ParamTypes...);
    using InstanceType = TDelegateInstanceInterface<FuncType>;

    TDelegate() = default;
    TDelegate(const TDelegate& Other) : Instance(Other.Instance ? Other.Instance->Clone() : nullptr) {}
    TDelegate(TDelegate&& Other) noexcept : Instance(Other.Instance) { Other.Instance = nullptr; }
    ~TDelegate() { delete Instance; }
    TDelegate& operator=(const TDelegate& Other) {
        if (this != &Other) {
            InstanceType* Copy = Other.Instance ? Other.Instance->Clone() : nullptr;
            delete Instance;
            Instance = Copy;
        }
        return *this;
    }
    TDelegate& operator=(TDelegate&& Other) noexcept {
        if (this != &Other) {
            delete Instance;
            Instance = Other.Instance;
            Other.Instance = nullptr;
        }
        return *this;
    }

    // A plain function, called with the delegate's arguments followed by the payload values.
    template <typename FunctionType, typename... VarTypes>
    static TDelegate CreateStatic(FunctionType Function, VarTypes... Vars) {
        static_assert(std::is_pointer_v<FunctionType> && std::is_function_v<std::remove_pointer_t<FunctionType>>,
                      "CreateStatic takes a pointer to a function");
        return CreateFromInstance(DelegateDetail::MakeInstance<FuncType>(
            [Function, ... Payload = std::move(Vars)](ParamTypes... Params) mutable -> decltype(auto) {
                return Function(std::forward<ParamTypes>(Params)..., Payload...);
            },
            nullptr));
    }
    // A lambda or other functor (copied into the delegate), with optional payload values.
    template <typename FunctorType, typename... VarTypes>
    static TDelegate CreateLambda(FunctorType&& Functor, VarTypes... Vars) {
        if constexpr (sizeof...(VarTypes) == 0) {
            return CreateFromInstance(DelegateDetail::MakeInstance<FuncType>(std::forward<FunctorType>(Functor), nullptr));
        } else {
            return CreateFromInstance(DelegateDetail::MakeInstance<FuncType>(
                [Callable = std::decay_t<FunctorType>(std::forward<FunctorType>(Functor)),
                 ... Payload = std::move(Vars)](ParamTypes... Params) mutable -> decltype(auto) {
                    return Callable(std::forward<ParamTypes>(Params)..., Payload...);
                },
                nullptr));
        }
    }
    // A method of an object held by raw pointer; the object must outlive the binding.
    template <typename UserClass, typename MethodType, typename... VarTypes>
    static TDelegate CreateRaw(UserClass* Object, MethodType Method, VarTypes... Vars) {
        static_assert(std::is_member_function_pointer_v<MethodType>, "CreateRaw takes a pointer to a method");
        return CreateFromInstance(DelegateDetail::MakeInstance<FuncType>(
            [Object, Method, ... Payload = std::move(Vars)](ParamTypes... Params) mutable -> decltype(auto) {
                return (Object->*Method)(std::forward<ParamTypes>(Params)..., Payload...);
            },
            static_cast<const void*>(Object)));
    }
    // A method of a shared object, held weakly: once the last shared reference is gone the
    // delegate counts as unbound and is never called. Each call holds a shared reference.
    template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
    static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& Object, MethodType Method, VarTypes... Vars) {
        return CreateWeakMethod<UserClass>(DelegateDetail::TSharedTarget<UserClass, Mode>{TWeakPtr<UserClass, Mode>(Object)},
                                           &Object.Get(), Method, std::move(Vars)...);
    }
    template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes>
    static TDelegate CreateSP(const TSharedPtr<UserClass, Mode>& Object, MethodType Method, VarTypes... Vars) {
        return CreateWeakMethod<UserClass>(DelegateDetail::TSharedTarget<UserClass, Mode>{TWeakPtr<UserClass, Mode>(Object)},
                                           Object.Get(), Method, std::move(Vars)...);
    }
    // An object that derives from TSharedFromThis and is owned by a shared reference now.
    template <typename UserClass, typename MethodType, typename... VarTypes>
        requires std::is_base_of_v<FSharedFromThisBase, UserClass>
    static TDelegate CreateSP(UserClass* Object, MethodType Method, VarTypes... Vars) {
        return CreateSP(Object->AsShared(), Method, std::move(Vars)...);
    }
    // A method of an object of the object system, held weakly: once the object is destroyed (or
    // pending kill) the delegate counts as unbound and is never called.
    template <typename UserClass, typename MethodType, typename... VarTypes>
    static TDelegate CreateUObject(UserClass* Object, MethodType Method, VarTypes... Vars) {
        return CreateWeakMethod<UserClass>(TObjectDelegateTarget<std::remove_const_t<UserClass>>(Object), Object, Method,
                                           std::move(Vars)...);
    }
    // Takes ownership of an instance (bindings defined elsewhere, such as to objects that can
    // be destroyed); null gives an unbound delegate.
    static TDelegate CreateFromInstance(InstanceType* NewInstance) {
        TDelegate Result;
        Result.Instance = NewInstance;
        return Result;
    }

    template <typename... ArgTypes>
    void BindStatic(ArgTypes&&... Args) { *this = CreateStatic(std::forward<ArgTypes>(Args)...); }
    template <typename... ArgTypes>
    void BindLambda(ArgTypes&&... Args) { *this = CreateLambda(std::forward<ArgTypes>(Args)...); }
    template <typename UserClass, typename... ArgTypes>
    void BindRaw(UserClass* Object, ArgTypes&&... Args) { *this = CreateRaw(Object, std::forward<ArgTypes>(Args)...); }
    template <typename ObjectRefType, typename... ArgTypes>
    void BindSP(ObjectRefType&& Object, ArgTypes&&... Args) {
        *this = CreateSP(std::forward<ObjectRefType>(Object), std::forward<ArgTypes>(Args)...);
    }
    template <typename UserClass, typename... ArgTypes>
    void BindUObject(UserClass* Object, ArgTypes&&... Args) { *this = CreateUObject(Object, std::forward<ArgTypes>(Args)...); }
    void Unbind() {
        delete Instance;
        Instance = nullptr;
    }

    // Bound to a target that still exists.
    bool IsBound() const { return Instance && Instance->IsSafeToExecute(); }
    bool IsBoundToObject(const void* Object) const { return Instance && Instance->HasSameObject(Object); }
    // The handle of the binding, or the empty handle when unbound.
    FDelegateHandle GetHandle() const { return Instance ? Instance->GetHandle() : FDelegateHandle(); }

    // Calls the bound function; calling an unbound delegate is a fatal error.
    RetType Execute(ParamTypes... Params) const {
        checkf(Instance != nullptr, u"Executing an unbound delegate");
        return Instance->Execute(std::forward<ParamTypes>(Params)...);
    }
    // Calls the bound function when bound to a live target; returns whether it ran.
    bool ExecuteIfBound(ParamTypes... Params) const {
        return Instance && Instance->ExecuteIfSafe(std::forward<ParamTypes>(Params)...);
    }

    const InstanceType* GetDelegateInstance() const { return Instance; }

private:
    template <typename>
    friend class TMulticastDelegate;

    template <typename UserClass, typename TargetType, typename MethodType, typename... VarTypes>
    static TDelegate CreateWeakMethod(TargetType&& Target, const void* Object, MethodType Method, VarTypes... Vars) {
        static_assert(std::is_member_function_pointer_v<MethodType>, "a weak binding takes a pointer to a method");
        return CreateFromInstance(DelegateDetail::MakeWeakMethodInstance<FuncType>(
            std::forward<TargetType>(Target),
            // The pinned pointer may be to a base (the TSharedFromThis class): the method is the
            // derived class's.
            [Method, ... Payload = std::move(Vars)](auto* Pinned, ParamTypes... Params) mutable -> decltype(auto) {
                return (static_cast<UserClass*>(Pinned)->*Method)(std::forward<ParamTypes>(Params)..., Payload...);
            },
            Object));
    }

    InstanceType* Instance = nullptr;
};

// A delegate owns one heap instance through a pointer, so it may be moved byte-wise.
template <typename FuncType>
struct TIsTriviallyRelocatable<TDelegate<FuncType>> {
    static constexpr bool Value = true;
};

// Older spelling of the same type.
template <typename RetType, typename... ParamTypes>
using TBaseDelegate = TDelegate<RetType(ParamTypes...)>;

using FSimpleDelegate = TDelegate<void()>;

#define FW_DECLARE_DELEGATE(DelegateName, RetType, ...) using DelegateName = TDelegate<RetType(__VA_ARGS__)>

#define DECLARE_DELEGATE(DelegateName) FW_DECLARE_DELEGATE(DelegateName, void)
#define DECLARE_DELEGATE_OneParam(DelegateName, P1) FW_DECLARE_DELEGATE(DelegateName, void, P1)
#define DECLARE_DELEGATE_TwoParams(DelegateName, P1, P2) FW_DECLARE_DELEGATE(DelegateName, void, P1, P2)
#define DECLARE_DELEGATE_ThreeParams(DelegateName, P1, P2, P3) FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3)
#define DECLARE_DELEGATE_FourParams(DelegateName, P1, P2, P3, P4) FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3, P4)
#define DECLARE_DELEGATE_FiveParams(DelegateName, P1, P2, P3, P4, P5) \
    FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3, P4, P5)
#define DECLARE_DELEGATE_SixParams(DelegateName, P1, P2, P3, P4, P5, P6) \
    FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3, P4, P5, P6)
#define DECLARE_DELEGATE_SevenParams(DelegateName, P1, P2, P3, P4, P5, P6, P7) \
    FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3, P4, P5, P6, P7)
#define DECLARE_DELEGATE_EightParams(DelegateName, P1, P2, P3, P4, P5, P6, P7, P8) \
    FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3, P4, P5, P6, P7, P8)
#define DECLARE_DELEGATE_NineParams(DelegateName, P1, P2, P3, P4, P5, P6, P7, P8, P9) \
    FW_DECLARE_DELEGATE(DelegateName, void, P1, P2, P3, P4, P5, P6, P7, P8, P9)

#define DECLARE_DELEGATE_RetVal(RetType, DelegateName) FW_DECLARE_DELEGATE(DelegateName, RetType)
#define DECLARE_DELEGATE_RetVal_OneParam(RetType, DelegateName, P1) FW_DECLARE_DELEGATE(DelegateName, RetType, P1)
#define DECLARE_DELEGATE_RetVal_TwoParams(RetType, DelegateName, P1, P2) FW_DECLARE_DELEGATE(DelegateName, RetType, P1, P2)
#define DECLARE_DELEGATE_RetVal_ThreeParams(RetType, DelegateName, P1, P2, P3) \
    FW_DECLARE_DELEGATE(DelegateName, RetType, P1, P2, P3)
#define DECLARE_DELEGATE_RetVal_FourParams(RetType, DelegateName, P1, P2, P3, P4) \
    FW_DECLARE_DELEGATE(DelegateName, RetType, P1, P2, P3, P4)
#define DECLARE_DELEGATE_RetVal_FiveParams(RetType, DelegateName, P1, P2, P3, P4, P5) \
    FW_DECLARE_DELEGATE(DelegateName, RetType, P1, P2, P3, P4, P5)
#define DECLARE_DELEGATE_RetVal_SixParams(RetType, DelegateName, P1, P2, P3, P4, P5, P6) \
    FW_DECLARE_DELEGATE(DelegateName, RetType, P1, P2, P3, P4, P5, P6)
