/*
 * Decides where a developer settings object is listed: its container, category and section. Each
 * is derived from the class's config file name, unless the object sets its own category or
 * section. The editor's two settings files map to the Editor container and the General category;
 * every other file goes to the Project container.
 */
#include "Engine/DeveloperSettings.h"

#include "UObject/Class.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(UDeveloperSettings, u"/Script/Engine", CLF_Abstract) {}

namespace {
// The editor's settings files; a name with a number suffix ('Editor_2') is another name.
bool IsEditorSettingsFile(FName ConfigName) {
    static const FName EditorSettings(u"EditorSettings");
    static const FName EditorPerProjectUserSettings(u"EditorPerProjectUserSettings");
    return ConfigName == EditorSettings || ConfigName == EditorPerProjectUserSettings;
}
}  // namespace

FName UDeveloperSettings::GetSettingsContainer() const {
    static const FName Project(u"Project");
    static const FName Editor(u"Editor");
    return IsEditorSettingsFile(GetClass()->ConfigName) ? Editor : Project;
}

FName UDeveloperSettings::GetSettingsCategory() const {
    // An explicit category wins. Otherwise a class configured in Input is listed under Engine, and
    // an unknown file name also falls back to Engine.
    if (!SettingsCategory.IsNone()) return SettingsCategory;
    static const FName Engine(u"Engine"), Input(u"Input"), General(u"General"), Editor(u"Editor"),
        EditorLayout(u"EditorLayout"), EditorKeyBindings(u"EditorKeyBindings"), Game(u"Game");
    const FName ConfigName = GetClass()->ConfigName;
    if (ConfigName == Engine || ConfigName == Input) return Engine;
    if (IsEditorSettingsFile(ConfigName)) return General;
    if (ConfigName == Editor || ConfigName == EditorLayout || ConfigName == EditorKeyBindings) return Editor;
    if (ConfigName == Game) return Game;
    return Engine;
}

FName UDeveloperSettings::GetSettingsSection() const {
    // The section defaults to the class's own name.
    return SettingsSection.IsNone() ? GetClass()->GetFName() : SettingsSection;
}
