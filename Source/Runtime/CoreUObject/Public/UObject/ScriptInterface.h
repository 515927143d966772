// TScriptInterface<TInterfaceClass>: a reference to an object through an interface it
// implements, as an interface property holds it: the object, and the address of its part that
// implements the interface (null when script implements it). TInterfaceClass is the interface's
// class type (derived from UInterface). No ownership.
#pragma once

class UObject;

template <typename TInterfaceClass>
class TScriptInterface {
public:
    TScriptInterface() = default;
    TScriptInterface(UObject* InObject, void* InInterface) : Object(InObject), Interface(InInterface) {}

    UObject* GetObject() const { return Object; }
    void* GetInterface() const { return Interface; }
    explicit operator bool() const { return Object != nullptr; }

private:
    UObject* Object = nullptr;
    void* Interface = nullptr;
};
