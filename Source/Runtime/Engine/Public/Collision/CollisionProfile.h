// UCollisionProfile: the project's collision vocabulary, read once from the engine configuration
// ([/Script/Engine.CollisionProfile]): the names and kinds of the custom channels, the engine-wide
// default response of each channel, and the named collision presets (profiles) that bodies take
// their collision mode, object type and responses from. Only the class default object is used
// (Get); its derived data are built on the first Get, on the game thread, and never change after,
// so later readers on any thread need no lock.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Physics/CollisionResponse.h"
#include "Physics/PhysicsSettings.h"
#include "UObject/NameTypes.h"

struct FBodyInstance;

enum EObjectTypeQuery : uint8 { ObjectTypeQuery1 = 0, ObjectTypeQuery_MAX = 32, EObjectTypeQuery_MAX = 33 };
enum ETraceTypeQuery : uint8 { TraceTypeQuery1 = 0, TraceTypeQuery_MAX = 32, ETraceTypeQuery_MAX = 33 };

// One collision preset. ObjectType and ResponseToChannels are resolved from the configured names
// when the profiles are loaded.
struct FCollisionResponseTemplate {
    FName Name;
    ECollisionEnabled CollisionEnabled = NoCollision;
    ECollisionChannel ObjectType = ECC_WorldStatic;
    FName ObjectTypeName;
    // Only the channels whose response differs from the default container.
    TArray<FResponseChannel> CustomResponses;
    FString HelpMessage = FString(u"Needs description");
    bool bCanModify = true;
    FCollisionResponseContainer ResponseToChannels;

    // Same mode, same object type and the same 32 responses.
    bool IsEqual(ECollisionEnabled InCollisionEnabled, ECollisionChannel InObjectType,
                 const FCollisionResponseContainer& InResponses) const;
};
DECLARE_SCRIPT_STRUCT(FCollisionResponseTemplate)

// Names a custom channel (8..31), gives its default response and says whether it is a trace type
// or an object type (and whether bodies of that object type count as static).
struct FCustomChannelSetup {
    ECollisionChannel Channel = ECC_WorldStatic;
    ECollisionResponse DefaultResponse = ECR_Block;
    bool bTraceType = false;
    bool bStaticObject = false;
    FName Name;
};
DECLARE_SCRIPT_STRUCT(FCustomChannelSetup)

// Responses applied on top of the existing profile of that name.
struct FCustomProfile {
    FName Name;
    TArray<FResponseChannel> CustomResponses;
};
DECLARE_SCRIPT_STRUCT(FCustomProfile)

struct FRedirector {
    FName OldName;
    FName NewName;
};
DECLARE_SCRIPT_STRUCT(FRedirector)

class UCollisionProfile : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UCollisionProfile, UDeveloperSettings)
public:
    explicit UCollisionProfile(const FObjectInitializer& Initializer);

    // The class default object; the first call (game thread) loads the profiles. Null only when
    // the object system cannot make the default object.
    static UCollisionProfile* Get();

    // The name that stands for "no profile": the body keeps its own responses.
    static FName CustomCollisionProfileName();

    // Builds every derived datum from the configured arrays and rewrites the process-wide default
    // response container and object-type masks. Get runs it once on the default object; running
    // it on another instance (tests) replaces the process-wide data with that instance's.
    void LoadProfileConfig();
    void FillProfileData(TArray<FCollisionResponseTemplate>& InProfiles, const TArray<FCustomProfile>& InEditProfiles);

    // The channel of a display name, following one channel redirect (ChannelName is then
    // rewritten to the new name); -1 when nothing matches.
    int32 ReturnContainerIndexFromChannelName(FName& ChannelName) const;
    // None for an index outside the channel table.
    FName ReturnChannelNameFromContainerIndex(int32 ContainerIndex) const;
    // ECC_MAX for an index outside the mapping.
    ECollisionChannel ConvertToCollisionChannel(bool bTraceType, int32 Index) const;
    // ObjectTypeQuery_MAX when the channel is not an object type.
    EObjectTypeQuery ConvertToObjectType(ECollisionChannel CollisionChannel) const;

    // Copies the first profile of that name; false for None or no such profile.
    bool GetProfileTemplate(FName ProfileName, FCollisionResponseTemplate& ProfileData) const;
    // When ProfileName was renamed: the body takes the new name, Template the new profile.
    bool CheckRedirect(FName ProfileName, FBodyInstance& BodyInstance, FCollisionResponseTemplate& Template) const;
    // Applies the profile to the body; false (the body untouched) when there is no such profile.
    bool ReadConfig(FName ProfileName, FBodyInstance& BodyInstance) const;

    int32 GetNumOfProfiles() const { return Profiles.Num(); }
    const FCollisionResponseTemplate* GetProfileByIndex(int32 Index) const {
        return Index >= 0 && Index < Profiles.Num() ? &Profiles[Index] : nullptr;
    }

    // Bit N set: channel N is an object type (all channels until profiles are loaded).
    static int32 GetAllObjectTypesMask();
    // Bit N set: bodies of channel N count as static (only ECC_WorldStatic until loaded).
    static int32 GetStaticObjectTypesMask();

    // ---- Configured ----
    TArray<FCollisionResponseTemplate> Profiles;
    TArray<FCustomChannelSetup> DefaultChannelResponses;
    TArray<FCustomProfile> EditProfiles;
    TArray<FRedirector> ProfileRedirects;
    TArray<FRedirector> CollisionChannelRedirects;

    // ---- Derived ----
    TMap<FName, FName> ProfileRedirectsMap;
    TMap<FName, FName> CollisionChannelRedirectsMap;
    // One per ECollisionChannel value (ECC_MAX + 1 entries).
    TArray<FName> ChannelDisplayNames;
    // In EObjectTypeQuery and ETraceTypeQuery order.
    TArray<uint8> ObjectTypeMapping;
    TArray<uint8> TraceTypeMapping;

private:
    void SetResponsesByName(FCollisionResponseContainer& Container, TArray<FResponseChannel>& Responses) const;
    bool bProfilesLoaded = false;
};
