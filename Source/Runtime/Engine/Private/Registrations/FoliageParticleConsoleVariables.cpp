// The engine's console objects for instanced foliage (cluster tree, culling, LOD, occlusion
// queries) and for particle systems, with the particle system's switches that most particle
// variables are bound to. Every particle variable is a cheat: only ini files and code set it.
#include "HAL/ConsoleVariableTable.h"
#include "Misc/CoreGlobals.h"

// Switches and limits of the particle system, bound to console variables below. Their readers
// declare them where they use them.
int32 GParticleAllowAsyncTick = 0;
int32 GParticleAllowCulling = 1;
int32 GParticleAllowGPUSorting = 1;
int32 GParticleFreezeGPUSimulation = 0;
int32 GParticleFreezeSimulation = 0;
float GParticleGPUCollisionDepthBounds = 500.0f;
int32 GParticleGPUSpawnWarningThreshold = 20000;
int32 GParticleMaxCPUParticlesPerEmitter = 1000;
int32 GParticleMaxGPUParticlesSpawnedPerFrame = 1048576;
int32 GParticleMaxTilePreAllocation = 100;
float GParticleSlackGPU = 0.02f;
int32 GParticleVisualizeGPUSimulation = 0;
int32 GParticleLODBias = 0;

// The frame whose rendered foliage the traversal logs (foliage.LogFoliageFrame); 0: none.
uint64 GFoliageLogFrame = 0;
// Optimised (vector) frustum cull of the foliage traversal, or the plain one.
bool GFoliageUseVectorCull = true;

