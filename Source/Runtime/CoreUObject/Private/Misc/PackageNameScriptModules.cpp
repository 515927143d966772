/*
 * Maps short script package names to their long "/Script/" names: RegisterScriptModuleNames fills
 * a function-local static map from every module the module manager finds, and
 * FindScriptPackageName only reads it. Lookups made before registration find nothing and return
 * the default FName.
 */
#include "Misc/PackageName.h"

#include "Containers/Map.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

namespace PackageNameScriptModulesDetail {
// Short script package name to long; filled before loading starts, read-only afterwards.
TMap<FName, FName>& ShortToLongScriptPackageNames() {
    static TMap<FName, FName> Names;
    return Names;
}
} // namespace PackageNameScriptModulesDetail

FString FPackageName::ConvertToLongScriptPackageName(const FString& ModuleName) {
    // A name that already holds a slash is taken as long and returned unchanged; "Engine" becomes
    // "/Script/Engine".
    if (ModuleName.Contains(TEXT("/"))) return ModuleName;
    return FString(TEXT("/Script/")) + ModuleName;
}

void FPackageName::RegisterScriptModuleNames() {
    TArray<FName> Modules;
    FModuleManager::Get().FindModules(TEXT("*"), Modules);
    TMap<FName, FName>& Names = PackageNameScriptModulesDetail::ShortToLongScriptPackageNames();
    for (const FName& Module : Modules) {
        const FString LongName = ConvertToLongScriptPackageName(Module.ToString());
        // Add on a short name already present replaces its long name, so the module registered
        // last keeps the key.
        Names.Add(ShortNameOf(FName(*LongName)), FName(*LongName));
    }
}

FName FPackageName::FindScriptPackageName(FName ShortName) {
    const FName* Found = PackageNameScriptModulesDetail::ShortToLongScriptPackageNames().Find(ShortName);
    return Found ? *Found : FName();
}
