/*
 * Implements the viewport's console commands and the show-flag table they edit.
 * ExecViewportCommand tries each command word in turn and returns true once a word matches, even
 * when it then refuses to act, and false only when none matched. SHOW toggles one entry of
 * ClientShowFlags. VIEWMODE, NEXTVIEWMODE and PREVVIEWMODE change CurrentViewMode and then let
 * FEngineShowFlags::ApplyViewMode rewrite the flags that mode depends on. ShowFlagRows is the one
 * source of flag names, defaults and indices, so FindIndex, GetName and the constructor all read
 * it by the same index.
 */
#include "Engine/GameViewportClient.h"

#include "Actors/PlayerController.h"
#include "Containers/Set.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/LocalPlayer.h"
#include "Engine/Viewport.h"
#include "Engine/WorldContext.h"
#include "HAL/ConsoleManager.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "World/World.h"

namespace {
// One row per flag, in flag order; the second column is the game's default.
struct FShowFlagRow {
    // Matched case-insensitively by FindIndex and printed by the SHOW listing.
    const TCHAR* Name;
    // Value this flag takes in a newly constructed FEngineShowFlags.
    bool bDefault;
};
// A row's position is its flag index for Get, Set and ApplyViewMode, so inserting or reordering
// rows renumbers every later flag.
constexpr FShowFlagRow ShowFlagRows[] = {
    {u"PostProcessing", true}, {u"Bloom", true}, {u"Tonemapper", true}, {u"AntiAliasing", true}, {u"TemporalAA", true},
    {u"AmbientCubemap", true}, {u"EyeAdaptation", true}, {u"VisualizeHDR", false}, {u"LensFlares", true}, {u"GlobalIllumination", true},
    {u"Vignette", true}, {u"Grain", true}, {u"AmbientOcclusion", true}, {u"Decals", true}, {u"CameraImperfections", true},
    {u"OnScreenDebug", true}, {u"OverrideDiffuseAndSpecular", false}, {u"ReflectionOverride", false}, {u"VisualizeBuffer", false},
    {u"DirectLighting", true}, {u"DirectionalLights", true}, {u"PointLights", true}, {u"SpotLights", true}, {u"ColorGrading", true},
    {u"VectorFields", false}, {u"DepthOfField", true}, {u"ShadowsFromEditorHiddenActors", false}, {u"GBufferHints", false},
    {u"MotionBlur", true}, {u"CompositeEditorPrimitives", false}, {u"TestImage", false}, {u"VisualizeDOF", false},
    {u"VisualizeAdaptiveDOF", false}, {u"VertexColors", false}, {u"Refraction", true}, {u"CameraInterpolation", true},
    {u"SceneColorFringe", true}, {u"SeparateTranslucency", true}, {u"ScreenPercentage", true}, {u"VisualizeMotionBlur", false},
    {u"ReflectionEnvironment", true}, {u"VisualizeOutOfBoundsPixels", false}, {u"Diffuse", true}, {u"Specular", true},
    {u"SelectionOutline", false}, {u"ScreenSpaceReflections", true}, {u"SubsurfaceScattering", true}, {u"VisualizeSSS", false},
    {u"IndirectLightingCache", true}, {u"DebugAI", false}, {u"VisLog", false}, {u"Navigation", false}, {u"GameplayDebug", false},
    {u"TexturedLightProfiles", true}, {u"LightFunctions", true}, {u"Tessellation", true}, {u"InstancedStaticMeshes", true},
    {u"InstancedFoliage", true}, {u"InstancedGrass", true}, {u"DynamicShadows", true}, {u"Particles", true}, {u"SkeletalMeshes", true},
    {u"BuilderBrush", false}, {u"Translucency", true}, {u"BillboardSprites", false}, {u"LOD", true}, {u"LightComplexity", false},
    {u"ShaderComplexity", false}, {u"StationaryLightOverlap", false}, {u"LightMapDensity", false}, {u"StreamingBounds", false},
    {u"Constraints", false}, {u"CameraFrustums", false}, {u"AudioRadius", false}, {u"BSPSplit", false}, {u"Brushes", false},
    {u"Lighting", true}, {u"DeferredLighting", true}, {u"Editor", false}, {u"BSPTriangles", true}, {u"LargeVertices", false},
    {u"Grid", false}, {u"Snap", false}, {u"MeshEdges", false}, {u"Cover", false}, {u"Splines", false}, {u"Selection", false},
    {u"ModeWidgets", false}, {u"Bounds", false}, {u"HitProxies", false}, {u"PropertyColoration", false}, {u"LightInfluences", false},
    {u"Pivot", false}, {u"ShadowFrustums", false}, {u"Wireframe", false}, {u"Materials", true}, {u"StaticMeshes", true},
    {u"Landscape", true}, {u"LightRadius", false}, {u"Fog", true}, {u"Volumes", false}, {u"Game", true}, {u"LevelColoration", false},
    {u"BSP", true}, {u"Collision", false}, {u"CollisionVisibility", false}, {u"CollisionPawn", false}, {u"LightShafts", true},
    {u"PostProcessMaterial", true}, {u"AtmosphericFog", true}, {u"CameraAspectRatioBars", false}, {u"CameraSafeFrames", false},
    {u"TextRender", true}, {u"Rendering", true}, {u"HighResScreenshotMask", false}, {u"HMDDistortion", true}, {u"StereoRendering", false},
    {u"DistanceCulledPrimitives", false}, {u"VisualizeLightCulling", false}, {u"PrecomputedVisibility", true}, {u"SkyLighting", true},
    {u"VisualizeLPV", false}, {u"PreviewShadowsIndicator", false}, {u"PrecomputedVisibilityCells", false},
    {u"VolumeLightingSamples", false}, {u"LpvLightingOnly", false}, {u"Dadad2ASprites", true}, {u"VisualizeDistanceFieldAO", false},
    {u"VisualizeDistanceFieldGI", false}, {u"VisualizeMeshDistanceFields", false}, {u"DistanceFieldAO", true},
    {u"DistanceFieldGI", false}, {u"VisualizeSSR", false}, {u"ForceGBuffer", false}, {u"VisualizeBloom", false},
};

// Stops the build when a row is added or removed without changing FEngineShowFlags::Count, since
// GetName and the constructor index this table up to Count.
static_assert(sizeof(ShowFlagRows) / sizeof(ShowFlagRows[0]) == FEngineShowFlags::Count, "one row per show flag");

// Indexed by view mode number. The empty entries are gaps that GetDisplayName returns as empty, so
// the VIEWMODE listing and its name lookup skip them.
constexpr const TCHAR* ViewModeNames[EViewModeIndex::Max] = {
    u"BrushWireframe", u"Wireframe", u"Unlit", u"Lit", u"Lit_DetailLighting", u"LightingOnly", u"LightComplexity", u"",
    u"ShaderComplexity", u"LightmapDensity", u"LitLightmapDensity", u"ReflectionOverride", u"VisualizeBuffer", u"",
    u"StationaryLightOverlap", u"CollisionPawn", u"CollisionVis",
};

// Shared by SHOW Volumes and VIEWMODE, which both print it when AllowDebugViewModes returns false.
constexpr const TCHAR* DebugViewModesRefused = u"Debug viewmodes not allowed on consoles by default.  See AllowDebugViewmodes().";

// Debug view modes are allowed unless "r.ForceDebugViewModes" says 2 (forced off).
bool AllowDebugViewModes() {
    // Looked up on every call, so a change to the variable takes effect on the next command.
    const IConsoleVariable* const Force = FConsoleManager::Get().FindConsoleVariable(u"r.ForceDebugViewModes");
    return !Force || Force->GetInt() != 2;
}

// True as soon as one local player's controller has a cheat manager; null players and controllers
// are skipped. VIEWMODE, NEXTVIEWMODE and PREVVIEWMODE do nothing without it.
bool AnyPlayerHasCheats(const UGameViewportClient& Client) {
    for (ULocalPlayer* Player : Client.GetLocalPlayers()) {
        if (Player && Player->PlayerController && Player->PlayerController->CheatManager) return true;
    }
    return false;
}
} // namespace

