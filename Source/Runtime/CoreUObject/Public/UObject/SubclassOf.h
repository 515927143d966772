// TSubclassOf<T>: a class reference that only holds T's class or a class derived from it; a
// member of this type is a class property whose meta class is T's. One pointer, no ownership.
#pragma once

#include "UObject/Class.h"

template <typename T>
class TSubclassOf {
public:
    TSubclassOf() = default;
    // A class that is not T's or derived from it is held as null.
    TSubclassOf(UClass* InClass) : Class(Fits(InClass) ? InClass : nullptr) {}

    UClass* Get() const { return Fits(Class) ? Class : nullptr; }
    operator UClass*() const { return Get(); }
    UClass* operator->() const { return Get(); }
    // The class default object as a T; null without a class.
    T* GetDefaultObject() const { return Get() ? Get()->template GetDefaultObject<T>() : nullptr; }

private:
    // A loaded value may name any class: it is checked on every read.
    static bool Fits(const UClass* InClass) { return InClass != nullptr && InClass->IsChildOf(T::StaticClass()); }

    UClass* Class = nullptr;
};
