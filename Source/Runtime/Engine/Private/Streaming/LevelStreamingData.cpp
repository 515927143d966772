/*
 * Builds a level's texture streaming data by walking every registered primitive component whose
 * outer chain reaches the level and recording each texture use it reports. Each use goes into one
 * of three maps on the level: forced-stream textures, static instances keyed by texture, or
 * dynamic instances keyed by a weak pointer to the primitive. A full build (null target texture)
 * unregisters the level, empties the maps, gathers, clamps lightmap and shadowmap texel factors,
 * then marks the level built and registers it again. A build for one texture only appends to the
 * existing maps. ShiftLevelStreamingData moves the stored static bounding spheres by an offset.
 */
#include "Streaming/LevelStreamingData.h"

#include "Components/PrimitiveComponent.h"
#include "ContentStreaming.h"
#include "Math/MathUtility.h"
#include "Misc/ConfigCacheIni.h"
#include "Streaming/StreamableTexture.h"
#include "UObject/UObjectArray.h"
#include "World/Level.h"

namespace LevelStreamingDataDetail {

// True when the level appears anywhere in the object's outer chain, not only as its direct outer;
// the object itself is never compared with the level.
bool IsInLevel(const UObject* Object, const ULevel& Level) {
    for (const UObject* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter()) {
        if (Outer == &Level) return true;
    }
    return false;
}

// Two uses match when they name the same texture and their texel factors differ by under 1e-8 and
// each center coordinate and the radius by about 1e-4 or less.
bool SameUse(const FStreamingTexturePrimitiveInfo& A, const FStreamingTexturePrimitiveInfo& B) {
    return A.Texture == B.Texture && FMath::Abs(A.TexelFactor - B.TexelFactor) < 1e-8f && FMath::Abs(A.Center.X - B.Center.X) <= 1e-4f &&
           FMath::Abs(A.Center.Y - B.Center.Y) <= 1e-4f && FMath::Abs(A.Center.Z - B.Center.Z) <= 1e-4f &&
           FMath::Abs(A.Radius - B.Radius) < 1e-4f;
}

void GatherPrimitive(ULevel& Level, const UPrimitiveComponent& Primitive, IStreamableTexture* TargetTexture, bool bUseDynamicStreaming) {
    // A primitive with no owner counts as static, as does one whose mobility ranks below Movable.
    const bool bStatic = !Primitive.GetOwner() || Primitive.Mobility < EComponentMobility::Movable;
    TArray<FStreamingTexturePrimitiveInfo> Uses;
    Primitive.GetStreamingTextureInfo(Uses);
    for (int32 Index = 0; Index < Uses.Num(); ++Index) {
        const FStreamingTexturePrimitiveInfo& Use = Uses[Index];
        auto* Texture = dynamic_cast<IStreamableTexture*>(Use.Texture);
        // Skips uses whose texture is not streamable, and, when a target texture is given, uses of
        // every other texture.
        if (!Texture || (TargetTexture && TargetTexture != Texture)) continue;
        bool bDuplicate = false;
        // Compares only with earlier uses of this same primitive; two uses of one texture whose
        // centers lie 0.00005 apart keep just the first.
        for (int32 Earlier = 0; Earlier < Index && !bDuplicate; ++Earlier) bDuplicate = SameUse(Uses[Earlier], Use);
        if (bDuplicate) continue;
        // A zero texel factor or radius keeps the use out of both instance maps, though forced
        // streaming below still records its texture.
        const bool bValid = FMath::Abs(Use.TexelFactor) >= 1e-8f && FMath::Abs(Use.Radius) >= 1e-8f;
        FStreamableTextureInstance Instance;
        Instance.BoundingSphereCenter = Use.Center;
        Instance.BoundingSphereRadius = Use.Radius;
        Instance.TexelFactor = Use.TexelFactor;
        // Forced mip streaming takes precedence over the static and dynamic cases, whether or not
        // the use is valid.
        if (Primitive.bForceMipStreaming) {
            Level.ForcedStreamTextures.Add(Use.Texture, true);
        } else if (bStatic && bValid) {
            Level.StreamableTextureMap.FindOrAdd(Use.Texture).Add(Instance);
        } else if (bUseDynamicStreaming && Primitive.GetOwner() && bValid) {
            FDynamicTextureInstance Dynamic;
            // Copies the shared base fields before the dynamic instance's own fields are set.
            static_cast<FStreamableTextureInstance&>(Dynamic) = Instance;
            Dynamic.Texture = Use.Texture;
            Dynamic.OriginalRadius = Use.Radius;
            Level.DynamicTextureMap.FindOrAdd(FWeakObjectPtr(&Primitive)).Add(Dynamic);
        }
    }
}

} // namespace LevelStreamingDataDetail