// No range check: Index must lie in [0, Count).
const TCHAR* FEngineShowFlags::GetName(int32 Index) { return ShowFlagRows[Index].Name; }

// Linear case-insensitive scan, so "bloom" and "BLOOM" both give Bloom's index. An unknown or
// empty name gives INDEX_NONE, which SHOW treats as a request for the full listing.
int32 FEngineShowFlags::FindIndex(const FString& Name) {
    for (int32 Index = 0; Index < Count; ++Index) {
        if (Name.Equals(ShowFlagRows[Index].Name, ESearchCase::IgnoreCase)) return Index;
    }
    return INDEX_NONE;
}

FEngineShowFlags::FEngineShowFlags() {
    // Every flag starts at its table default, e.g. PostProcessing on and Wireframe off.
    for (int32 Index = 0; Index < Count; ++Index) Flags[Index] = ShowFlagRows[Index].bDefault;
}

// Rewrites only the flags set below; every other flag keeps whatever SHOW left it at. Mode numbers
// are ViewModeNames indices: 5 (LightingOnly) turns Materials off and OverrideDiffuseAndSpecular
// on while Lighting stays on, and 2 (Unlit) keeps Materials but turns Lighting off.
void FEngineShowFlags::ApplyViewMode(int32 ViewMode) {
    // Looks each flag up by name, so these strings must match the table rows exactly, ignoring
    // case.
    auto SetNamed = [this](const TCHAR* Name, bool bOn) { Set(FindIndex(Name), bOn); };
    // Both wireframe modes, 0 and 1, force Materials and Lighting off whatever the other tests
    // say.
    const bool bWireframe = ViewMode == 0 || ViewMode == 1;
    SetNamed(u"Wireframe", bWireframe);
    SetNamed(u"Materials", ViewMode != 5 && !bWireframe);
    SetNamed(u"Lighting", ViewMode != 2 && !bWireframe);
    SetNamed(u"OverrideDiffuseAndSpecular", ViewMode == 5);
    SetNamed(u"LightComplexity", ViewMode == 6);
    SetNamed(u"ShaderComplexity", ViewMode == 8);
    SetNamed(u"LightMapDensity", ViewMode == 9 || ViewMode == 10);
    SetNamed(u"ReflectionOverride", ViewMode == 11);
    SetNamed(u"VisualizeBuffer", ViewMode == 12);
    SetNamed(u"StationaryLightOverlap", ViewMode == 14);
    SetNamed(u"CollisionPawn", ViewMode == 15);
    SetNamed(u"CollisionVisibility", ViewMode == 16);
}

