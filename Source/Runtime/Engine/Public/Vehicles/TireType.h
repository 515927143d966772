// UTireType: a kind of tire. Each live tire type holds a process-wide identity (its index in the
// registry), by which the vehicle manager's friction table gives it one friction per surface,
// and a friction scale. Identities freed by destroyed tire types are reused. Game thread only.
#pragma once

#include "Containers/Array.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

// Seam: the data asset base class has no native code of its own yet; tire types need only its
// place in the class tree. Its owner replaces this declaration with its own header.
class UDataAsset : public UObject {
    DECLARE_OBJECT_CLASS(UDataAsset, UObject)
public:
    explicit UDataAsset(const FObjectInitializer& Initializer) : UObject(Initializer) {}
};

class UTireType : public UDataAsset {
    DECLARE_OBJECT_CLASS(UTireType, UDataAsset)
public:
    explicit UTireType(const FObjectInitializer& Initializer) : UDataAsset(Initializer) {}

    // Takes the first free identity (not for the class default object).
    void OnPropertiesInitialized() override;
    // Frees the identity.
    void BeginDestroy() override;

    // The registry: live tire types by identity; entries of destroyed ones resolve to null.
    static const TArray<FWeakObjectPtr>& GetAllTireTypes();
    // The engine's default tire type, made on first use (rooted).
    static UTireType* GetDefaultTireType();

    float FrictionScale = 1.0f;
    int32 TireTypeID = -1;
};
