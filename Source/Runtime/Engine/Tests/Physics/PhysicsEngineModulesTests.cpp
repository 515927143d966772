// The physics engine's library paths: plain concatenations of the engine folder, the library's
// root and its platform folder, in load order; loading and unloading where the libraries are
// missing only leaves null handles.
#include "PhysicsTestBodies.h"

#include "Misc/Paths.h"
#include "Physics/PhysicsEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicsEngineModules, PathsAreConcatenatedInLoadOrder) {
    StartPhysicsForTests();
    const TArray<FString> Paths = GetPhysicsEngineModulePaths();
    ASSERT_EQ(Paths.Num(), 9);
    const FString PhysX = FPaths::EngineDir() + u"Binaries/ThirdParty/PhysX/PhysX-3.3/Win64/VS2013/";
    const FString Apex = FPaths::EngineDir() + u"Binaries/ThirdParty/PhysX/APEX-1.3/Win64/VS2013/";
    EXPECT_EQ(Paths[0], PhysX + u"PhysX3CommonPROFILE_x64.dll");
    EXPECT_EQ(Paths[1], PhysX + u"nvToolsExt64_1.dll");
    EXPECT_EQ(Paths[3], PhysX + u"PhysX3CookingPROFILE_x64.dll");
    EXPECT_EQ(Paths[4], Apex + u"APEXFrameworkPROFILE_x64.dll");
    EXPECT_EQ(Paths[8], Apex + u"APEX_ClothingGPUPROFILE_x64.dll");
    // Missing libraries are attempted and skipped without a word; loading twice is harmless.
    LoadPhysicsEngineModules();
    LoadPhysicsEngineModules();
    UnloadPhysicsEngineModules();
}

} // namespace
