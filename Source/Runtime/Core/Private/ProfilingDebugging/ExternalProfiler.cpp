/*
 * Each external profiler instance registers itself under one shared feature name when constructed
 * and unregisters when destroyed, so its lifetime bounds its registry entry.
 */
#include "ProfilingDebugging/ExternalProfiler.h"

#include "Features/ModularFeatureRegistry.h"
#include "UObject/NameTypes.h"

FExternalProfiler::FExternalProfiler() { FModularFeatureRegistry::Get().RegisterFeature(GetFeatureName(), this); }

FExternalProfiler::~FExternalProfiler() { FModularFeatureRegistry::Get().UnregisterFeature(GetFeatureName(), this); }

const FName& FExternalProfiler::GetFeatureName() {
    static const FName FeatureName(TEXT("ExternalProfiler"));
    return FeatureName;
}
