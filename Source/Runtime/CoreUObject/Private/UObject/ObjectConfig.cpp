// Configuration of objects: CPF_Config properties loaded from and saved to ini files through the
// configuration cache, whole default and user ini files rewritten from an object, and property
// values taken from "Name=value" parameter texts. Values travel as their property text with port
// flags 0. Game thread only: the object array and the class list are walked without locks.
#include "HAL/PlatformProcess.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Paths.h"
#include "Misc/Parse.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/Property.h"
#include "UObject/UObjectHash.h"

#include <cstring>

namespace ObjectConfigDetail {

// Every ImportTextChecked call in this file reports parse errors to the global warning device
// returned here.
FORCEINLINE FOutputDevice* ImportErrorDevice() { return WarningOutputDevice; }

// Only instances of a CLF_PerObjectConfig class get per-object sections and files; that class's
// default object is excluded and uses the class-wide section like any other config object.
FORCEINLINE bool IsPerObjectConfig(const UObject* Object) {
    return Object->GetClass()->HasAnyClassFlags(CLF_PerObjectConfig) && !Object->HasAnyFlags(RF_ClassDefaultObject);
}

// The class that declares Property; null for a property outside a class.
UClass* DeclaringClass(const UProperty* Property) {
    UObject* Outer = Property->GetOuter();
    // The outer is tested by cast flag. A property whose outer is not a class yields null, and
    // callers then use the object's own section and file even for CPF_GlobalConfig properties.
    return Outer != nullptr && HasAnyCastFlags(Outer, CASTCLASS_Class) ? static_cast<UClass*>(Outer) : nullptr;
}

// The configuration file of Class (its default object's GetConfigName); empty when the class
// can have no default object.
FString ClassConfigFile(UClass* Class) {
    UObject* Defaults = Class != nullptr ? Class->EnsureDefaultObject() : nullptr;
    return Defaults != nullptr ? Defaults->GetConfigName() : FString();
}

// "Name" for a single value, "Name[i]" for an element of a fixed-size array.
FString ElementKey(const UProperty* Property, int32 Index) {
    const FString Name = Property->GetFName().ToString();
    // Example: a property Speeds with ArrayDim 3 and Index 2 gives "Speeds[2]". With ArrayDim 1
    // the index is ignored, so Index 0 gives plain "Speeds".
    return Property->ArrayDim == 1 ? Name : FString::Printf(u"%s[%i]", *Name, Index);
}

// The section of a per-object-config object: its path inside its package (its plain name when
// loading from the transient package), a blank and its class's name.
FString PerObjectSection(const UObject* Object, bool bForLoad) {
    // The path is taken relative to the outermost object, so the package itself is not part of the
    // section. Saving always uses that relative path; only loading from the transient package
    // switches to the bare object name.
    UObject* Outermost = Object->GetOutermostObject();
    const bool bPlainName = bForLoad && Outermost != nullptr && Outermost == GetTransientPackageObject();
    const FString Path = bPlainName ? Object->GetFName().ToString() : Object->GetPathString(Outermost);
    return Path + u" " + Object->GetClass()->GetFName().ToString();
}

// Only ini files of the default layers ("Default*.ini", "User*.ini" outside any saved folder)
// carry array keys as "+Key" additions; generated files hold whole arrays under the plain key.
bool IsDefaultLayerFile(const FString& FileName) {
    const FString Saved[] = {FPaths::GameSavedDir(), FPaths::EngineSavedDir()};
    for (const FString& Dir : Saved) {
        // An empty directory would be contained in every file name and would reject all files, so
        // it is skipped.
        if (Dir.IsEmpty()) continue;
        // Both the given and the full form of the saved directory are tested, because FileName may
        // arrive either relative or absolute.
        if (FileName.Contains(Dir) || FileName.Contains(FPaths::ConvertRelativePathToFull(Dir))) return false;
    }
    const FString Base = FPaths::GetBaseFilename(FileName);
    // Example: a name ending in DefaultGame.ini outside the saved folders has base "DefaultGame"
    // and returns true, so arrays are saved as "+Key" entries. A generated Game.ini under the
    // saved folder returns false.
    return Base.StartsWith(u"Default") || Base.StartsWith(u"User");
}

// Reads a dynamic array from Section of File in one of two forms. The first is repeated plain
// keys, which replace the whole array. The second is indexed keys, which patch single elements. A
// missing section leaves the array untouched.
void LoadArrayProperty(UObject* Object, const UArrayProperty* Array, const FString& Section, const FString& File) {
    FConfigSection* Found = GConfig->FindSection(*Section, false, true, File);
    if (Found == nullptr) return;
    const UProperty* Inner = Array->Inner;
    FScriptArrayHelper Helper(Inner, Array->ValueAddressIn(Object));
    TArray<FString> Values;
    // Collects every value stored under the array's plain name.
    Found->MultiFind(Array->GetFName(), Values, true);
    if (Values.Num() > 0) {
        // The array is emptied and then refilled with one element per value. For example, three
        // plain keys turn a five-element array into a three-element one.
        Helper.EmptyValues(Values.Num());
        Helper.AddValues(Values.Num());
        for (int32 Index = 0; Index < Values.Num(); ++Index) {
            Inner->ImportTextChecked(*Values[Index], Helper.GetRawPtr(Index), 0, Object, ImportErrorDevice());
        }
        // When plain keys exist, indexed keys in the same section are never consulted.
        return;
    }
    // Indexed form: "Name[0]", "Name[1]", ... Elements without a key keep their values, and the
    // array never shrinks here.
    const FString Name = Array->GetFName().ToString();
    // The loop stops at the first index whose key text was never made a name, or at the first
    // missing key at or past the end. Example: with 2 elements and keys Name[0] and Name[3],
    // element 0 is imported and 1 is kept. Index 2 is missing and already past the end, so Name[3]
    // is never read.
    for (int32 Index = 0;; ++Index) {
        const FString Key = FString::Printf(u"%s[%i]", *Name, Index);
        // A key no name exists for cannot be in any section, nor can any later one be.
        const FName KeyName(*Key, ENameFindMode::Find);
        if (KeyName.IsNone()) break;
        const FString* Value = Found->Find(KeyName);
        if (Value != nullptr) {
            // Since a gap at or past the end ends the loop, growth only happens at Index == Num
            // and adds exactly one element.
            if (Helper.Num() < Index + 1) Helper.AddValues(Index + 1 - Helper.Num());
            Inner->ImportTextChecked(**Value, Helper.GetRawPtr(Index), 0, Object, ImportErrorDevice());
        } else if (Index >= Helper.Num()) {
            break;
        }
    }
}


} // namespace ObjectConfigDetail