using namespace LevelStreamingDataDetail;

void BuildLevelStreamingData(ULevel& Level, IStreamableTexture* TargetTexture) {
    bool bUseDynamicStreaming = false;
    // Stays false when no config is loaded or the key is absent.
    if (GConfig) GConfig->GetBool(u"TextureStreaming", u"UseDynamicStreaming", bUseDynamicStreaming, GEngineIni);
    if (!TargetTexture) {
        // Unregistering happens while the maps still hold their old contents, before they are
        // emptied below.
        if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().UnregisterLevel(&Level);
        Level.StreamableTextureMap.Empty();
        Level.DynamicTextureMap.Empty();
        Level.ForcedStreamTextures.Empty();
        Level.bStreamingDataBuilt = false;
    }
    for (FObjectArrayIterator It(UPrimitiveComponent::StaticClass()); It; ++It) {
        auto* Primitive = static_cast<UPrimitiveComponent*>(*It);
        // Skips primitives outside the level, templates, anything under a class default object and
        // unregistered components.
        if (!IsInLevel(Primitive, Level) || Primitive->IsTemplate() || Primitive->OuterChainHasAnyFlags(RF_ClassDefaultObject) ||
            !Primitive->IsRegistered()) {
            continue;
        }
        GatherPrimitive(Level, *Primitive, TargetTexture, bUseDynamicStreaming);
    }
    // Clamping, the built flag and registration happen only on full builds.
    if (!TargetTexture) {
        ClampLightmapTexelFactors(Level);
        Level.bStreamingDataBuilt = true;
        if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().RegisterLevel(&Level);
    }
}

// For each lightmap or shadowmap texture, sorts its instances by texel factor and clamps every
// factor between the entries at 20% and 80% of the sorted order. With 10 instances Low is index 2
// and High index 8; with one instance both are index 0, so nothing changes.
void ClampLightmapTexelFactors(ULevel& Level) {
    for (auto& Pair : Level.StreamableTextureMap) {
        auto* Texture = dynamic_cast<IStreamableTexture*>(Pair.Key);
        if (!Texture || (Texture->LODGroup != TEXTUREGROUP_Lightmap && Texture->LODGroup != TEXTUREGROUP_Shadowmap)) continue;
        TArray<FStreamableTextureInstance>& Instances = Pair.Value;
        if (Instances.Num() == 0) continue;
        // Sorting reorders the level's stored array itself.
        Instances.Sort([](const FStreamableTextureInstance& A, const FStreamableTextureInstance& B) { return A.TexelFactor < B.TexelFactor; });
        const float Count = float(Instances.Num());
        const float Low = Instances[int32(0.2f * Count)].TexelFactor;
        const float High = Instances[FMath::Min(int32(0.8f * Count), Instances.Num() - 1)].TexelFactor;
        for (FStreamableTextureInstance& Instance : Instances) Instance.TexelFactor = FMath::Clamp(Instance.TexelFactor, Low, High);
    }
}

void ShiftLevelStreamingData(ULevel& Level, const FVector& Offset) {
    // Only static instance centers move; the dynamic and forced maps are left as they are.
    if (!Level.bStreamingDataBuilt || (Offset.X == 0.0f && Offset.Y == 0.0f && Offset.Z == 0.0f)) return;
    for (auto& Pair : Level.StreamableTextureMap) {
        for (FStreamableTextureInstance& Instance : Pair.Value) Instance.BoundingSphereCenter += Offset;
    }
    // A visible level is registered again so its moved centers are picked up.
    if (Level.bIsVisible && !FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().RegisterLevel(&Level);
}
