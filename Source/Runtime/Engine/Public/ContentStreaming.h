// The streaming managers that keep in memory what the current views need of content too large to
// hold whole (texture mips, streamed sound chunks), and the one process-wide set through which
// the engine talks to them: the frame ticks it, levels and actors report themselves, viewports
// add where the cameras are, map loading resets it. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Vector.h"
#include "UObject/WeakObjectPtr.h"

class AActor;
class FOutputDevice;
class FTextureStreamer;
class ULevel;
class UPrimitiveComponent;
class UWorld;

// A place the content is seen from this frame (or for Duration seconds).
struct FStreamingViewpoint {
    FVector Origin = FVector(0.0f, 0.0f, 0.0f);
    // Pixels across the view; in the combined list after the split-screen factor.
    float ViewWidth = 0.0f;
    // ViewWidth divided by the tangent of half the horizontal field of view.
    float FovScaledWidth = 0.0f;
    // Multiplies the wanted resolution around this view.
    float Boost = 1.0f;
    // Seconds the viewpoint remains; 0 for this frame only.
    float Duration = 0.0f;
    // Kept in the pending and lasting lists, never copied into the combined list.
    bool bOverrideLocation = false;
    // The actor whose textures are boosted; none by default.
    FWeakObjectPtr BoostActor;
};

// A location asked for by scripts and cinematics; the next set update turns it into a viewpoint.
struct FStreamingLocationRequest {
    FVector Location = FVector(0.0f, 0.0f, 0.0f);
    float Boost = 1.0f;
    float Duration = 0.0f;
    bool bOverrideLocation = false;
};

// What every streaming manager answers. The defaults are those of a manager that does not care
// about the notification.
class FStreamingManagerBase {
public:
    virtual ~FStreamingManagerBase() = default;

    // One frame: UpdateStreaming, then the next added viewpoint starts a new frame's list.
    virtual void TickStreaming(float DeltaSeconds, bool bProcessEverything = false);
    virtual void UpdateStreaming(float DeltaSeconds, bool bProcessEverything = false) = 0;
    // Streams in what the views need and waits for it; the requests still pending.
    virtual int32 StreamAllNow(float TimeLimitSeconds) { return 0; }
    // Blocks until no request is pending or TimeLimitSeconds (> 0) passed; the requests left.
    virtual int32 WaitForRequests(float TimeLimitSeconds, bool bLogResults) = 0;
    virtual void CancelForcedStreaming() = 0;
    virtual void OnLevelChanged() = 0;
    virtual void IgnoreWorldForFrames(int32 FrameCount) = 0;
    // True when the manager took the command.
    virtual bool HandleCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) { return false; }
    virtual void RegisterLevel(ULevel* Level) = 0;
    virtual void UnregisterLevel(ULevel* Level) = 0;
    virtual void OnActorSpawned(AActor* Actor) {}
    virtual void OnActorDestroyed(AActor* Actor) {}
    virtual void OnPrimitiveAttached(UPrimitiveComponent* Primitive, int32 DynamicKind) {}
    virtual void OnPrimitiveDetached(UPrimitiveComponent* Primitive) {}
    virtual void OnPrimitiveUsesTextures(UPrimitiveComponent* Primitive) {}
    virtual void OnPrimitiveReleasesTextures(UPrimitiveComponent* Primitive) {}
    virtual void OnPrimitiveUpdated(UPrimitiveComponent* Primitive) {}
    // Resources that want more data than they have, as of the last budget pass; the serial
    // grows by one per pass, so a caller can tell a fresh count from an old one.
    virtual int32 GetWantingCount() const { return WantingCount; }
    virtual int32 GetWantingSerial() const { return WantingSerial; }

protected:
    int32 WantingCount = 0;
    int32 WantingSerial = 0;
};

class FStreamingManagerSet final : public FStreamingManagerBase {
public:
    // The set, made on the first call.
    static FStreamingManagerSet& Get();
    // Once Shutdown ran; exit paths test it before Get.
    static bool HasShutdown();
    // Destroys the set and its managers (engine exit); Get afterwards is a programming error.
    static void Shutdown();

    // The switch "NoTextureStreaming" turns "r.TextureStreaming" off at the command line's
    // priority (so an ini file cannot turn it back on and the console can); Get runs it when it
    // makes the set.
    static void ApplyNoTextureStreamingSwitch();