using namespace ObjectConfigDetail;

// A per-object-config instance whose outermost object is a real package gets an ini named after
// that package, resolved by LoadGlobalIni in the generated config directory. All other objects,
// including default objects and objects in the transient package, use GetConfigName.
FString UObject::GetConfigFileNameForObject() const {
    if (IsPerObjectConfig(this)) {
        UObject* Outermost = GetOutermostObject();
        if (Outermost != nullptr && Outermost != GetTransientPackageObject()) {
            FString FileName;
            FConfigCacheIni::LoadGlobalIni(FileName, *Outermost->GetFName().ToString(), nullptr, false, false, true,
                                           *FPaths::GeneratedConfigDir());
            return FileName;
        }
    }
    return GetConfigName();
}

// Reads the CPF_Config properties of ConfigClass into this object, after any propagation the flags
// ask for. ParentsFirst loads the parent class's section first, so this class's values override
// it. ToDerivedClassDefaults reloads default objects and returns without loading this object
// unless it is one of them. ToInstances reloads live instances and then loads this object too.
// Propagation only runs when ConfigClass has a super class.
void UObject::LoadConfig(UClass* ConfigClass, const TCHAR* InFileName, uint32 PropagationFlags, UProperty* OnlyProperty) {
    if (ConfigClass == nullptr) ConfigClass = GetClass();
    // A class without CLF_Config loads nothing and sends no AfterConfigReload, whatever the flags.
    if (!ConfigClass->HasAnyClassFlags(CLF_Config)) return;

    if (UClass* Parent = ConfigClass->GetSuperClass()) {
        const bool bParentHasConfig = Parent->HasAnyClassFlags(CLF_Config);
        if (bParentHasConfig && (PropagationFlags & ELoadConfigFlags::ParentsFirst)) {
            // The recursion runs on this same object with the parent class. It therefore reads the
            // parent's properties from the parent's section, and climbs until a parent lacks
            // CLF_Config.
            LoadConfig(Parent, nullptr, PropagationFlags, OnlyProperty);
            // The parent's own propagation reaches this class.
            if (PropagationFlags & (ELoadConfigFlags::ToDerivedClassDefaults | ELoadConfigFlags::ToInstances)) return;
        } else if (PropagationFlags & ELoadConfigFlags::ToDerivedClassDefaults) {
            TSet<UClass*> Classes;
            Classes.Add(ConfigClass);
            CollectDerivedClasses(ConfigClass, Classes);
            // Children keep only ToInstances and NotifyAfterLoad. Each default object then reads
            // just its own class, and the derived-class walk does not start again.
            const uint32 ChildFlags = PropagationFlags & (ELoadConfigFlags::ToInstances | ELoadConfigFlags::NotifyAfterLoad);
            for (UClass* Each : Classes) {
                if (UObject* Defaults = Each->EnsureDefaultObject()) Defaults->LoadConfig(Each, nullptr, ChildFlags, OnlyProperty);
            }
            return;
        } else if (PropagationFlags & ELoadConfigFlags::ToInstances) {
            TArray<UObject*> Instances;
            CollectObjectsOfClass(ConfigClass, Instances, bParentHasConfig);
            const uint32 InstanceFlags = PropagationFlags & ELoadConfigFlags::NotifyAfterLoad;
            for (UObject* Instance : Instances) {
                if (Instance->HasAnyFlags(RF_ClassDefaultObject)) continue;
                // Each instance loads with its own class rather than ConfigClass, so properties
                // added by subclasses are read too.
                Instance->LoadConfig(Instance->GetClass(), nullptr, InstanceFlags, OnlyProperty);
            }
        }
    }

    if (GConfig != nullptr) {
        // An explicit file overrides both the object's file and the declaring class's file of
        // global-config properties.
        const FString FileName = InFileName != nullptr ? FString(InFileName) : GetConfigFileNameForObject();
        const bool bPerObject = IsPerObjectConfig(this);
        const FString ObjectSection = bPerObject ? PerObjectSection(this, true) : FString();
        // Per-object-config objects read every property, global ones included, from their single
        // object section.
        const FString ClassSection = ConfigClass->GetPathString();
        for (UProperty* Property = ConfigClass->PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
            if (!Property->HasAnyPropertyFlags(CPF_Config)) continue;
            if (OnlyProperty != nullptr && Property != OnlyProperty) continue;
            // Editor-only properties are never read here.
            if (Property->HasAnyPropertyFlags(CPF_EditorOnly)) continue;
            const bool bGlobal = Property->HasAnyPropertyFlags(CPF_GlobalConfig);
            UClass* Declarer = DeclaringClass(Property);
            const FString Section = bPerObject ? ObjectSection : (bGlobal && Declarer ? Declarer->GetPathString() : ClassSection);
            // Example: a CPF_GlobalConfig property declared in UBase, loaded for a UDerived
            // object, is read from UBase's section in UBase's config file. Every subclass
            // therefore shares one value, unless InFileName was passed.
            const FString File = bGlobal && InFileName == nullptr && Declarer ? ClassConfigFile(Declarer) : FileName;
            if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) {
                LoadArrayProperty(this, static_cast<const UArrayProperty*>(Property), Section, File);
                continue;
            }
            // A fixed-size array reads one key per element; an element without a key keeps its
            // current value.
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
                FString Value;
                if (!GConfig->GetString(*Section, *ElementKey(Property, Index), Value, File)) continue;
                Property->ImportTextChecked(*Value, Property->ValueAddressIn(this, Index), 0, this, ImportErrorDevice());
            }
        }
    }

    if (PropagationFlags & ELoadConfigFlags::NotifyAfterLoad) AfterConfigReload(OnlyProperty);
}

