/*
 * Registers the reflected collision config types, then builds the runtime collision tables from
 * the config arrays: channel display names, the object-type and trace-type mappings, the two
 * shared object masks, the default response container, the redirect maps and fully resolved
 * profiles. Get loads these once, on the default object. Inside LoadProfileConfig the channel
 * names and channel redirects must exist before FillProfileData resolves names in profiles, and
 * profiles must be resolved before profile redirects are checked against them. ReadConfig then
 * copies one resolved profile, after any redirect, into a body instance.
 */
#include "Collision/CollisionProfile.h"
#include "Collision/CollisionQueryParams.h"

#include "Physics/BodyInstance.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_SCRIPT_STRUCT(FCollisionResponseTemplate, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Name", &FCollisionResponseTemplate::Name);
    Builder.Property(u"CollisionEnabled", &FCollisionResponseTemplate::CollisionEnabled);
    Builder.Property(u"ObjectTypeName", &FCollisionResponseTemplate::ObjectTypeName);
    Builder.Property(u"CustomResponses", &FCollisionResponseTemplate::CustomResponses);
    Builder.Property(u"HelpMessage", &FCollisionResponseTemplate::HelpMessage);
    Builder.Property(u"bCanModify", &FCollisionResponseTemplate::bCanModify);
}
IMPLEMENT_SCRIPT_STRUCT(FCustomChannelSetup, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Channel", &FCustomChannelSetup::Channel);
    Builder.Property(u"DefaultResponse", &FCustomChannelSetup::DefaultResponse);
    Builder.Property(u"bTraceType", &FCustomChannelSetup::bTraceType);
    Builder.Property(u"bStaticObject", &FCustomChannelSetup::bStaticObject);
    Builder.Property(u"Name", &FCustomChannelSetup::Name);
}
IMPLEMENT_SCRIPT_STRUCT(FCustomProfile, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Name", &FCustomProfile::Name);
    Builder.Property(u"CustomResponses", &FCustomProfile::CustomResponses);
}
IMPLEMENT_SCRIPT_STRUCT(FRedirector, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"OldName", &FRedirector::OldName);
    Builder.Property(u"NewName", &FRedirector::NewName);
}
// The five CPF_Config arrays are the inputs LoadProfileConfig reads; the mappings and maps it
// derives from them are not registered here.
IMPLEMENT_OBJECT_CLASS(UCollisionProfile, u"/Script/Engine", CLF_Config | CLF_DefaultConfig) {
    Builder.Property(u"Profiles", &UCollisionProfile::Profiles, CPF_Config);
    Builder.Property(u"DefaultChannelResponses", &UCollisionProfile::DefaultChannelResponses, CPF_Config);
    Builder.Property(u"EditProfiles", &UCollisionProfile::EditProfiles, CPF_Config);
    Builder.Property(u"ProfileRedirects", &UCollisionProfile::ProfileRedirects, CPF_Config);
    Builder.Property(u"CollisionChannelRedirects", &UCollisionProfile::CollisionChannelRedirects, CPF_Config);
}

namespace CollisionProfileDetail {

// One slot per channel value from 0 through ECC_MAX, so GChannelValueNames and ChannelDisplayNames
// can be indexed directly by channel.
constexpr int32 NumChannelValues = ECC_MAX + 1;
// Only channels from here through LastCustomChannel, inclusive, can be renamed, retyped or given a
// default response through DefaultChannelResponses.
constexpr int32 FirstCustomChannel = ECC_EngineTraceChannel1;
constexpr int32 LastCustomChannel = ECC_GameTraceChannel18;

// Channel masks of the object queries; they start as "everything is an object type, only the
// world's static geometry is static" so queries made before the profiles load still work.
int32 GAllObjectTypesMask = -1;
int32 GStaticObjectTypesMask = 1 << ECC_WorldStatic;

#define FW_CHANNEL_TEXT(Name) u"" #Name,
// Stringizes each entry of FW_COLLISION_CHANNELS; the u"" prefix makes each one a UTF-16 literal.
// LoadProfileConfig indexes this array by channel value.
const TCHAR* const GChannelValueNames[NumChannelValues] = {FW_COLLISION_CHANNELS(FW_CHANNEL_TEXT)};
#undef FW_CHANNEL_TEXT

// Appends the channel as the next trace type and clears its bit from the all-objects mask. The
// static mask is intersected with it, so it never keeps a bit the all-objects mask lacks. For
// example, channel 2 turns a mask of -1 into every bit except bit 2.
void MakeTraceType(int32 Channel, TArray<uint8>& TraceTypeMapping) {
    TraceTypeMapping.Add(uint8(Channel));
    GAllObjectTypesMask &= ~(1 << Channel);
    GStaticObjectTypesMask &= GAllObjectTypesMask;
}

} // namespace CollisionProfileDetail

