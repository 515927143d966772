// UObjectRedirector: stands where an object used to be (an older path) and names the object
// that replaced it. Game thread.
#pragma once

#include "UObject/Object.h"

class UObjectRedirector : public UObject {
    DECLARE_OBJECT_CLASS(UObjectRedirector, UObject)

    // Adds "DestinationObject" = "Class'Path'" of the destination, or "None".
    void CollectAssetTags(TArray<FAssetRegistryTag>& OutTags) override;
    // Adds "DestinationObject" = the destination's class and path (relative to its outermost
    // package with export flag 0x2000); answers true.
    bool CollectNativePropertyValues(TMap<FString, FString>& Out, uint32 ExportFlags) const override;
    // A redirector to nothing, or to a transient object, is not saved: it and its destination
    // become transient (recorded in the transaction first).
    void BeforeSave() override;

    UObject* DestinationObject = nullptr;
};