    FTextureStreamer* GetTextureStreamer() const { return TextureStreamer; }
    FStreamingManagerBase* GetAudioStreamer() const { return AudioStreamer; }
    bool IsTextureStreamingActive() const { return TextureStreamer != nullptr; }

    // ---- Viewpoints ----
    // A view rendered this frame (Duration 0) or one that lasts Duration seconds. Origins at 1e20
    // or beyond are ignored; BoostFactor is scaled by "r.Streaming.Boost".
    void AddViewpoint(const FVector& Origin, float ScreenSize, float FovScreenSize, float BoostFactor = 1.0f,
                      bool bOverrideLocation = false, float Duration = 0.0f, AActor* BoostActor = nullptr);
    void AddLocationRequest(const FVector& Location, float BoostFactor = 1.0f, bool bOverrideLocation = false, float Duration = 0.0f);
    // 0: this frame's viewpoints and requests; 1: the lasting viewpoints as well.
    void ClearViewpoints(int32 Mode);
    // What the managers read: rebuilt from the lists at the start of every update.
    const TArray<FStreamingViewpoint>& GetCombinedViewpoints() const { return CombinedViewpoints; }
    const TArray<FStreamingViewpoint>& GetPendingViewpoints() const { return PendingViewpoints; }
    const TArray<FStreamingViewpoint>& GetLastingViewpoints() const { return LastingViewpoints; }

    // Registers Level when its streaming data is built, else has it build the data (which
    // registers it).
    void RegisterOrBuildLevel(ULevel* Level);
    // Creates or destroys the texture streamer to match "r.TextureStreaming" and the RHI's
    // support; whether texture streaming is wanted.
    bool ApplyTextureStreamingSetting(bool bCreating);

    // ---- The managers' operations, over every manager ----
    void TickStreaming(float DeltaSeconds, bool bProcessEverything = false) override;
    void UpdateStreaming(float DeltaSeconds, bool bProcessEverything = false) override;
    // The blocking path: everything the views need now, then waits; 0 takes LoadMapTimeLimit.
    int32 StreamAllNow(float TimeLimitSeconds) override;
    int32 WaitForRequests(float TimeLimitSeconds, bool bLogResults) override;
    void CancelForcedStreaming() override;
    void OnLevelChanged() override;
    void IgnoreWorldForFrames(int32 FrameCount) override;
    bool HandleCommand(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
    void RegisterLevel(ULevel* Level) override;
    void UnregisterLevel(ULevel* Level) override;
    void OnActorSpawned(AActor* Actor) override;
    void OnActorDestroyed(AActor* Actor) override;
    // The primitive notifications reach the managers only for mesh components.
    void OnPrimitiveAttached(UPrimitiveComponent* Primitive, int32 DynamicKind) override;
    void OnPrimitiveDetached(UPrimitiveComponent* Primitive) override;
    void OnPrimitiveUpdated(UPrimitiveComponent* Primitive) override;
    int32 GetWantingCount() const override;
    // The smallest over the managers (the largest int32 without any).
    int32 GetWantingSerial() const override;

    // How many times the next update runs the managers (waiting for the rendering thread
    // between runs); back to 1 after it.
    int32 RepeatCount = 1;
    // While non-zero, updates (and single-texture updates) do nothing.
    int32 PauseCount = 0;
    // StreamAllNow's default time limit; the ini's "LoadMapTimeLimit" of "TextureStreaming".
    float LoadMapTimeLimit = 5.0f;

private:
    FStreamingManagerSet();
    ~FStreamingManagerSet() override;
    void RebuildViewpoints(float DeltaSeconds);
    void StartNewFrameListsIfDue();
    bool IsSplitScreenPlay() const;

    // Active managers in the order added: the texture streamer (while on), the audio streamer.
    TArray<FStreamingManagerBase*> Managers;
    FTextureStreamer* TextureStreamer = nullptr;
    FStreamingManagerBase* AudioStreamer = nullptr;

    TArray<FStreamingViewpoint> PendingViewpoints;
    TArray<FStreamingViewpoint> LastingViewpoints;
    TArray<FStreamingLocationRequest> LocationRequests;
    TArray<FStreamingViewpoint> CombinedViewpoints;
    bool bClearViewpointsOnAdd = false;

    friend class FStreamingManagerBase;
};
