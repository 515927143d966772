// IModuleInterface: what every module object implements. The module manager creates the object
// through the module's registered factory, starts it once, and shuts it down when the module is
// unloaded; the object lives as long as shared references to it do. The slot order of the
// virtual operations is fixed: code built elsewhere calls them by position.
#pragma once

#include "CoreTypes.h"

class IModuleInterface {
public:
    virtual ~IModuleInterface() {}

    // Called once by the manager right after the factory has made the object.
    virtual void StartupModule() {}
    // Hooks kept for their slots (before unloading, after loading); nothing here calls them.
    virtual void ExtraHookA() {}
    virtual void ExtraHookB() {}
    // Called by the manager when the module is unloaded, on request or at exit.
    virtual void ShutdownModule() {}
    virtual bool SupportsDynamicUnloading() { return true; }
    // The exit sequence shuts down and releases only modules answering true; the others stay
    // loaded until the process ends.
    virtual bool SupportsAutomaticShutdown() { return true; }
    virtual bool IsGameModule() const { return false; }
};

// The module object of a module that needs no start-up or shutdown work of its own.
class FDefaultModuleImpl : public IModuleInterface {};

// The same for a game module.
class FDefaultGameModuleImpl : public FDefaultModuleImpl {
public:
    bool IsGameModule() const override { return true; }
};
