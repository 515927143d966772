// The network and replay console objects as start-up registers them: counts, sample rows, and
// that none of them is restricted or read-only.
#include "ConsoleRegistrationTestHelpers.h"
#include "HAL/ConsoleVariableTable.h"

#include <gtest/gtest.h>

extern FConsoleVariableTable GNetworkingConsoleVariables;
extern FConsoleCommandTable GNetworkingConsoleCommands;

namespace {
using namespace ConsoleRegistrationTest;

TEST(NetworkingConsoleVariables, RegistersEveryRowUnflaggedWithItsDefaultAndHelp) {
    EXPECT_EQ(GNetworkingConsoleVariables.Num(), 22);
    EXPECT_EQ(GNetworkingConsoleCommands.Num(), 5);
    for (int32 Index = 0; Index < GNetworkingConsoleVariables.Num(); ++Index) {
        EXPECT_EQ(GNetworkingConsoleVariables.GetVariable(Index)->GetFlags() & ~EConsoleSetBy::Mask, 0u)
            << reinterpret_cast<const char*>(GNetworkingConsoleVariables.GetRow(Index).Name);
    }
    EXPECT_EQ(Find(u"net.MaxRPCPerNetUpdate")->GetInt(), 2);
    EXPECT_FLOAT_EQ(Find(u"net.DormancyDrawCullDistance")->GetFloat(), 5000.0f);
    EXPECT_FLOAT_EQ(Find(u"net.ProcessQueuedBunchesMillisecondLimit")->GetFloat(), 30.0f);
    EXPECT_EQ(FString(Find(u"net.DoPropertyChecksum")->GetHelpText()), FString());
    EXPECT_EQ(Find(u"demo.GotoCheckpointIndex")->GetInt(), -2);
    EXPECT_FLOAT_EQ(Find(u"demo.GotoTimeInSeconds")->GetFloat(), -1.0f);
    EXPECT_FLOAT_EQ(Find(u"demo.RecordHz")->GetFloat(), 10.0f);
    EXPECT_EQ(FString(Find(u"demo.FastForwardSkipRepNotifies")->GetHelpText()),
              FString(u"If true, the driver will optimize fast-forwarding by deferring calls to RepNotify functions "
                      u"until the fast-forward is complete. "));

    // Every object can be set and run from the console; a world without a net driver is a no-op.
    EXPECT_TRUE(TypeLine(u"demo.SkipTime 5"));
    EXPECT_FLOAT_EQ(Find(u"demo.SkipTime")->GetFloat(), 5.0f);
    Find(u"demo.SkipTime")->Set(u"0", EConsoleSetBy::Console);
    for (const TCHAR* Command : {u"net.DumpRelevantActors", u"net.ListNetGUIDExports", u"net.ListNetGUIDs",
                                 u"net.ListActorChannels", u"net.DeleteDormantActor"}) {
        EXPECT_TRUE(TypeLine(Command)) << reinterpret_cast<const char*>(Command);
    }
}

} // namespace
