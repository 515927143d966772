#include "ContentStreaming.h"

#include "HAL/ConsoleManager.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

namespace ContentStreamingDetail {
FStreamingManagerSet* GStreamingManagerSet = nullptr;
bool GHasShutdown = false;

// What the texture streaming manager does when it starts: the switch "NoTextureStreaming" turns
// streaming off at the command line's priority, so an ini file cannot turn it back on and the
// console can.
void ApplyNoTextureStreamingSwitch() {
    if (!FCommandLine::IsInitialized() || !FParseHelpers::HasParam(FCommandLine::Get(), u"NoTextureStreaming")) return;
    if (IConsoleVariable* Streaming = FConsoleManager::Get().FindConsoleVariable(u"r.TextureStreaming")) {
        Streaming->Set(u"0", EConsoleSetBy::Commandline);
    }
}
} // namespace ContentStreamingDetail

FStreamingManagerSet& FStreamingManagerSet::Get() {
    using namespace ContentStreamingDetail;
    checkf(!GHasShutdown, u"The streaming managers are used after their shutdown.");
    if (!GStreamingManagerSet) {
        GStreamingManagerSet = new FStreamingManagerSet();
        ApplyNoTextureStreamingSwitch();
    }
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
