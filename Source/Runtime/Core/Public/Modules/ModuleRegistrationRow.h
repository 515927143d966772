// Module registrations as data: a module whose object has no state of its own registers one
// row (its name, its answers to the module manager and its start-up work) through one static
// FModuleRowRegistrant, in place of a module class and IMPLEMENT_MODULE. Rows are statics that
// live as long as the process.
#pragma once

#include "CoreTypes.h"
#include "Modules/ModuleInterface.h"

struct FModuleRegistrationRow {
    const TCHAR* Name;
    // The answers of IModuleInterface's queries of the same names.
    bool bSupportsDynamicUnloading;
    bool bSupportsAutomaticShutdown;
    bool bIsGameModule;
    // Run by the module manager right after the factory made the module object; null for none.
    void (*Startup)() = nullptr;
};

// The module object of a row; it holds nothing but the row.
class FRowModule : public IModuleInterface {
public:
    explicit FRowModule(const FModuleRegistrationRow& InRow) : Row(InRow) {}

    void StartupModule() override {
        if (Row.Startup) Row.Startup();
    }
    bool SupportsDynamicUnloading() override { return Row.bSupportsDynamicUnloading; }
    bool SupportsAutomaticShutdown() override { return Row.bSupportsAutomaticShutdown; }
    bool IsGameModule() const override { return Row.bIsGameModule; }

private:
    const FModuleRegistrationRow& Row;
};

// Adds the row's factory to the module manager's statically linked modules when constructed
// (before main, as a static); nothing is loaded until the module is asked for by name.
class FModuleRowRegistrant {
public:
    explicit FModuleRowRegistrant(const FModuleRegistrationRow& InRow);
    FModuleRowRegistrant(const FModuleRowRegistrant&) = delete;
    FModuleRowRegistrant& operator=(const FModuleRowRegistrant&) = delete;

    // The factory: a new module object of the row, owned by the caller.
    IModuleInterface* CreateModule() const { return new FRowModule(Row); }

private:
    const FModuleRegistrationRow& Row;
};
