// The modular features registry: modules offer optional services (head-mounted displays, input
// devices, live streaming, audio spatialization, external profilers) without naming each other.
// A provider registers its implementation under the feature's type name; consumers ask for the
// implementations registered under that name. The registry knows nothing of the features.
// Game thread only: it takes no lock, and GetFeature shares one array between all callers.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Delegates/MulticastDelegate.h"
#include "Features/IModularFeature.h"
#include "UObject/NameTypes.h"

// Listeners receive the feature's type name and the implementation.
using FOnModularFeatureRegistered = TMulticastDelegate<void(const FName&, IModularFeature*)>;
using FOnModularFeatureUnregistered = TMulticastDelegate<void(const FName&, IModularFeature*)>;

class FModularFeatureRegistry {
public:
    // The one registry, made on first use (possibly while statics are constructed) and kept
    // until the process exits.
    static FModularFeatureRegistry& Get();

    virtual ~FModularFeatureRegistry() = default;

    // How many implementations are registered under Type.
    virtual int32 GetFeatureCount(const FName& Type);
    // The implementation at Index among Type's (0 .. GetFeatureCount - 1, most recently
    // registered first while nothing has been removed); null for an index out of range.
    virtual IModularFeature* GetFeature(const FName& Type, int32 Index);
    // Adds the pair unless it is present, then tells the registered listeners either way.
    virtual void RegisterFeature(const FName& Type, IModularFeature* Feature);
    // Removes the pair when present, then tells the unregistered listeners either way.
    virtual void UnregisterFeature(const FName& Type, IModularFeature* Feature);
    // Listeners added here hear only of later registrations.
    virtual FOnModularFeatureRegistered& OnFeatureRegistered() { return FeatureRegisteredEvent; }
    virtual FOnModularFeatureUnregistered& OnFeatureUnregistered() { return FeatureUnregisteredEvent; }

    // Every implementation registered under Type, as the interface T that the name stands for
    // (the registry does not check the type).
    template <typename T>
    TArray<T*> GetFeatures(const FName& Type) {
        TArray<T*> Result;
        const int32 Count = GetFeatureCount(Type);
        for (int32 Index = 0; Index < Count; ++Index) Result.Add(static_cast<T*>(GetFeature(Type, Index)));
        return Result;
    }

protected:
    FModularFeatureRegistry() = default;

private:
    TMultiMap<FName, IModularFeature*> ModularFeaturesMapping;
    FOnModularFeatureRegistered FeatureRegisteredEvent;
    FOnModularFeatureUnregistered FeatureUnregisteredEvent;
};
