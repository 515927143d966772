#include "ContentStreaming.h"

#include "Misc/AssertionMacros.h"

namespace ContentStreamingDetail {
FStreamingManagerSet* GStreamingManagerSet = nullptr;
bool GHasShutdown = false;
} // namespace ContentStreamingDetail

FStreamingManagerSet& FStreamingManagerSet::Get() {
    using namespace ContentStreamingDetail;
    checkf(!GHasShutdown, u"The streaming managers are used after their shutdown.");
    if (!GStreamingManagerSet) GStreamingManagerSet = new FStreamingManagerSet();
    return *GStreamingManagerSet;
}

bool FStreamingManagerSet::HasShutdown() { return ContentStreamingDetail::GHasShutdown; }

void FStreamingManagerSet::BlockTillAllRequestsFinished(float) {}

void FStreamingManagerSet::Shutdown() {
    using namespace ContentStreamingDetail;
    delete GStreamingManagerSet;
    GStreamingManagerSet = nullptr;
    GHasShutdown = true;
}
