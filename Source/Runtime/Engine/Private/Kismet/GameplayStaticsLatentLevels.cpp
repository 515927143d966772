// Script loads and unloads of streaming levels: latent calls that resume their call site once
// the streaming level reached the requested state.
#include "Kismet/GameplayStatics.h"

#include "Engine/LatentActionManager.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

namespace {

// A latent action that polls one stream request. When the request is finished, it resumes the
// caller's execution function, through the linkage, on the callback target.
class FStreamLevelLatentAction : public FLatentAction {
public:
    FStreamLevelLatentAction(bool bIsLoading, FName LevelName, bool bMakeVisibleAfterLoad, bool bShouldBlockOnLoad,
                             const FLatentActionInfo& Info, UWorld* World)
        : Request(bIsLoading, LevelName, bMakeVisibleAfterLoad, bShouldBlockOnLoad, World), ExecutionFunction(Info.ExecutionFunction),
          Linkage(Info.Linkage), CallbackTarget(Info.CallbackTarget) {}

    void Update(FLatentUpdateResponse& Response) override {
        // Completion depends only on the request's own state; nothing here times out.
        Response.FinishIf(Request.IsFinished(), ExecutionFunction, Linkage, CallbackTarget);
    }

private:
    FLevelStreamRequestAction Request;
    FName ExecutionFunction;
    int32 Linkage;
    // The target is held weakly, because it may be destroyed while streaming is still in progress.
    FWeakObjectPtr CallbackTarget;
};

void StartStreamLevelAction(const UObject* WorldContextObject, bool bIsLoading, FName LevelName, bool bMakeVisibleAfterLoad,
                            bool bShouldBlockOnLoad, const FLatentActionInfo& LatentInfo) {
    UWorld* World = UGameplayStatics::WorldOf(WorldContextObject);
    if (!World) return;
    FLatentActionManager& Manager = World->GetLatentActionManager();
    // A second call with the same target and UUID while one is still pending is ignored, so
    // repeated script calls do not start duplicate requests.
    if (Manager.FindAction(LatentInfo.CallbackTarget, LatentInfo.UUID)) return;
    Manager.AddAction(LatentInfo.CallbackTarget, LatentInfo.UUID,
                      new FStreamLevelLatentAction(bIsLoading, LevelName, bMakeVisibleAfterLoad, bShouldBlockOnLoad, LatentInfo, World));
}

} // namespace

void UGameplayStatics::LoadStreamLevel(const UObject* WorldContextObject, FName LevelName, bool bMakeVisibleAfterLoad,
                                       bool bShouldBlockOnLoad, FLatentActionInfo LatentInfo) {
    StartStreamLevelAction(WorldContextObject, true, LevelName, bMakeVisibleAfterLoad, bShouldBlockOnLoad, LatentInfo);
}

void UGameplayStatics::UnloadStreamLevel(const UObject* WorldContextObject, FName LevelName, FLatentActionInfo LatentInfo) {
    // Unloading fixes both the visibility flag and the blocking flag to false.
    StartStreamLevelAction(WorldContextObject, false, LevelName, false, false, LatentInfo);
}
