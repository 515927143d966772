/*
 * Loads the engine's default objects and classes from path names read from config, and registers
 * those names as config properties. Three tables drive both jobs: the object slots from
 * EngineDefaultObjectSlots, GFontNames and GClassSlots. DescribeEngineDefaultObjectProperties
 * hands each name field to the property builder. ResolveDefaultObjects runs after config is loaded
 * and loads whatever each name points at. A failed load is logged with its key and path, and the
 * slot ends up null.
 */
#include "Engine/EngineDefaultObjects.h"

#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Logging/LogMacros.h"
#include "Physics/PhysicalMaterial.h"
#include "UObject/Class.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/UObjectGlobals.h"
#include "World/WorldSettings.h"

DEFINE_LOG_CATEGORY_STATIC(LogEngineDefaults, Log, All);

namespace EngineDefaultObjectsDetail {

// A class property and the configured class name it is resolved from; Base names the class it
// must derive from ("/Script/Engine.<Name>"): several bases have no native code yet, so every
// base is found by path.
struct FClassSlot {
    const TCHAR* NameKey;
    // Member pointers let one loop fill any engine class field, with the class it receives here
    // and its configured path in Name.
    UClass* UEngine::*Class;
    FString UEngine::*Name;
    const TCHAR* Base;
};

const FClassSlot GClassSlots[] = {
    {u"ConsoleClassName", &UEngine::ConsoleClass, &UEngine::ConsoleClassName, u"/Script/Engine.Console"},
    {u"GameViewportClientClassName", &UEngine::GameViewportClientClass, &UEngine::GameViewportClientClassName, u"/Script/Engine.GameViewportClient"},
    {u"LocalPlayerClassName", &UEngine::LocalPlayerClass, &UEngine::LocalPlayerClassName, u"/Script/Engine.LocalPlayer"},
    {u"WorldSettingsClassName", &UEngine::WorldSettingsClass, &UEngine::WorldSettingsClassName, u"/Script/Engine.WorldSettings"},
    {u"NavigationSystemClassName", &UEngine::NavigationSystemClass, &UEngine::NavigationSystemClassName, u"/Script/Engine.NavigationSystem"},
    {u"AvoidanceManagerClassName", &UEngine::AvoidanceManagerClass, &UEngine::AvoidanceManagerClassName, u"/Script/Engine.AvoidanceManager"},
    {u"PhysicsCollisionHandlerClassName", &UEngine::PhysicsCollisionHandlerClass, &UEngine::PhysicsCollisionHandlerClassName, u"/Script/Engine.PhysicsCollisionHandler"},
    {u"GameUserSettingsClassName", &UEngine::GameUserSettingsClass, &UEngine::GameUserSettingsClassName, u"/Script/Engine.GameUserSettings"},
    {u"LevelScriptActorClassName", &UEngine::LevelScriptActorClass, &UEngine::LevelScriptActorClassName, u"/Script/Engine.LevelScriptActor"},
};

// Font names are configuration only until fonts have native code; an empty name is no error.
struct FFontName {
    const TCHAR* Key;
    FString UEngine::*Value;
};
const FFontName GFontNames[] = {
    {u"TinyFontName", &UEngine::TinyFontName},     {u"SmallFontName", &UEngine::SmallFontName},
    {u"MediumFontName", &UEngine::MediumFontName}, {u"LargeFontName", &UEngine::LargeFontName},
    {u"SubtitleFontName", &UEngine::SubtitleFontName},
};

void ReportMissing(const TCHAR* Key, const FString& Path) {
    FW_LOG(LogEngineDefaults, Error, u"Engine default object '%s' (%s in [/Script/Engine.Engine]) could not be loaded",
           *Path, Key);
}

} // namespace EngineDefaultObjectsDetail

using namespace EngineDefaultObjectsDetail;

const TArray<FEngineDefaultObjectSlot>& EngineDefaultObjectSlots() {
    // Built once on the first call, so the describe and resolve passes walk the same slots in the
    // same order.
    static const TArray<FEngineDefaultObjectSlot> Slots = {
        {u"DefaultPhysMaterialName", &UPhysicalMaterial::StaticClass, &UEngine::DefaultPhysMaterialName,
         [](UEngine& Engine) -> UObject* { return Engine.DefaultPhysMaterial; },
         [](UEngine& Engine, UObject* Object) { Engine.DefaultPhysMaterial = static_cast<UPhysicalMaterial*>(Object); }},
    };
    return Slots;
}

void DescribeEngineDefaultObjectProperties(TPropertyBuilder<UEngine>& Builder) {
    for (const FEngineDefaultObjectSlot& Slot : EngineDefaultObjectSlots()) Builder.Property(Slot.NameKey, Slot.Name, CPF_Config);
    // Registered without CPF_Config: only its name comes from config, and the object itself is
    // filled in by ResolveDefaultObjects.
    Builder.Property(u"DefaultPhysMaterial", &UEngine::DefaultPhysMaterial);
    for (const auto& Font : GFontNames) Builder.Property(Font.Key, Font.Value, CPF_Config);
    for (const FClassSlot& Slot : GClassSlots) Builder.Property(Slot.NameKey, Slot.Name, CPF_Config);
}

void UEngine::ResolveDefaultObjects() {
    for (const FEngineDefaultObjectSlot& Slot : EngineDefaultObjectSlots()) {
        const FString& Path = this->*Slot.Name;
        // A slot that already holds an object keeps it. An empty name means nothing is configured,
        // so it gets no load and no error.
        if (Slot.Get(*this) || Path.IsEmpty()) continue;
        UObject* Loaded = StaticLoadObject(Slot.ObjectClass(), nullptr, *Path);
        if (!Loaded) ReportMissing(Slot.NameKey, Path);
        Slot.Store(*this, Loaded);
    }
    for (const FClassSlot& Slot : GClassSlots) {
        // The base is looked up by path on every call. If no class exists at that path, UObject
        // stands in as the base, so any loaded class passes the check.
        UClass* Base = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, Slot.Base));
        if (!Base) Base = UObject::StaticClass();
        UClass*& Current = this->*Slot.Class;
        // A class that is already set is kept only if it derives from the base. Otherwise it is
        // reloaded from the configured name.
        if (Current && Current->IsChildOf(Base)) continue;
        const FString& Path = this->*Slot.Name;
        // An empty name clears the field, even when it held a class that failed the base check,
        // and no error is logged for it.
        Current = Path.IsEmpty() ? nullptr : StaticLoadClassOfBase(Base, nullptr, *Path);
        if (!Current && !Path.IsEmpty()) ReportMissing(Slot.NameKey, Path);
    }
}