using namespace CollisionProfileDetail;

// All three must match: the enabled state, the object type and every channel response.
bool FCollisionResponseTemplate::IsEqual(ECollisionEnabled InCollisionEnabled, ECollisionChannel InObjectType,
                                         const FCollisionResponseContainer& InResponses) const {
    return CollisionEnabled == InCollisionEnabled && ObjectType == InObjectType && ResponseToChannels == InResponses;
}

UCollisionProfile::UCollisionProfile(const FObjectInitializer& Initializer) : UDeveloperSettings(Initializer) {
    SettingsSection = FName(u"Collision");
}

// Loads the profiles lazily on the first call. The flag is set before LoadProfileConfig runs, so a
// nested Get during loading returns the default object without starting a second load. A null
// default object is returned as null.
UCollisionProfile* UCollisionProfile::Get() {
    UCollisionProfile* Defaults = StaticClass()->GetDefaultObject<UCollisionProfile>();
    if (Defaults != nullptr && !Defaults->bProfilesLoaded) {
        Defaults->bProfilesLoaded = true;
        Defaults->LoadProfileConfig();
    }
    return Defaults;
}

FName UCollisionProfile::CustomCollisionProfileName() { return FName(u"Custom"); }

// Returns the mask from the most recent load, or the initial value if nothing has been loaded yet.
int32 UCollisionProfile::GetAllObjectTypesMask() { return GAllObjectTypesMask; }

// The presets read the shared masks when the object is built, so a later reload does not change
// masks already stored here. DynamicTypes is every object-type bit without the static bits; with
// the initial masks, that is every bit except ECC_WorldStatic.
FTraceObjectParams::FTraceObjectParams(EObjectTypeMaskPreset Preset) {
    switch (Preset) {
    case EObjectTypeMaskPreset::AllTypes: ObjectTypesMask = uint32(GAllObjectTypesMask); break;
    case EObjectTypeMaskPreset::StaticTypes: ObjectTypesMask = uint32(GStaticObjectTypesMask); break;
    case EObjectTypeMaskPreset::DynamicTypes:
        ObjectTypesMask = uint32(GAllObjectTypesMask) & ~uint32(GStaticObjectTypesMask);
        break;
    }
}
int32 UCollisionProfile::GetStaticObjectTypesMask() { return GStaticObjectTypesMask; }

// Removes every profile named Custom, so GetProfileTemplate never finds one under that name.
void UCollisionProfile::LoadProfileConfig() {
    const FName Custom = CustomCollisionProfileName();
    Profiles.RemoveAll([&Custom](const FCollisionResponseTemplate& Profile) { return Profile.Name == Custom; });

    // All derived state is rebuilt from scratch, and the masks go back to their initial values, so
    // a repeated load does not add to the previous load's mappings.
    ChannelDisplayNames.Empty(NumChannelValues);
    ChannelDisplayNames.AddDefaulted(NumChannelValues);
    ObjectTypeMapping.Empty();
    TraceTypeMapping.Empty();
    GAllObjectTypesMask = -1;
    GStaticObjectTypesMask = 1 << ECC_WorldStatic;
    // Built-in channels are handled first. Visibility and Camera become trace types, and every
    // other channel below the custom range becomes an object type in channel order. Custom
    // channels get a display name here but join neither mapping until they are configured. A
    // channel's position in these mappings is the index that ConvertToCollisionChannel and
    // ConvertToObjectType use.
    for (int32 Channel = 0; Channel < NumChannelValues; ++Channel) {
        ChannelDisplayNames[Channel] = FName(GChannelValueNames[Channel] + 4);  // past "ECC_"
        if (Channel == ECC_Visibility || Channel == ECC_Camera)
            MakeTraceType(Channel, TraceTypeMapping);
        else if (Channel < FirstCustomChannel)
            ObjectTypeMapping.Add(uint8(Channel));
    }

    // Every channel starts at Block. Each configured custom channel then overrides its own default
    // response, even when it has no name.
    FCollisionResponseContainer& Defaults = FCollisionResponseContainer::GetMutableDefaultResponseContainer();
    Defaults.SetAllChannels(ECR_Block);
    for (const FCustomChannelSetup& Setup : DefaultChannelResponses) {
        const int32 Channel = Setup.Channel;
        if (Channel < FirstCustomChannel || Channel > LastCustomChannel) continue;
        // An unnamed custom channel keeps its built-in display name and joins no mapping, but its
        // default response below still applies.
        if (!Setup.Name.IsNone()) {
            ChannelDisplayNames[Channel] = Setup.Name;
            if (Setup.bTraceType) {
                MakeTraceType(Channel, TraceTypeMapping);
            } else {
                ObjectTypeMapping.Add(uint8(Channel));
                // The static bit is set only for object channels; MakeTraceType removes trace
                // channels from both masks.
                if (Setup.bStaticObject) GStaticObjectTypesMask |= 1 << Channel;
            }
        }
        Defaults.SetResponse(Channel, Setup.DefaultResponse);
    }

    // Channel redirects are built before FillProfileData, because
    // ReturnContainerIndexFromChannelName consults them while profiles are resolved.
    CollisionChannelRedirectsMap.Empty();
    for (const FRedirector& Redirect : CollisionChannelRedirects)
        if (!Redirect.OldName.IsNone() && !Redirect.NewName.IsNone()) CollisionChannelRedirectsMap.Add(Redirect.OldName, Redirect.NewName);

    FillProfileData(Profiles, EditProfiles);

    ProfileRedirectsMap.Empty();
    // A profile redirect is kept only when both names are set and the target profile survived
    // FillProfileData. This lets CheckRedirect rely on the target existing.
    for (const FRedirector& Redirect : ProfileRedirects) {
        if (Redirect.OldName.IsNone() || Redirect.NewName.IsNone()) continue;
        FCollisionResponseTemplate Target;
        if (GetProfileTemplate(Redirect.NewName, Target)) ProfileRedirectsMap.Add(Redirect.OldName, Redirect.NewName);
    }
}

