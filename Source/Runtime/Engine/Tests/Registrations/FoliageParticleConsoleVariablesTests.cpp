// The foliage and particle console objects as start-up registers them: counts, sample rows, the
// particle variables hidden from typed input, and the foliage debug commands.
#include "ConsoleRegistrationTestHelpers.h"
#include "HAL/ConsoleVariableTable.h"
#include "Misc/CoreGlobals.h"

#include <gtest/gtest.h>

// These globals are defined by the registration code. The tests read the bound variables directly
// to see what the console objects wrote.
extern FConsoleVariableTable GFoliageParticleConsoleVariables;
extern FConsoleCommandTable GFoliageParticleConsoleCommands;
extern uint64 GFoliageLogFrame;
extern bool GFoliageUseVectorCull;
extern int32 GParticleLODBias;

namespace {
using namespace ConsoleRegistrationTest;

TEST(FoliageParticleConsoleVariables, RegistersEveryRowWithItsDefaultFlagsAndHelp) {
    // The foliage and particle table registers 31 variables and 7 commands.
    EXPECT_EQ(GFoliageParticleConsoleVariables.Num(), 31);
    EXPECT_EQ(GFoliageParticleConsoleCommands.Num(), 7);
    EXPECT_EQ(Find(u"foliage.MaxTrianglesToRender")->GetInt(), 100000000);
    EXPECT_EQ(Find(u"foliage.MinVertsToSplitNode")->GetInt(), 16384);
    EXPECT_FLOAT_EQ(Find(u"foliage.MinimumScreenSize")->GetFloat(), 0.000005f);
    EXPECT_EQ(Find(u"foliage.OnlyLOD")->GetInt(), -1);
    // The help text is compared character for character, exactly as it is registered.
    EXPECT_EQ(FString(Find(u"foliage.CullAll")->GetHelpText()),
              FString(u"If greater than zero, everything is conside3red culled."));
    EXPECT_EQ(Find(u"FX.MaxGPUParticlesSpawnedPerFrame")->GetInt(), 1048576);
    EXPECT_FLOAT_EQ(Find(u"FX.ParticleSlackGPU")->GetFloat(), 0.02f);
    EXPECT_EQ(FString(Find(u"FX.VisualizeGPUSimulation")->GetHelpText()),
              FString(u"Visualize the current state of GPU simulation.\n0 = off\n1 = visualize particle state\n2 = "
                      u"visualize curve texture"));

    // Foliage variables carry no flag; particle variables are cheats, hidden from typed input.
    for (int32 Index = 0; Index < GFoliageParticleConsoleVariables.Num(); ++Index) {
        const FString Name(GFoliageParticleConsoleVariables.GetRow(Index).Name);
        // Masking out the EConsoleSetBy bits leaves only the flag bits that were registered with
        // the variable.
        const uint32 Flags = GFoliageParticleConsoleVariables.GetVariable(Index)->GetFlags() & ~EConsoleSetBy::Mask;
        EXPECT_EQ(Flags, Name.StartsWith(u"foliage.") ? 0u : uint32(CF_Restricted)) << reinterpret_cast<const char*>(*Name);
    }
    // Typing a restricted variable on the console is refused, so the bound bias keeps its value of
    // 0.
    EXPECT_FALSE(TypeLine(u"r.ParticleLODBias 3"));
    EXPECT_EQ(GParticleLODBias, 0);
    // A set by code is not blocked by the restriction and writes through to the bound global.
    Find(u"r.ParticleLODBias")->Set(u"2", EConsoleSetBy::Code);
    EXPECT_EQ(GParticleLODBias, 2) << "code sets the bound bias";
    // Resetting the bias to 0 restores the default for later tests.
    Find(u"r.ParticleLODBias")->Set(u"0", EConsoleSetBy::Code);
}

TEST(FoliageParticleConsoleVariables, FoliageDebugCommands) {
    EXPECT_TRUE(TypeLine(u"foliage.LogFoliageFrame"));
    // The log command schedules foliage logging for the frame two after the current frame counter.
    EXPECT_EQ(GFoliageLogFrame, GFrameCounter + 2);
    const bool VectorCull = GFoliageUseVectorCull;
    // Each toggle flips the vector-cull flag, so toggling twice returns it to its starting value.
    EXPECT_TRUE(TypeLine(u"foliage.ToggleVectorCull"));
    EXPECT_NE(GFoliageUseVectorCull, VectorCull);
    EXPECT_TRUE(TypeLine(u"foliage.ToggleVectorCull"));
    EXPECT_EQ(GFoliageUseVectorCull, VectorCull);
    // The freeze is not built: any arguments are accepted and nothing changes.
    EXPECT_TRUE(TypeLine(u"foliage.Freeze now please"));
    EXPECT_TRUE(TypeLine(u"foliage.UnFreeze"));
    // After the freeze and unfreeze commands, the vector-cull flag is still at its starting value.
    EXPECT_EQ(GFoliageUseVectorCull, VectorCull);
}

} // namespace
