// What the texture streamer needs of a streamable 2D texture, of the RHI's texture pool and of
// the memory that mip changes hold. The 2D texture class implements IStreamableTexture; the
// streamer finds it behind a level's texture keys by cross-casting. Game thread unless stated.
#pragma once

#include "CoreTypes.h"

// Mips a streamable texture always keeps resident.
inline constexpr int32 GMinTextureResidentMipCount = 7;
// The most mips a texture may have on the RHI.
inline constexpr int32 GMaxTextureMipCount = 14;

// Texture groups the streamer treats specially (the texture's LODGroup).
enum ETextureStreamingGroup : int32 {
    TEXTUREGROUP_Character = 3,
    TEXTUREGROUP_CharacterNormalMap = 4,
    TEXTUREGROUP_CharacterSpecular = 5,
    TEXTUREGROUP_Skybox = 15,
    TEXTUREGROUP_Lightmap = 17,
    TEXTUREGROUP_Shadowmap = 22,
    TEXTUREGROUP_Terrain_Heightmap = 24,
    TEXTUREGROUP_Terrain_Weightmap = 25,
    TEXTUREGROUP_Count = 29,
};

class IStreamableTexture {
public:
    virtual ~IStreamableTexture() = default;

    // Mips of the platform data; 0 without platform data.
    virtual int32 GetNumMips() const = 0;
    // Bytes the texture takes with MipCount mips.
    virtual int32 GetSizeForMips(int32 MipCount) const = 0;
    // Mips that cannot be streamed (the packed tail and the resident minimum), at most GetNumMips.
    virtual int32 CountNonStreamingMips() const = 0;
    virtual bool IsReadyForStreaming() const = 0;
    virtual bool IsPendingDestruction() const = 0;
    virtual bool HasResource() const = 0;
    // A mip change is requested and not finished.
    virtual bool HasPendingMipChange() const = 0;
    // Starts streaming the resource toward RequestedMips.
    virtual void BeginMipChange(bool bForceFullyLoaded) = 0;
    // Asks a pending change to stop while it still can; whether bHasCancelationPending is set.
    virtual bool TryCancelMipChange() = 0;
    // Completes finished changes and updates ResidentMips and RequestedMips; true while a change
    // is still pending. bWaitForMipFading: the change counts as pending until its fade ended.
    virtual bool RefreshStreamingStatus(bool bWaitForMipFading) = 0;
    // The later of the texture's and its resource's last render time (seconds since start).
    virtual double GetLastRenderSeconds() const = 0;
    virtual void ResetLastRenderTime() = 0;
    // Keeps every mip resident for Seconds; negative ends forced residency.
    virtual void SetForceResidentSeconds(float Seconds, bool bMipCountFlag) = 0;
    // Rendering thread: reallocates the GPU texture in place with MipCount mips.
    virtual bool TryReallocateMips(int32 MipCount) = 0;
    // Re-creates the render resource (a streamable one registers with the streamer again).
    virtual void RecreateResource() = 0;
    // A light-map or shadow-map texture marked for streaming (statistics only).
    virtual bool IsStreamedLightOrShadowMap() const { return false; }

    bool IsForcedResident(double NowSeconds) const {
        return bForceMiplevelsToBeResident || bGlobalForceMipLevelsToBeResident || ForceMipLevelsToBeResidentTimestamp >= NowSeconds;
    }

    int32 ResidentMips = 0;
    int32 RequestedMips = 0;
    // The texture's slot with the streamer; -1 while unmanaged.
    int32 StreamingIndex = -1;
    int32 LODGroup = 0;
    int32 CachedCombinedLODBias = 0;
    int32 NumCinematicMipLevels = 0;
    double ForceMipLevelsToBeResidentTimestamp = 0.0;
    bool bIsStreamable = false;
    bool bHasCancelationPending = false;
    bool bForceMiplevelsToBeResident = false;
    bool bGlobalForceMipLevelsToBeResident = false;
    bool bUseCinematicMipLevels = false;
};

// The RHI's texture pool as the streamer sees it. The RHI writes the sizes; the streamer's
// pool-size rule writes PoolSizeBytes. A pool size of 0 or less means no limited pool.
struct FTexturePoolStatus {
    int64 AllocatedBytes = 0;
    int64 PoolSizeBytes = 0;
    // Share of video memory the pool may take (0: not set), total video memory, render targets.
    int32 PoolSizeVRAMPercentage = 0;
    int64 TotalGraphicsMemoryBytes = 0;
    int64 RenderTargetMemoryKB = 0;
};
extern FTexturePoolStatus GTexturePool;

// Bytes held by mip changes in flight, changed only by atomic adds from the game thread (begin),
// the rendering thread (reallocated) and the finishing thread. Res and Req are the texture's
// sizes at its resident and requested mips at the time of the call.
struct FStreamingMemoryCounters {
    volatile int64 GrowPendingBytes = 0;
    volatile int64 ChangingResidentBytes = 0;
    volatile int64 ShrinkPendingBytes = 0;
    volatile int64 ReallocatingBytes = 0;

    void OnChangeBegun(int64 Res, int64 Req);
    void OnReallocated(int64 Res, int64 Req);
    void OnChangeFinished(int64 Res, int64 Req, bool bReallocationOutstanding);
};
extern FStreamingMemoryCounters GStreamingMemory;
