#include "Features/ModularFeatureRegistry.h"

FModularFeatureRegistry& FModularFeatureRegistry::Get() {
    // A function static: providers may register while other statics are still being built.
    static FModularFeatureRegistry Registry;
    return Registry;
}

int32 FModularFeatureRegistry::GetFeatureCount(const FName& Type) { return ModularFeaturesMapping.Num(Type); }

IModularFeature* FModularFeatureRegistry::GetFeature(const FName& Type, int32 Index) {
    // One array reused by every call (game thread only), so a lookup does not allocate.
    static TArray<IModularFeature*> Features;
    Features.Reset();
    ModularFeaturesMapping.MultiFind(Type, Features);
    return Features.IsValidIndex(Index) ? Features[Index] : nullptr;
}

void FModularFeatureRegistry::RegisterFeature(const FName& Type, IModularFeature* Feature) {
    ModularFeaturesMapping.AddUnique(Type, Feature);
    FeatureRegisteredEvent.Broadcast(Type, Feature);
}

void FModularFeatureRegistry::UnregisterFeature(const FName& Type, IModularFeature* Feature) {
    ModularFeaturesMapping.RemoveSingle(Type, Feature);
    FeatureUnregisteredEvent.Broadcast(Type, Feature);
}