// Names that resolve to -1, or to an index at or above NumCollisionChannels, are skipped. The
// lookup takes the name by reference and may replace it with its redirect target, which is why
// Responses is not const.
void UCollisionProfile::SetResponsesByName(FCollisionResponseContainer& Container, TArray<FResponseChannel>& Responses) const {
    for (FResponseChannel& Response : Responses) {
        const int32 Channel = ReturnContainerIndexFromChannelName(Response.Channel);
        if (Channel >= 0 && Channel < NumCollisionChannels) Container.SetResponse(Channel, ECollisionResponse(Response.Response));
    }
}

// Works in two passes: first it removes duplicate names, then it resolves each profile's object
// type and responses.
void UCollisionProfile::FillProfileData(TArray<FCollisionResponseTemplate>& InProfiles, const TArray<FCustomProfile>& InEditProfiles) {
    // The last definition of a name wins; the survivors keep their order.
    for (int32 Later = InProfiles.Num() - 1; Later > 0; --Later) {
        if (Later >= InProfiles.Num() || InProfiles[Later].Name.IsNone()) continue;
        // Example: [A, B, A]. Later=2 checks B (skipped), then removes A at 0, and Later becomes
        // 1, still pointing at the last A. The outer loop then stops, leaving [B, A].
        for (int32 Earlier = Later - 1; Earlier >= 0; --Earlier) {
            if (InProfiles[Earlier].Name != InProfiles[Later].Name) continue;
            InProfiles.RemoveAt(Earlier);
            // Removing an earlier entry shifts Later's profile down by one, so the decrement keeps
            // Later on the same profile.
            --Later;
        }
    }

    const FCollisionResponseContainer& Defaults = FCollisionResponseContainer::GetDefaultResponseContainer();
    for (int32 Index = 0; Index < InProfiles.Num();) {
        FCollisionResponseTemplate& Profile = InProfiles[Index];
        // A profile is removed if it names an unknown object type, one above
        // ECC_OverlapAll_Deprecated, or a channel not mapped as an object type. Index is not
        // advanced, so the profile that moves into this slot is checked next. A profile with no
        // ObjectTypeName keeps its current ObjectType.
        if (!Profile.ObjectTypeName.IsNone()) {
            const int32 Channel = ReturnContainerIndexFromChannelName(Profile.ObjectTypeName);
            if (Channel < 0 || Channel > ECC_OverlapAll_Deprecated || !ObjectTypeMapping.Contains(uint8(Channel))) {
                InProfiles.RemoveAt(Index);
                continue;
            }
            Profile.ObjectType = ECollisionChannel(Channel);
        }
        // Responses are rebuilt from the defaults each time. The profile's own CustomResponses
        // apply next, then the first EditProfiles entry with the same name, so edits take
        // precedence.
        Profile.ResponseToChannels = Defaults;
        SetResponsesByName(Profile.ResponseToChannels, Profile.CustomResponses);
        for (const FCustomProfile& Edit : InEditProfiles) {
            if (Edit.Name != Profile.Name) continue;
            // A copy is needed because SetResponsesByName may rewrite names, and InEditProfiles is
            // const.
            TArray<FResponseChannel> EditResponses = Edit.CustomResponses;
            SetResponsesByName(Profile.ResponseToChannels, EditResponses);
            break;
        }
        ++Index;
    }
}