// Named, not anonymous: unity batches put several registration files in one translation unit.
namespace FoliageParticleConsoleObjects {

constexpr uint32 Cheat = CF_Restricted;
using enum EConsoleVariableKind;

const FConsoleVariableRow GRows[] = {
    // Foliage.
    {u"foliage.CullAll", Int, u"0", 0, u"If greater than zero, everything is conside3red culled."},
    {u"foliage.DisableCull", Int, u"0", 0, u"If greater than zero, no culling occurs based on frustum."},
    {u"foliage.DitheredLOD", Int, u"1", 0, u"If greater than zero, dithered LOD is used, otherwise popping LOD is used."},
    {u"foliage.OverestimateLOD", Int, u"0", 0, u"If greater than zero and dithered LOD is not used, then we use an overestimate of LOD instead of an underestimate."},
    {u"foliage.LODDistanceScale", Float, u"1", 0, u"Scale factor for the distance used in computing LOD for foliage."},
    {u"foliage.RandomLODRange", Float, u"0", 0, u"Random distance added to each instance distance to compute LOD."},
    {u"foliage.MinimumScreenSize", Float, u"0.000005", 0, u"This controls the screen size at which we cull foliage instances entirely."},
    {u"foliage.ForceLOD", Int, u"-1", 0, u"If greater than or equal to zero, forces the foliage LOD to that level."},
    {u"foliage.OnlyLOD", Int, u"-1", 0, u"If greater than or equal to zero, only renders the foliage LOD at that level."},
    {u"foliage.MinLOD", Int, u"-1", 0, u"Used to discard the top LODs for performance evaluation. -1: Disable all effects of this cvar."},
    {u"foliage.CullAllInVertexShader", Int, u"0", 0, u"Debugging, if this is greater than 0, cull all instances in the vertex shader."},
    {u"foliage.MaxTrianglesToRender", Int, u"100000000", 0, u"This is an absolute limit on the number of foliage triangles to render in one traversal. This is used to prevent a silly LOD parameter mistake from causing the OS to kill the GPU."},
    {u"foliage.SplitFactor", Int, u"16", 0, u"This controls the branching factor of the foliage tree."},
    {u"foliage.MinVertsToSplitNode", Int, u"16384", 0, u"Controls the accuracy between culling and LOD accuracy and culling and CPU performance."},
    {u"foliage.MaxOcclusionQueriesPerComponent", Int, u"16", 0, u"Controls the granualrity of occlusion culling. 16-128 is a reasonable range."},
    {u"foliage.MinInstancesPerOcclusionQuery", Int, u"256", 0, u"Controls the granualrity of occlusion culling. 1024 to 65536 is a reasonable range. This is not exact, actual minimum might be off by a factor of two."},
    {u"foliage.ASyncInstaneBufferConversion", Int, u"1", 0, u"If this is > 0, then build game instance buffering async during streaming. This is not thought to be a long term solution to this problem."},

    // Particles.
    {u"FX.AllowAsyncTick", IntRef, nullptr, Cheat, u"allow parallel ticking of particle systems.", &GParticleAllowAsyncTick},
    {u"FX.AllowCulling", IntRef, nullptr, Cheat, u"Allow emitters to be culled.", &GParticleAllowCulling},
    {u"FX.AllowGPUSorting", IntRef, nullptr, Cheat, u"Allow particles to be sorted on the GPU.", &GParticleAllowGPUSorting},
    {u"FX.FreezeGPUSimulation", IntRef, nullptr, Cheat, u"Freeze particles simulated on the GPU.", &GParticleFreezeGPUSimulation},
    {u"FX.FreezeParticleSimulation", IntRef, nullptr, Cheat, u"Freeze particle simulation.", &GParticleFreezeSimulation},
    {u"FX.GPUCollisionDepthBounds", FloatRef, nullptr, Cheat, u"Limits the depth bounds when searching for a collision plane.", &GParticleGPUCollisionDepthBounds},
    {u"FX.GPUSpawnWarningThreshold", IntRef, nullptr, Cheat, u"Warning threshold for spawning of GPU particles.", &GParticleGPUSpawnWarningThreshold},
    {u"FX.MaxCPUParticlesPerEmitter", IntRef, nullptr, Cheat, u"Maximum number of CPU particles allowed per-emitter.", &GParticleMaxCPUParticlesPerEmitter},
    {u"FX.MaxGPUParticlesSpawnedPerFrame", IntRef, nullptr, Cheat, u"Maximum number of GPU particles allowed to spawn per-frame per-emitter.", &GParticleMaxGPUParticlesSpawnedPerFrame},
    {u"FX.MaxParticleTilePreAllocation", IntRef, nullptr, Cheat, u"Maximum tile preallocation for GPU particles.", &GParticleMaxTilePreAllocation},
    {u"FX.ParticleSlackGPU", FloatRef, nullptr, Cheat, u"Amount of slack to allocate for GPU particles to prevent tile churn as percentage of total particles.", &GParticleSlackGPU},
    {u"FX.VisualizeGPUSimulation", IntRef, nullptr, Cheat, u"Visualize the current state of GPU simulation.\n0 = off\n1 = visualize particle state\n2 = visualize curve texture", &GParticleVisualizeGPUSimulation},
    {u"FX.TestGPUSort", Int, u"0", Cheat, u"Test GPU sort. 1: Small, 2: Large, 3: Exhaustive, 4: Random"},
    {u"r.ParticleLODBias", IntRef, nullptr, Cheat, u"LOD bias for particle systems. Development feature, default is 0", &GParticleLODBias},
};

// The freeze of foliage culling and LOD is not built: both commands accept anything and change
// nothing.
void FreezeFoliage(const TArray<FString>&) {}
void UnFreezeFoliage(const TArray<FString>&) {}

// Two frames ahead: the frame being built may already be past the traversal.
void LogFoliageFrame(const TArray<FString>&) { GFoliageLogFrame = GFrameCounter + 2; }

// Hierarchical instanced mesh components are not part of this program yet: there is no cluster
// tree to rebuild and no tree builder to test.
void RebuildFoliageTrees(const TArray<FString>&) {}
void TestFoliage(const TArray<FString>&) {}

void ToggleVectorCull(const TArray<FString>&) { GFoliageUseVectorCull = !GFoliageUseVectorCull; }

// Particle system components are not part of this program yet: there is none to restart.
void RestartAllParticleSystems() {}

const FConsoleCommandRow GCommands[] = {
    {u"foliage.Freeze", &FreezeFoliage, 0, u"Useful for debugging. Freezes the foliage culling and LOD."},
    {u"foliage.UnFreeze", &UnFreezeFoliage, 0, u"Useful for debugging. Freezes the foliage culling and LOD."},
    {u"foliage.LogFoliageFrame", &LogFoliageFrame, 0, u"Useful for debugging. Logs all foliage rendered in a frame."},
    {u"foliage.RebuildFoliageTrees", &RebuildFoliageTrees, 0, u"Rebuild the trees for non-grass foliage."},
    {u"foliage.Test", &TestFoliage, 0, u"Useful for debugging."},
    {u"foliage.ToggleVectorCull", &ToggleVectorCull, 0, u"Useful for debugging. Toggles the optimized cull."},
    {u"fx.RestartAll", &RestartAllParticleSystems, 0, u"Restarts all particle system components"},
};

} // namespace FoliageParticleConsoleObjects

// Reachable by name for the registration checks; nothing else uses the tables directly.
FConsoleVariableTable GFoliageParticleConsoleVariables(FoliageParticleConsoleObjects::GRows);
FConsoleCommandTable GFoliageParticleConsoleCommands(FoliageParticleConsoleObjects::GCommands);