void UObject::ReloadConfig(UClass* ConfigClass, const TCHAR* FileName, uint32 PropagationFlags, UProperty* OnlyProperty) {
    // ParentsFirst and NotifyAfterLoad are always added. If the parent has config, any propagation
    // flags are then handled by the parent-level call, not by this class's branches.
    LoadConfig(ConfigClass, FileName, PropagationFlags | ELoadConfigFlags::ParentsFirst | ELoadConfigFlags::NotifyAfterLoad,
               OnlyProperty);
}

// Writes every property that has CPF_Config and all RequiredFlags into Config, which defaults to
// GConfig. When saving to GConfig, each written value is also mirrored into the class default
// object and every touched file is flushed. Inherited values equal to the parent default are
// removed rather than written.
void UObject::SaveConfigProperties(uint64 RequiredFlags, const TCHAR* InFileName, FConfigCacheIni* Config) {
    if (Config == nullptr) Config = GConfig;
    UClass* Class = GetClass();
    if (Config == nullptr || !Class->HasAnyClassFlags(CLF_Config)) return;

    const FString FileName = InFileName != nullptr ? FString(InFileName) : GetConfigFileNameForObject();
    const FString ArrayKeyPrefix = IsDefaultLayerFile(FileName) ? FString(u"+") : FString();
    const bool bPerObject = IsPerObjectConfig(this);
    const FString ObjectSection = bPerObject ? PerObjectSection(this, false) : FString();
    const FString ClassSection = Class->GetPathString();
    UObject* Defaults = Class->EnsureDefaultObject();
    // Defaults are only updated for the global cache and when this object is not the default
    // object itself. A scratch cache, as used by MergeConfigIntoFile, leaves them alone.
    const bool bUpdateDefaults = Defaults != nullptr && Defaults != this && Config == GConfig;
    UObject* ParentDefaults = Class->EnsureSuperDefaultObject();
    // Comparison with the parent's defaults is off for per-object config, for
    // CLF_ConfigDoNotCheckDefaults classes, and when there is no parent default object.
    const bool bMayCompare = !Class->HasAnyClassFlags(CLF_ConfigDoNotCheckDefaults) && !bPerObject && ParentDefaults != nullptr;
    TArray<FString> FilesWritten;

    for (UProperty* Property = Class->PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
        if (!Property->HasAllPropertyFlags(CPF_Config | RequiredFlags)) continue;
        const bool bGlobal = Property->HasAnyPropertyFlags(CPF_GlobalConfig);
        UClass* Declarer = DeclaringClass(Property);
        const FString Section = bPerObject ? ObjectSection : (bGlobal && Declarer ? Declarer->GetPathString() : ClassSection);
        const FString File = bGlobal && InFileName == nullptr && Declarer ? ClassConfigFile(Declarer) : FileName;
        // Each distinct file is listed once, so it is flushed once even when global properties
        // spread values over several files.
        FilesWritten.AddUnique(File);
        // Properties declared by Class itself are always written; only inherited ones may be
        // dropped as equal to the parent default.
        const bool bCompare = bMayCompare && Declarer != Class;

        if (HasAnyCastFlags(Property, CASTCLASS_ArrayProperty)) {
            const UArrayProperty* Array = static_cast<const UArrayProperty*>(Property);
            FConfigSection* Target = Config->FindSection(*Section, true, false, File);
            // A null section skips the whole property, including the defaults update below.
            if (Target == nullptr) continue;
            // The whole array is written again: earlier entries go, additions ("+Name") included,
            // or saving twice would list every element twice.
            Target->Remove(Property->GetFName());
            // In default-layer files, stale "+Name" additions are cleared as well as the plain
            // key.
            if (!ArrayKeyPrefix.IsEmpty()) Target->Remove(FName(*(ArrayKeyPrefix + Property->GetFName().ToString())));
            // Example: a two-element array saved to DefaultGame.ini yields two "+Name" entries,
            // while a generated file gets two plain "Name" entries. An array equal to the parent
            // default leaves the key removed.
            if (!(bCompare && Property->Identical(Property->ValueAddressIn(this), Property->ValueAddressIn(ParentDefaults), 0))) {
                const FName Key(*(ArrayKeyPrefix + Property->GetFName().ToString()));
                FScriptArrayHelper Helper(Array->Inner, Property->ValueAddressIn(this));
                for (int32 Index = 0; Index < Helper.Num(); ++Index) {
                    FString Text;
                    Array->Inner->ExportTextItem(Text, Helper.GetRawPtr(Index), nullptr, this, 0);
                    Target->Add(Key, Text);
                }
            }
        } else {
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
                const FString Key = ElementKey(Property, Index);
                if (bCompare &&
                    Property->Identical(Property->ValueAddressIn(this, Index), Property->ValueAddressIn(ParentDefaults, Index), 0)) {
                    // Deleting the key lets the parent's value show through instead of an older
                    // saved one.
                    if (FConfigSection* Target = Config->FindSection(*Section, true, false, File)) Target->Remove(FName(*Key));
                    continue;
                }
                FString Text;
                Property->ExportTextItem(Text, Property->ValueAddressIn(this, Index), nullptr, this, 0);
                Config->SetString(*Section, *Key, *Text, File);
            }
        }

        if (bUpdateDefaults) {
            if (Property->HasAnyPropertyFlags(CPF_IsPlainOldData)) {
                // Plain-old-data properties are copied byte-wise over GetSize bytes; others go
                // through CopyElements.
                std::memcpy(Property->ValueAddressIn(Defaults), Property->ValueAddressIn(this), size_t(Property->GetSize()));
            } else {
                Property->CopyElements(Property->ValueAddressIn(Defaults), Property->ValueAddressIn(this));
            }
        }
    }

    // Only the global cache is flushed here; a caller-owned cache is written by its owner.
    if (Config == GConfig) {
        for (const FString& File : FilesWritten) Config->Flush(false, File);
    }
}

