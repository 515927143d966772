/*
 * Defines the engine's console variables for physics and movement, frame time, ticking, animation
 * and engine debugging as one table of rows, and registers two console commands with the console
 * manager. The rows and their table are file-local, and other code reaches the table only through
 * GetPhysicsTickFrameTimeConsoleVariables. A static object's constructor registers the commands,
 * so they exist once this file's static initialisation has run. Each handler only writes a log
 * line.
 */
#include "Registrations/PhysicsTickFrameTimeConsoleVariables.h"

#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariableTable.h"
#include "Logging/LogMacros.h"
#include "Misc/OutputDevice.h"

// File-local log category shared by the two command handlers. Its default verbosity is Log, and
// every verbosity is compiled in.
DEFINE_LOG_CATEGORY_STATIC(LogEngineConsole, Log, All);

namespace {

using K = EConsoleVariableKind;

// Rows are read by their users at the moment each names (physics start-up, the frame-time
// update, the start of each frame's ticking); the read-only physics scales are set from ini files.
const FConsoleVariableRow GRows[] = {
    // ---- Physics and movement ----
    {u"p.NetEnableMoveCombining", K::Int, u"1", 0, u"Whether to enable move combining on the client to reduce bandwidth by combining similar moves.\n0: Disable, 1: Enable"},
    {u"p.NetProxyShrinkHalfHeight", K::Float, u"0.01", 0, u"Shrink simulated proxy capsule half height by this amount, to account for network rounding that may cause encroachment.\nChanging this value at runtime may require the proxy to re-join for correct behavior.\n<= 0: disabled, > 0: shrink by this amount."},
    {u"p.NetProxyShrinkRadius", K::Float, u"0.01", 0, u"Shrink simulated proxy capsule radius by this amount, to account for network rounding that may cause encroachment.\nChanging this value at runtime may require the proxy to re-join for correct behavior.\n<= 0: disabled, > 0: shrink by this amount."},
    {u"p.EncroachEpsilon", K::Float, u"0.15", 0, u"Epsilon value encroach checking for capsules\n0: use full sized capsule. > 0: shrink capsule size by this amount (world units)"},
    {u"p.AllowCachedOverlaps", K::Int, u"1", 0, u"Primitive Component physics\n0: disable cached overlaps, 1: enable (default)"},
    {u"p.InitialOverlapTolerance", K::Float, u"0", 0, u"Tolerance for initial overlapping test in PrimitiveComponent movement.\nNormals within this tolerance are ignored if moving out of the object.\nDot product of movement direction and surface normal."},
    {u"p.PenetrationOverlapCheckInflation", K::Float, u"0.1", 0, u"Inflation added to object when checking if a location is free of blocking collision.\nDistance added to inflation in penetration overlap check."},
    {u"p.PenetrationPullbackDistance", K::Float, u"0.125", 0, u"Pull out from penetration of an object by this extra distance.\nDistance added to penetration fix-ups."},
    {u"p.ContactOffsetFactor", K::Float, u"0.01", 0, u"Multiplied by min dimension of object to calculate how close objects get before generating contacts. Default: 0.01"},
    {u"p.MaxContactOffset", K::Float, u"1", 0, u"Max value of contact offset, which controls how close objects get before generating contacts. Default: 1.0"},
    {u"p.ConstraintStiffnessScale", K::Float, u"100000", CF_ReadOnly, u"The multiplier of constraint stiffness in simulation. Default: 100000"},
    {u"p.ConstraintDampingScale", K::Float, u"100000", CF_ReadOnly, u"The multiplier of constraint damping in simulation. Default: 100000"},
    {u"p.ToleranceScale_Length", K::Float, u"100", CF_ReadOnly, u"The approximate size of objects in the simulation. Default: 100"},
    {u"p.ToleranceScale_Mass", K::Float, u"100", CF_ReadOnly, u"The approximate mass of a length * length * length block. Default: 100"},
    {u"p.ToleranceScale_Speed", K::Float, u"1000", CF_ReadOnly, u"The typical magnitude of velocities of objects in simulation. Default: 1000"},
    {u"p.APEXMaxDestructibleDynamicChunkIslandCount", K::Int, u"2000", 0, u"APEX Max Destructilbe Dynamic Chunk Island Count."},
    {u"p.APEXMaxDestructibleDynamicChunkCount", K::Int, u"2000", 0, u"APEX Max Destructible dynamic Chunk Count."},
    {u"p.bAPEXSortDynamicChunksByBenefit", K::Int, u"1", 0, u"True if APEX should sort dynamic chunks by benefit."},
    // ---- Frame time, ticking, animation and engine debugging ----
    {u"t.MaxFPS", K::Float, u"0", 0, u"Caps FPS to the given value.  Set to <= 0 to be uncapped."},
    {u"t.UnsteadyFPS", K::Int, u"0", 0, u"Causes FPS to bounce around randomly in the 8-32 range."},
    // Nothing reads it: the hitch detector keeps its own threshold of the same value.
    {u"t.HitchThreshold", K::Float, u"0.075", 0, u"Time in seconds that is considered a hitch by \"stat dumphitches\""},
    {u"CauseHitches", K::Int, u"0", 0, u"Causes a 200ms hitch every second."},
    {u"tick.AllowAsyncComponentTicks", K::Int, u"0", 0, u"Used to control async component ticks."},
    {u"tick.LogTicks", K::Int, u"0", 0, u"Used to logging of ticks."},
    {u"a.ParallelAnimEvaluation", K::Int, u"1", 0, u"If 1, animation evaluation will be run across the task graph system. If 0, evaluation will run purely on the game thread"},
    {u"AllowAsyncRenderThreadUpdates", K::Int, u"0", 0, u"Used to control async renderthread updates."},
    {u"CollectGarbageEveryFrame", K::Int, u"0", 0, u"Used to debug garbage collection...Collects garbage every frame if the value is > 0."},
    {u"DumpCopyPropertiesForUnrelatedObjects", K::Int, u"0", 0, u"Dump the objects that are cross class copied"},
};

// GTable is defined after GRows in the same translation unit, so the rows are initialised before
// the table is built from them. Its internal linkage leaves the getter at the end of the file as
// the only way in.
const FConsoleVariableTable GTable(GRows);

// The three "tick.*TestTickFunctions" commands live with the tick task manager they drive.

// Worlds have no actors in this build yet: the dump has its heading only.
void DumpVisibleActors() { FW_LOG(LogEngineConsole, Log, u"------ START DUMP VISIBLE ACTORS ------"); }

// Streaming data is built when content is made, never in the game: the request is reported and
// ignored (building it here would be fatal).
void ForceBuildStreamingData() {
    // Only this log line is written. No world, package or streaming state is read or changed, so
    // the command has no effect beyond the log whenever it is called.
    FW_LOG(LogEngineConsole, Log, u"ForceBuildStreamingData: streaming data is built with the content; request ignored.");
}

// FCommands exists only for its constructor: the single instance GCommands registers both commands
// during this file's dynamic initialisation, before main. The order against other files'
// initialisers is unspecified, so FConsoleManager::Get must return a working manager whenever it
// is first called.
struct FCommands {
    FCommands() {
        FConsoleManager& Manager = FConsoleManager::Get();
        // The trailing 0 passes no console flags, so neither command carries a flag, unlike the
        // read-only physics scales among the rows.
        Manager.RegisterCommand(u"DumpVisibleActors", u"Dump visible actors in current world.",
                                FConsoleCommandDelegate::CreateStatic(&DumpVisibleActors), 0);
        // CreateStatic binds a free function, so the delegate holds no object whose lifetime would
        // have to outlast the registration.
        Manager.RegisterCommand(u"ForceBuildStreamingData", u"Forces streaming data to be rebuilt for the current world.",
                                FConsoleCommandDelegate::CreateStatic(&ForceBuildStreamingData), 0);
    }
} GCommands;

} // namespace

// Returns the file's one table by reference, and it stays valid for the rest of the program. A
// caller running in another file's static initialiser may run before GTable is constructed.
const FConsoleVariableTable& GetPhysicsTickFrameTimeConsoleVariables() { return GTable; }
