#include "Registrations/EngineConstants.h"

#include "Components/NavMovementComponent.h"
#include "Math/Quat.h"

#include <cmath>

namespace EngineConstantsDetail {

struct FControlMessageRow {
    int32 Number;
    const TCHAR* Name;
};

// Numbers of the network control channel; the engine's texts name them "NMT_" and the name.
constexpr FControlMessageRow GControlMessageRows[] = {
    {0, u"Hello"},
    {1, u"Welcome"},
    {2, u"Upgrade"},
    {3, u"Challenge"},
    {4, u"Netspeed"},
    {5, u"Login"},
    {6, u"Failure"},
    {9, u"Join"},
    {10, u"JoinSplit"},
    {12, u"Skip"},
    {13, u"Abort"},
    {15, u"PCSwap"},
    {16, u"ActorChannelFailure"},
    {17, u"DebugText"},
    {25, u"BeaconWelcome"},
    {26, u"BeaconJoin"},
    {27, u"BeaconAssignGUID"},
    {28, u"BeaconNetGUIDAck"},
};

// Indexed by message number; built at compile time, so it reads right from any initialiser.
constexpr auto GControlMessageNames = [] {
    struct FTable {
        const TCHAR* Names[256];
    } Table{};
    for (const TCHAR*& Name : Table.Names) Name = u"";
    for (const FControlMessageRow& Row : GControlMessageRows) Table.Names[Row.Number] = Row.Name;
    return Table;
}();

// Stored show flags the debug drawing service does not observe until a delegate asks for them:
// visualisations, editor aids and debug views that draw nothing of their own by default.
constexpr const TCHAR* GInitiallyUnobservedShowFlags[] = {
    u"VisualizeHDR", u"OverrideDiffuseAndSpecular", u"ReflectionOverride", u"VisualizeBuffer",
    u"VectorFields", u"GBufferHints", u"TestImage", u"VisualizeDOF", u"VisualizeAdaptiveDOF",
    u"VertexColors", u"VisualizeMotionBlur", u"VisualizeOutOfBoundsPixels", u"SelectionOutline",
    u"DebugAI", u"Navigation", u"LightComplexity", u"ShaderComplexity", u"StationaryLightOverlap",
    u"LightMapDensity", u"StreamingBounds", u"CameraFrustums", u"BSPSplit", u"Brushes",
    u"LargeVertices", u"Snap", u"MeshEdges", u"Cover", u"Bounds", u"HitProxies",
    u"PropertyColoration", u"LightInfluences", u"ShadowFrustums", u"Wireframe", u"Game",
    u"LevelColoration", u"Collision", u"CollisionVisibility", u"CollisionPawn",
    u"CameraAspectRatioBars", u"CameraSafeFrames", u"HighResScreenshotMask", u"StereoRendering",
    u"VisualizeLightCulling", u"VisualizeLPV", u"PrecomputedVisibilityCells",
    u"VolumeLightingSamples", u"LpvLightingOnly", u"VisualizeDistanceFieldAO",
    u"VisualizeDistanceFieldGI", u"VisualizeMeshDistanceFields", u"ForceGBuffer",
};

// One counter for every path kind, so identifiers never repeat across kinds.
uint32 GNextNavPathTypeId = 0;
uint32 TakeNavPathTypeId() { return ++GNextNavPathTypeId; }

// In ENavPathKind order, which is the order the identifiers are taken in.
const uint32 GNavPathTypeIds[int32(ENavPathKind::Count)] = {TakeNavPathTypeId(), TakeNavPathTypeId(),
                                                            TakeNavPathTypeId()};

} // namespace EngineConstantsDetail

const TCHAR* GetNetControlMessageName(int32 MessageType) {
    if (MessageType < 0 || MessageType > 255) return u"";
    return EngineConstantsDetail::GControlMessageNames.Names[MessageType];
}

const FNavAgentProperties& GetDefaultNavAgentProperties() {
    // The type's own defaults are the engine's defaults; a constant, so no caller can change it.
    static constexpr FNavAgentProperties Defaults{};
    return Defaults;
}

uint32 GetNavPathTypeId(ENavPathKind Kind) {
    return Kind < ENavPathKind::Count ? EngineConstantsDetail::GNavPathTypeIds[int32(Kind)] : 0;
}

const TCHAR* GetInitiallyUnobservedShowFlag(int32 Index) {
    return Index >= 0 && Index < GetNumInitiallyUnobservedShowFlags()
               ? EngineConstantsDetail::GInitiallyUnobservedShowFlags[Index]
               : nullptr;
}

int32 GetNumInitiallyUnobservedShowFlags() {
    return int32(FW_ARRAY_COUNT(EngineConstantsDetail::GInitiallyUnobservedShowFlags));
}

const TCHAR* const GConsolePrompt = u" > ";
const TCHAR* const GUnknownContextText = u"UNKNOWN";

const FQuat& GetAxisSwapRotation() {
    // Computed in single precision, as the conversion code expects: w is cos(pi/2) as a float,
    // not exactly zero.
    static const FQuat Rotation = [] {
        const float HalfAngle = 3.14159265f / 2.0f;
        const float AxisScale = std::sqrt(0.5f) * std::sin(HalfAngle);
        return FQuat(AxisScale, 0.0f, AxisScale, std::cos(HalfAngle));
    }();
    return Rotation;
}
