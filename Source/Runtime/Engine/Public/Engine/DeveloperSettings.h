// UDeveloperSettings: the base of the classes whose default object holds one group of project
// settings read from the ini files (collision, physics, network, audio, rendering, animation,
// user interface). The settings screens show and save each group under a container, a category
// and a section; those three names come from the class's configuration file unless a derived
// class sets them.
#pragma once

#include "UObject/Object.h"

class UDeveloperSettings : public UObject {
    DECLARE_OBJECT_CLASS(UDeveloperSettings, UObject)
public:
    explicit UDeveloperSettings(const FObjectInitializer& Initializer) : UObject(Initializer) {}
    UDeveloperSettings() = default;

    // "Editor" for the editor's own and per-user settings files, "Project" for everything else.
    virtual FName GetSettingsContainer() const;
    // SettingsCategory when set, else derived from the configuration file name.
    virtual FName GetSettingsCategory() const;
    // SettingsSection when set, else the class's name.
    virtual FName GetSettingsSection() const;

    // None: derived from the configuration name.
    FName SettingsCategory;
    // None: the class name. Derived classes set it in their constructors.
    FName SettingsSection;
};