// Out-of-range modes give an empty name, just like the gap entries, so callers test IsEmpty
// instead of checking bounds.
const TCHAR* EViewModeIndex::GetDisplayName(int32 ViewMode) {
    if (ViewMode == 255) return u"Unknown";
    return ViewMode >= 0 && ViewMode < Max ? ViewModeNames[ViewMode] : u"";
}

bool UGameViewportClient::ExecViewportCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Rest = Cmd;
    // Words accepted for compatibility that change nothing here.
    for (const TCHAR* Word : {u"FORCEFULLSCREEN", u"HighResShotUI", u"TEXTUREDEFRAG", u"PRECACHE"}) {
        if (FParseHelpers::MatchCommand(Rest, Word)) return true;
    }
    if (FParseHelpers::MatchCommand(Rest, u"SHOW")) {
        FWorldContext* const Context = GEngine && InWorld ? GEngine->FindWorldContext(InWorld) : nullptr;
        // In a networked world, or while a network game is still being joined, the command is
        // consumed without toggling anything and without setting GDisallowNetworkTravel.
        if ((InWorld && InWorld->GetNetMode() != NM_Standalone) || (Context && Context->PendingNetGame)) return true;
        // Display changes are a cheat: from now on this process hosts and joins no match.
        GDisallowNetworkTravel = true;
        // A missing or unknown name yields INDEX_NONE, which lists every flag instead of toggling
        // one.
        const int32 Index = FEngineShowFlags::FindIndex(FParseHelpers::Token(Rest, false));
        if (Index == INDEX_NONE) {
            TArray<FString> Lines;
            for (int32 Flag = 0; Flag < FEngineShowFlags::Count; ++Flag) {
                Lines.Add(FString::Printf(u"%s=%d", FEngineShowFlags::GetName(Flag), ClientShowFlags.Get(Flag) ? 1 : 0));
            }
            // Sorting the "Name=value" lines case-insensitively makes the listing alphabetical by
            // flag name, not table order.
            Lines.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
            for (const FString& Line : Lines) Ar.LogFormat(u"%s", *Line);
            return true;
        }
        // Toggles rather than sets, so "SHOW Bloom" twice restores the original state.
        ClientShowFlags.Set(Index, !ClientShowFlags.Get(Index));
        // Only for Volumes, prints the refusal text when debug view modes are not allowed; the
        // toggle above has already happened.
        if (FString(FEngineShowFlags::GetName(Index)) == u"Volumes" && !AllowDebugViewModes()) Ar.Log(DebugViewModesRefused);
        return true;
    }
    if (FParseHelpers::MatchCommand(Rest, u"VIEWMODE")) {
        // With no cheat manager on any local player, the command is swallowed without output.
        if (!AnyPlayerHasCheats(*this)) return true;
        const FString Token = FParseHelpers::Token(Rest, false);
        // With no argument, prints the current mode and a comma-separated list of every non-empty
        // mode name.
        if (Token.IsEmpty()) {
            Ar.LogFormat(u"Current view mode: %s", EViewModeIndex::GetDisplayName(CurrentViewMode));
            FString Available;
            for (int32 Mode = 0; Mode < EViewModeIndex::Max; ++Mode) {
                const FString Name = EViewModeIndex::GetDisplayName(Mode);
                if (Name.IsEmpty()) continue;
                if (!Available.IsEmpty()) Available += u", ";
                Available += Name;
            }
            Ar.LogFormat(u"Available view modes: %s", *Available);
        } else {
            int32 Found = INDEX_NONE;
            // Stops at the first case-insensitive match; the non-empty test keeps gap entries from
            // ever matching.
            for (int32 Mode = 0; Mode < EViewModeIndex::Max && Found == INDEX_NONE; ++Mode) {
                if (Token.Equals(EViewModeIndex::GetDisplayName(Mode), ESearchCase::IgnoreCase) && *EViewModeIndex::GetDisplayName(Mode)) Found = Mode;
            }
            // An unrecognised name leaves CurrentViewMode unchanged, but the checks and
            // ApplyViewMode below still run.
            if (Found == INDEX_NONE) {
                Ar.LogFormat(u"Error: view mode not recognized: %s", *Token);
            } else {
                CurrentViewMode = Found;
                Ar.LogFormat(u"Set new viewmode: %s", EViewModeIndex::GetDisplayName(Found));
            }
        }
        // Runs after both listing and setting, so even a bare VIEWMODE forces a disallowed current
        // mode back to Lit and reapplies its flags.
        if (CurrentViewMode == EViewModeIndex::StationaryLightOverlap) {
            Ar.Log(u"This view mode is currently not supported in game.");
            CurrentViewMode = EViewModeIndex::Lit;
        } else if (CurrentViewMode != EViewModeIndex::Lit && !AllowDebugViewModes()) {
            Ar.Log(DebugViewModesRefused);
            CurrentViewMode = EViewModeIndex::Lit;
        }
        ClientShowFlags.ApplyViewMode(CurrentViewMode);
        return true;
    }
    const bool bNext = FParseHelpers::MatchCommand(Rest, u"NEXTVIEWMODE");
    if (bNext || FParseHelpers::MatchCommand(Rest, u"PREVVIEWMODE")) {
        if (!AnyPlayerHasCheats(*this)) return true;
        // Adding Max - 1 instead of subtracting 1 keeps the sum non-negative: PREVVIEWMODE from 0
        // wraps to Max - 1, and NEXTVIEWMODE from Max - 1 wraps to 0.
        CurrentViewMode = (CurrentViewMode + (bNext ? 1 : EViewModeIndex::Max - 1)) % EViewModeIndex::Max;
        Ar.LogFormat(u"New view mode: %s", EViewModeIndex::GetDisplayName(CurrentViewMode));
        ClientShowFlags.ApplyViewMode(CurrentViewMode);
        return true;
    }
    // Both spellings go to ToggleFullscreen, which always returns true.
    if (FParseHelpers::MatchCommand(Rest, u"TOGGLE_FULLSCREEN") || FParseHelpers::MatchCommand(Rest, u"FULLSCREEN")) return ToggleFullscreen();
    if (FParseHelpers::MatchCommand(Rest, u"SETRES")) {
        if (!Viewport || !ViewportFrame) return true;
        // Reads "<X>x<Y>[suffix]": X from the start of the arguments and Y after the first 'x' or
        // 'X'.
        const int32 X = FCString::Atoi(Rest);
        const TCHAR* After = FCString::Strchr(Rest, u'x');
        if (!After) After = FCString::Strchr(Rest, u'X');
        const int32 Y = After ? FCString::Atoi(After + 1) : 0;
        // With no suffix, the window mode follows the viewport: full screen keeps suffix "f" and
        // anything else gets "w".
        int32 Mode = Viewport->IsFullscreen() ? 0 : 2;
        if (After) {
            // Has looks for a letter in either case from the separator onward; subtracting 32
            // turns an ASCII lower-case letter into upper case.
            auto Has = [After](TCHAR Lower) { return FCString::Strchr(After, Lower) || FCString::Strchr(After, TCHAR(Lower - 32)); };
            // Examples: "1280x720w" gives mode 2 and "1280x720w", "1280x720wf" gives mode 1,
            // "1280x720wm" mode 3, and "1920x1080f" mode 0.
            if (Has(u'w')) Mode = Has(u'f') ? 1 : Has(u'm') ? 3 : 2;
            else if (Has(u'f')) Mode = 0;
        }
        static const TCHAR* const ModeSuffixes[] = {u"f", u"wf", u"w", u"wm"};
        IConsoleVariable* const Resolution = FConsoleManager::Get().FindConsoleVariable(u"r.SetRes");
        // Nothing is set when either size parses as 0, e.g. "SETRES 1280" with no separator, or
        // when r.SetRes does not exist; the command is still consumed.
        if (X && Y && Resolution) Resolution->Set(*FString::Printf(u"%dx%d%s", X, Y, ModeSuffixes[Mode]), EConsoleSetBy::Console);
        return true;
    }
    if (FParseHelpers::MatchCommand(Rest, u"DISPLAYCLEAR")) {
        // Drops every entry in DebugProperties.
        DebugProperties.Empty();
        return true;
    }
    // Reached only when no command word above matched.
    return false;
}