// Builds this object's config in an in-memory cache, writes those sections into FileName on disk,
// and then has LoadGlobalIni load the class's ini again from the generated config directory.
void UObject::MergeConfigIntoFile(const FString& FileName) {
    {
        // The values land in a scratch file first, so only the sections this object writes
        // replace their counterparts on disk.
        FConfigCacheIni Scratch(EConfigCacheKind::InMemory);
        FConfigFile* Temporary = Scratch.Find(FileName, true);
        if (Temporary == nullptr) return;
        // Whatever the scratch file holds is dropped, so only this object's values are written.
        Temporary->Empty();
        // Passing FileName explicitly sends global-config properties into the same file. The
        // scratch cache also means no flush and no defaults update happen.
        SaveConfigProperties(CPF_Config, *FileName, &Scratch);
        // Written over the layers of the class's configuration below the file, so that only what
        // differs from them is stored.
        const FName ConfigName = GetClass()->ConfigName;
        const FString BaseIniName = ConfigName.IsNone() ? FString() : ConfigName.ToString();
        if (FConfigFile* Written = Scratch.FindInCache(FileName)) {
            Written->WriteSectionsIntoFile(FileName, BaseIniName.IsEmpty() ? nullptr : *BaseIniName);
        }
    }
    // The scratch cache is destroyed before the class's ini is loaded again.
    const UClass* Class = GetClass();
    if (!Class->ConfigName.IsNone()) {
        FString FinalName;
        FConfigCacheIni::LoadGlobalIni(FinalName, *Class->ConfigName.ToString(), nullptr, true, false, true,
                                       *FPaths::GeneratedConfigDir());
    }
}

