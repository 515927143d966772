// A level's texture streaming data: where its primitives use which textures, gathered into the
// level's texture maps for the texture streamer. Game thread.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

class IStreamableTexture;
class ULevel;
class UObject;

// One texture use a primitive component reports: the texture, the bounding sphere of the use and
// its texel factor (world units per texel).
struct FStreamingTexturePrimitiveInfo {
    UObject* Texture = nullptr;
    FVector Center = FVector(0.0f, 0.0f, 0.0f);
    float Radius = 0.0f;
    float TexelFactor = 0.0f;
};

// Rebuilds Level's texture maps from its registered primitive components. Without a target the
// level leaves the streaming managers, its maps are rebuilt whole, light-map texel factors are
// clamped, and the level is built and registered again; with one, only that texture's entries
// are added.
void BuildLevelStreamingData(ULevel& Level, IStreamableTexture* TargetTexture = nullptr);
// Light-map and shadow-map instances keep their texel factors between the 20th and 80th
// percentile, so one odd surface does not decide a whole map's mips.
void ClampLightmapTexelFactors(ULevel& Level);
// Moves the level's static texture instances by Offset (nothing for a zero offset or unbuilt
// data); a visible level registers again so the streamer sees the new places.
void ShiftLevelStreamingData(ULevel& Level, const FVector& Offset);
