// A streamable texture for the streaming tests: its mips change when the streamer asks and the
// test lets them (bHoldChanges keeps a change pending), and it counts what it was asked.
#pragma once

#include "Streaming/StreamableTexture.h"
#include "Streaming/TextureStreamer.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"

class UStreamingTestTexture : public UObject, public IStreamableTexture {
    DECLARE_OBJECT_CLASS(UStreamingTestTexture, UObject)
public:
    explicit UStreamingTestTexture(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // A square 4-byte texture whose largest mip is 2^(n-1) texels across: 16 bytes for one mip.
    static int32 SizeOf(int32 MipCount) { return MipCount > 0 ? int32(16 * ((int64(1) << (2 * MipCount)) - 1) / 3) : 0; }

    int32 GetNumMips() const override { return NumMips; }
    int32 GetSizeForMips(int32 MipCount) const override { return SizeOf(MipCount); }
    int32 CountNonStreamingMips() const override { return NumMips < GMinTextureResidentMipCount ? NumMips : GMinTextureResidentMipCount; }
    bool IsReadyForStreaming() const override { return true; }
    bool IsPendingDestruction() const override { return false; }
    bool HasResource() const override { return true; }
    bool HasPendingMipChange() const override { return bChangePending; }
    void BeginMipChange(bool) override {
        bChangePending = true;
        ++BeginCount;
    }
    bool TryCancelMipChange() override {
        if (!bChangePending) return false;
        RequestedMips = ResidentMips;
        bChangePending = false;
        return true;
    }
    bool RefreshStreamingStatus(bool) override {
        if (bChangePending && !bHoldChanges) {
            ResidentMips = RequestedMips;
            bChangePending = false;
        }
        return bChangePending;
    }
    double GetLastRenderSeconds() const override { return LastRenderSeconds; }
    void ResetLastRenderTime() override { LastRenderSeconds = -3.4028235e38; }
    void SetForceResidentSeconds(float Seconds, bool) override { ForceMipLevelsToBeResidentTimestamp = StreamingSecondsNow() + Seconds; }
    bool TryReallocateMips(int32) override { return true; }
    void RecreateResource() override { ++RecreateCount; }

    int32 NumMips = 12;
    bool bHoldChanges = false;
    bool bChangePending = false;
    double LastRenderSeconds = 0.0;
    int32 BeginCount = 0;
    int32 RecreateCount = 0;
};