void UObject::WriteDefaultConfigFile(const FString& FileName) {
    // Example: with ConfigName "Game" and no name given, the target is SourceConfigDir followed by
    // "DefaultGame.ini".
    const FString Target = !FileName.IsEmpty() ? FileName
                                               : FString::Printf(u"%sDefault%s.ini", *FPaths::SourceConfigDir(),
                                                                 *GetClass()->ConfigName.ToString());
    MergeConfigIntoFile(Target);
}

void UObject::WriteGlobalUserConfigFile() {
    // The base name starts with "User", so unless the path lies inside a saved folder, arrays are
    // written as "+" additions.
    MergeConfigIntoFile(FString::Printf(u"%sVortan Engine/Engine/Config/User%s.ini", FPlatformProcess::UserSettingsDir(),
                                        *GetClass()->ConfigName.ToString()));
}

// For each property of the class, supers and deprecated ones included, looks for "Name=" in Params
// and imports the text after it. Only the first element of a fixed-size array is set. Example:
// Params holding "Speed=600" sets Speed from the text "600".
void UObject::ImportPropertyParams(const TCHAR* Params) {
    if (Params == nullptr) return;
    const UClass* Root = GetClass();
    while (Root->GetSuperClass() != nullptr) Root = Root->GetSuperClass();
    for (FFieldWalk Walk(GetClass(), CASTCLASS_Property, FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated); Walk; ++Walk) {
        UProperty* Property = static_cast<UProperty*>(*Walk);
        // Properties declared by the root class of the hierarchy are never imported.
        if (Walk.GetOwnerStruct() == Root) continue;
        FString Value;
        if (!FParseHelpers::ValueToString(Params, *(Property->GetFName().ToString() + u"="), Value)) continue;
        Property->ImportTextChecked(*Value, Property->ValueAddressIn(this), 0, this, ImportErrorDevice());
    }
}