// Tries a direct display-name match first. Otherwise it follows a channel redirect, writes the
// target name back into the caller's ChannelName and looks that up. Returns -1 when there is no
// redirect, or when the target is not a display name (INDEX_NONE).
int32 UCollisionProfile::ReturnContainerIndexFromChannelName(FName& ChannelName) const {
    const int32 Direct = ChannelDisplayNames.IndexOfByKey(ChannelName);
    if (Direct != INDEX_NONE) return Direct;
    const FName* Redirected = CollisionChannelRedirectsMap.Find(ChannelName);
    if (Redirected == nullptr) return -1;
    ChannelName = *Redirected;
    return ChannelDisplayNames.IndexOfByKey(ChannelName);
}

// Returns None for any index outside the display-name table.
FName UCollisionProfile::ReturnChannelNameFromContainerIndex(int32 ContainerIndex) const {
    return ContainerIndex >= 0 && ContainerIndex < ChannelDisplayNames.Num() ? ChannelDisplayNames[ContainerIndex] : FName();
}

// Index is a position within the trace or object mapping, not a channel value. Out-of-range
// positions give ECC_MAX.
ECollisionChannel UCollisionProfile::ConvertToCollisionChannel(bool bTraceType, int32 Index) const {
    const TArray<uint8>& Mapping = bTraceType ? TraceTypeMapping : ObjectTypeMapping;
    return Index >= 0 && Index < Mapping.Num() ? ECollisionChannel(Mapping[Index]) : ECC_MAX;
}

// The inverse of the object-type case above. Channels above ECC_OverlapAll_Deprecated, and
// channels not mapped as object types, give ObjectTypeQuery_MAX.
EObjectTypeQuery UCollisionProfile::ConvertToObjectType(ECollisionChannel CollisionChannel) const {
    if (CollisionChannel > ECC_OverlapAll_Deprecated) return ObjectTypeQuery_MAX;
    const int32 Index = ObjectTypeMapping.IndexOfByKey(uint8(CollisionChannel));
    return Index == INDEX_NONE ? ObjectTypeQuery_MAX : EObjectTypeQuery(Index);
}

// A linear search that copies the first profile with the name; a None name always fails.
bool UCollisionProfile::GetProfileTemplate(FName ProfileName, FCollisionResponseTemplate& ProfileData) const {
    if (ProfileName.IsNone()) return false;
    for (const FCollisionResponseTemplate& Profile : Profiles) {
        if (Profile.Name != ProfileName) continue;
        ProfileData = Profile;
        return true;
    }
    return false;
}

// Renames the body's profile to the redirect target. The lookup result is ignored because
// LoadProfileConfig only keeps redirects whose target existed.
bool UCollisionProfile::CheckRedirect(FName ProfileName, FBodyInstance& BodyInstance, FCollisionResponseTemplate& Template) const {
    if (ProfileName.IsNone() || ProfileName == CustomCollisionProfileName()) return false;
    const FName* NewName = ProfileRedirectsMap.Find(ProfileName);
    if (NewName == nullptr) return false;
    BodyInstance.CollisionProfileName = *NewName;
    GetProfileTemplate(*NewName, Template);
    return true;
}

// A redirect is tried first, then a direct lookup; if both fail the body is left unchanged. The
// responses go into both the response container and ResponseToChannels, and filter data is
// refreshed only when a physics body exists.
bool UCollisionProfile::ReadConfig(FName ProfileName, FBodyInstance& BodyInstance) const {
    FCollisionResponseTemplate Template;
    if (!CheckRedirect(ProfileName, BodyInstance, Template) && !GetProfileTemplate(ProfileName, Template)) return false;
    BodyInstance.CollisionEnabled = Template.CollisionEnabled;
    BodyInstance.ObjectType = Template.ObjectType;
    BodyInstance.CollisionResponses.SetResponseContainer(Template.ResponseToChannels);
    BodyInstance.ResponseToChannels = Template.ResponseToChannels;
    if (BodyInstance.HasPhysicsBody()) BodyInstance.UpdatePhysicsFilterData();
    return true;
}
