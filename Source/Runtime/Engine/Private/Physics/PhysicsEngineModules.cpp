// The physics engine's libraries, loaded by full path ahead of the first call into them. The
// table is data: load order is row order; FreeOrder says when unloading frees a library (0:
// never, the tools extension stays mapped).
#include "Physics/PhysicsEngine.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

namespace {

enum class EPhysicsLibraryRoot : uint8 { PhysX, Apex };

struct FPhysicsLibraryRow {
    const TCHAR* FileName;
    EPhysicsLibraryRoot Root;
    int32 FreeOrder;
};

constexpr FPhysicsLibraryRow PhysicsLibraries[] = {
    {u"PhysX3CommonPROFILE_x64.dll", EPhysicsLibraryRoot::PhysX, 3},
    {u"nvToolsExt64_1.dll", EPhysicsLibraryRoot::PhysX, 0},
    {u"PhysX3PROFILE_x64.dll", EPhysicsLibraryRoot::PhysX, 1},
    {u"PhysX3CookingPROFILE_x64.dll", EPhysicsLibraryRoot::PhysX, 2},
    {u"APEXFrameworkPROFILE_x64.dll", EPhysicsLibraryRoot::Apex, 4},
    {u"APEX_DestructiblePROFILE_x64.dll", EPhysicsLibraryRoot::Apex, 5},
    {u"APEX_LegacyPROFILE_x64.dll", EPhysicsLibraryRoot::Apex, 6},
    {u"APEX_ClothingPROFILE_x64.dll", EPhysicsLibraryRoot::Apex, 7},
    {u"APEX_ClothingGPUPROFILE_x64.dll", EPhysicsLibraryRoot::Apex, 8},
};
constexpr int32 PhysicsLibraryCount = int32(sizeof(PhysicsLibraries) / sizeof(PhysicsLibraries[0]));

// Written by loading, read by unloading; null until a load was attempted or when it failed.
void* PhysicsModuleHandles[PhysicsLibraryCount] = {};

} // namespace

TArray<FString> GetPhysicsEngineModulePaths() {
    const FString EngineDir = FPaths::EngineDir();
    const FString PhysXBinaries = EngineDir + u"Binaries/ThirdParty/PhysX/PhysX-3.3/" + u"Win64/VS2013/";
    const FString ApexBinaries = EngineDir + u"Binaries/ThirdParty/PhysX/APEX-1.3/" + u"Win64/VS2013/";
    TArray<FString> Paths;
    for (const FPhysicsLibraryRow& Row : PhysicsLibraries)
        Paths.Add((Row.Root == EPhysicsLibraryRoot::PhysX ? PhysXBinaries : ApexBinaries) + Row.FileName);
    return Paths;
}

void LoadPhysicsEngineModules() {
    const TArray<FString> Paths = GetPhysicsEngineModulePaths();
    for (int32 Index = 0; Index < PhysicsLibraryCount; ++Index) PhysicsModuleHandles[Index] = FPlatformProcess::GetDllHandle(*Paths[Index]);
}

void UnloadPhysicsEngineModules() {
    for (int32 Order = 1; Order < PhysicsLibraryCount; ++Order)
        for (int32 Index = 0; Index < PhysicsLibraryCount; ++Index)
            if (PhysicsLibraries[Index].FreeOrder == Order && PhysicsModuleHandles[Index] != nullptr)
                FPlatformProcess::FreeDllHandle(PhysicsModuleHandles[Index]);
}
