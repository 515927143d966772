// The engine's console objects for the network layer (package map, dormancy, remote functions,
// property replication) and for recording and playing back replays. None carries a flag.
#include "HAL/ConsoleVariableTable.h"

// Named, not anonymous: unity batches put several registration files in one translation unit.
namespace NetworkingConsoleObjects {

using enum EConsoleVariableKind;

const FConsoleVariableRow GRows[] = {
    // Network layer.
    {u"net.AllowAsyncLoading", Int, u"0", 0, u"Allow async loading"},
    {u"net.IgnorePackageMismatch", Int, u"0", 0, u"Ignore when package versions are different"},
    {u"net.DormancyEnable", Int, u"1", 0, u"Enables Network Dormancy System for reducing CPU and bandwidth overhead of infrequently updated actors\n1 Enables network dormancy. 0 disables network dormancy."},
    {u"net.DormancyValidate", Int, u"0", 0, u"Validates that dormant actors do not change state while in a dormant state (on server only)0: Dont validate. 1: Validate on wake up. 2: Validate on each net update"},
    {u"net.DormancyDraw", Int, u"0", 0, u"Draws debug information for network dormancy\n1 Enables network dormancy debugging. 0 disables."},
    {u"net.DormancyDrawCullDistance", Float, u"5000", 0, u"Cull distance for net.DormancyDraw. World UnitsMax world units an actor can be away from the local view to draw its dormancy status"},
    {u"net.MaxPlayersOverride", Int, u"0", 0, u"If greater than 0, will override the standard max players count. Useful for testing full servers."},
    {u"net.MaxRPCPerNetUpdate", Int, u"2", 0, u"Maximum number of RPCs allowed per net update"},
    {u"net.ProcessQueuedBunchesMillisecondLimit", Float, u"30", 0, u"Time threshold for processing queued bunches. If it takes longer than this in a single frame, wait until the next frame to continue processing queued bunches."},
    {u"net.AllowPropertySkipping", Int, u"1", 0, u"Allow skipping of properties that haven't changed for other clients"},
    {u"net.DoPropertyChecksum", Int, u"0", 0, u""},
    {u"net.Reliable.Debug", Int, u"0", 0, u"Print all reliable bunches sent over the network\n 0: no print.\n 1: Print bunches as they are sent.\n 2: Print reliable bunch buffer each net update"},
    {u"net.ContextDebug", Int, u"0", 0, u""},

    // Replays. demo.SkipTime, demo.GotoCheckpointIndex and demo.GotoTimeInSeconds are one-shot
    // triggers: the replay driver writes their idle value back once it has acted.
    {u"demo.RecordHz", Float, u"10", 0, u"Number of demo frames recorded per second"},
    {u"demo.EnableCheckpoints", Int, u"1", 0, u"Whether or not checkpoints save on the server"},
    {u"demo.QueueCheckpointChannels", Int, u"1", 0, u"If true, the driver will put all channels created during checkpoint loading into queuing mode, to amortize the cost of spawning new actors across multiple frames."},
    {u"demo.FastForwardDestroyTearOffActors", Int, u"1", 0, u"If true, the driver will destroy any torn-off actors immediately while fast-forwarding a replay."},
    {u"demo.FastForwardSkipRepNotifies", Int, u"1", 0, u"If true, the driver will optimize fast-forwarding by deferring calls to RepNotify functions until the fast-forward is complete. "},
    {u"demo.TimeDilation", Float, u"-1", 0, u"Override time dilation during demo playback (-1 = don't override)"},
    {u"demo.SkipTime", Float, u"0", 0, u"Skip fixed amount of network replay time (in seconds)"},
    {u"demo.GotoCheckpointIndex", Int, u"-2", 0, u"For testing only, jump to a particular checkpoint"},
    {u"demo.GotoTimeInSeconds", Float, u"-1", 0, u"For testing only, jump to a particular time"},
};

// Net drivers, their connections and package maps are not part of this program yet: a world has no
// net driver, so every command finds nothing to dump, list or destroy and returns without output.
void DumpRelevantActors(UWorld*) {}
void ListNetGUIDExports() {}
void ListNetGUIDs(UWorld*) {}
void ListActorChannels(UWorld*) {}
void DeleteDormantActor(UWorld*) {}

const FConsoleCommandRow GCommands[] = {
    {u"net.DumpRelevantActors", &DumpRelevantActors, 0, u"Dumps information on relevant actors during next network update"},
    {u"net.ListNetGUIDExports", &ListNetGUIDExports, 0, u"Lists open actor channels"},
    {u"net.ListNetGUIDs", &ListNetGUIDs, 0, u"Lists NetGUIDs for actors"},
    {u"net.ListActorChannels", &ListActorChannels, 0, u"Lists open actor channels"},
    {u"net.DeleteDormantActor", &DeleteDormantActor, 0, u"Lists open actor channels"},
};

} // namespace NetworkingConsoleObjects

// Reachable by name for the registration checks; nothing else uses the tables directly.
FConsoleVariableTable GNetworkingConsoleVariables(NetworkingConsoleObjects::GRows);
FConsoleCommandTable GNetworkingConsoleCommands(NetworkingConsoleObjects::GCommands);
