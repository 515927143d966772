// The physics, movement, ticking and frame-time console objects as registered before main.
#include "Registrations/PhysicsTickFrameTimeConsoleVariables.h"

#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariableTable.h"
#include "HAL/IConsoleManager.h"
#include "Misc/CString.h"
#include "Misc/LogRedirector.h"

#include <gtest/gtest.h>

// Checks the table of physics, movement, tick and frame-time console objects against the global
// console manager. The first test requires each row name to be unique, ignoring case, and each
// row's variable to be the same object the manager finds by that name. It also requires 28 rows,
// 18 of them with names starting "p.", and it samples defaults, read-only flags, kinds and help
// text. The second test checks that five commands are registered and that console input leaves a
// read-only scale unchanged.
TEST(PhysicsTickFrameTimeConsoleVariables, TableHoldsEveryVariableOnceWithItsKindDefaultAndFlags) {
    const FConsoleVariableTable& Table = GetPhysicsTickFrameTimeConsoleVariables();
    int32 Physics = 0;
    for (int32 Index = 0; Index < Table.Num(); ++Index) {
        const TCHAR* Name = Table.GetRow(Index).Name;
        // Only names with the "p." prefix are counted, so rows such as "t.MaxFPS" or
        // "CollectGarbageEveryFrame" are not.
        if (Name[0] == u'p' && Name[1] == u'.') ++Physics;
        // Each name is compared, ignoring case, with every earlier row, so two rows that differ
        // only in case fail the test.
        for (int32 Other = 0; Other < Index; ++Other) EXPECT_NE(FCString::Stricmp(Name, Table.GetRow(Other).Name), 0);
        // Pointer equality means the table's variable must be the very object registered under
        // that name.
        EXPECT_EQ(FConsoleManager::Get().FindConsoleVariable(Name), Table.GetVariable(Index));
    }
    EXPECT_EQ(Physics, 18);
    EXPECT_EQ(Table.Num(), 28);

    struct FSample {
        const TCHAR* Name;
        float Value;
        uint32 Flags;
    } const Samples[] = {
        {u"p.NetEnableMoveCombining", 1.0f, 0},
        {u"p.EncroachEpsilon", 0.15f, 0},
        {u"p.PenetrationPullbackDistance", 0.125f, 0},
        {u"p.ConstraintStiffnessScale", 100000.0f, CF_ReadOnly},
        {u"p.ToleranceScale_Speed", 1000.0f, CF_ReadOnly},
        {u"p.APEXMaxDestructibleDynamicChunkCount", 2000.0f, 0},
        {u"t.MaxFPS", 0.0f, 0},
        {u"t.HitchThreshold", 0.075f, 0},
        {u"a.ParallelAnimEvaluation", 1.0f, 0},
        {u"CollectGarbageEveryFrame", 0.0f, 0},
    };
    for (const FSample& Sample : Samples) {
        IConsoleVariable* Variable = Table.Find(Sample.Name);
        ASSERT_NE(Variable, nullptr);
        // Every sample is read as a float whatever its kind, so an integer default such as 2000 is
        // compared as 2000.0f.
        EXPECT_FLOAT_EQ(Variable->GetFloat(), Sample.Value);
        // Masking keeps only CF_ReadOnly, so any other flags on a row do not affect this check; 0
        // means writable.
        EXPECT_EQ(Variable->GetFlags() & CF_ReadOnly, Sample.Flags);
    }
    // Kind checks: the move-combining switch must expose int values and t.MaxFPS float values,
    // although both were read as floats above.
    EXPECT_EQ(Table.Find(u"p.NetEnableMoveCombining")->AsIntValues() != nullptr, true);
    EXPECT_EQ(Table.Find(u"t.MaxFPS")->AsFloatValues() != nullptr, true);
    EXPECT_EQ(FString(Table.Find(u"t.HitchThreshold")->GetHelpText()),
              FString(u"Time in seconds that is considered a hitch by \"stat dumphitches\""));
    EXPECT_EQ(FString(Table.Find(u"p.AllowCachedOverlaps")->GetHelpText()),
              FString(u"Primitive Component physics\n0: disable cached overlaps, 1: enable (default)"));
}

TEST(PhysicsTickFrameTimeConsoleVariables, ItsFiveCommandsAreRegisteredAndReadOnlyScalesRefuseConsoleInput) {
    for (const TCHAR* Name : {u"tick.AddTestTickFunctions", u"tick.AddIndirectTestTickFunctions", u"tick.RemoveTestTickFunctions",
                              u"DumpVisibleActors", u"ForceBuildStreamingData"}) {
        IConsoleObject* Object = FConsoleManager::Get().FindConsoleObject(Name);
        ASSERT_NE(Object, nullptr);
        EXPECT_NE(Object->AsCommand(), nullptr);
    }
    EXPECT_TRUE(FConsoleManager::Get().ProcessUserConsoleInput(u"ForceBuildStreamingData", FLogRedirector::Get(), nullptr));
    // The line is accepted and returns true, but the read-only variable keeps 100, so acceptance
    // does not mean the value changed.
    EXPECT_TRUE(FConsoleManager::Get().ProcessUserConsoleInput(u"p.ToleranceScale_Length 5", FLogRedirector::Get(), nullptr));
    EXPECT_FLOAT_EQ(FConsoleManager::Get().FindConsoleVariable(u"p.ToleranceScale_Length")->GetFloat(), 100.0f);
}
