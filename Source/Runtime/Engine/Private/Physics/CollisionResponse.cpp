/*
 * Collision responses are kept twice: a fixed container with one entry per channel, and a sparse
 * array of named overrides measured against the default container, which reflection exposes by
 * name. SetResponse edits both in step. SetAllChannels and SetResponseContainer rewrite the
 * container and rebuild the array from it. RebuildResponseContainer goes the other way, turning
 * the named array back into the container and dropping names that no longer map to a channel.
 * Channel names come from the collision profile, so with no profile every name is None.
 */
#include "Physics/CollisionResponse.h"

#include "Collision/CollisionProfile.h"

#include "UObject/ArrayProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/StructProperty.h"

IMPLEMENT_SCRIPT_STRUCT(FCollisionResponseContainer, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"EnumArray", &FCollisionResponseContainer::EnumArray);
}
IMPLEMENT_SCRIPT_STRUCT(FResponseChannel, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"Channel", &FResponseChannel::Channel);
    Builder.Property(u"Response", &FResponseChannel::Response);
}
IMPLEMENT_SCRIPT_STRUCT(FCollisionResponse, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"ResponseToChannels", &FCollisionResponse::ResponseToChannels);
    Builder.Property(u"ResponseArray", &FCollisionResponse::ResponseArray);
}

// Copies the shared default container, which is itself built with the all-Block constructor, so
// this does not recurse.
FCollisionResponseContainer::FCollisionResponseContainer() { *this = GetDefaultResponseContainer(); }

FCollisionResponseContainer::FCollisionResponseContainer(ECollisionResponse Response) { SetAllChannels(Response); }

void FCollisionResponseContainer::SetAllChannels(ECollisionResponse Response) {
    for (uint8& Entry : EnumArray) Entry = Response;
}

// Only the first NumCollisionChannels entries are compared.
bool FCollisionResponseContainer::operator==(const FCollisionResponseContainer& Other) const {
    for (int32 Channel = 0; Channel < NumCollisionChannels; ++Channel)
        if (EnumArray[Channel] != Other.EnumArray[Channel]) return false;
    return true;
}

// Takes the lower stored response on each channel; Result starts as the default, but every channel
// is overwritten.
FCollisionResponseContainer FCollisionResponseContainer::CreateMinContainer(const FCollisionResponseContainer& A,
                                                                            const FCollisionResponseContainer& B) {
    FCollisionResponseContainer Result;
    for (int32 Channel = 0; Channel < NumCollisionChannels; ++Channel)
        Result.EnumArray[Channel] = A.EnumArray[Channel] < B.EnumArray[Channel] ? A.EnumArray[Channel] : B.EnumArray[Channel];
    return Result;
}

const FCollisionResponseContainer& FCollisionResponseContainer::GetDefaultResponseContainer() {
    return GetMutableDefaultResponseContainer();
}

// One all-Block container shared by the whole process. Changing it through this reference changes
// what later default-constructed containers and response arrays are measured against.
FCollisionResponseContainer& FCollisionResponseContainer::GetMutableDefaultResponseContainer() {
    static FCollisionResponseContainer Default(ECR_Block);
    return Default;
}

FName GetCollisionChannelName(int32 Channel) {
    const UCollisionProfile* Profile = UCollisionProfile::Get();
    return Profile != nullptr ? Profile->ReturnChannelNameFromContainerIndex(Channel) : FName();
}

int32 FindCollisionChannelByName(FName Name) {
    if (Name.IsNone()) return -1;
    const UCollisionProfile* Profile = UCollisionProfile::Get();
    const int32 Channel = Profile != nullptr ? Profile->ReturnContainerIndexFromChannelName(Name) : -1;
    // Indices at or past NumCollisionChannels are treated as not found.
    return Channel < NumCollisionChannels ? Channel : -1;
}

void FCollisionResponse::SetResponse(int32 Channel, ECollisionResponse Response) {
    // A response equal to the default needs no override, so its array entry is removed; otherwise
    // the entry is added or updated.
    if (FCollisionResponseContainer::GetDefaultResponseContainer().GetResponse(Channel) == Response)
        RemoveArrayEntry(Channel);
    else
        SetArrayEntry(Channel, Response);
    ResponseToChannels.SetResponse(Channel, Response);
}

void FCollisionResponse::SetAllChannels(ECollisionResponse Response) {
    ResponseToChannels.SetAllChannels(Response);
    RebuildResponseArray();
}

void FCollisionResponse::SetResponseContainer(const FCollisionResponseContainer& Container) {
    ResponseToChannels = Container;
    RebuildResponseArray();
}

void FCollisionResponse::RebuildResponseArray() {
    const FCollisionResponseContainer& Default = FCollisionResponseContainer::GetDefaultResponseContainer();
    ResponseArray.Empty();
    for (int32 Channel = 0; Channel < NumCollisionChannels; ++Channel) {
        // Channels equal to the default and channels with no name get no entry; e.g. all Block
        // with Ignore on one named channel gives a single entry.
        if (ResponseToChannels.EnumArray[Channel] == Default.EnumArray[Channel]) continue;
        const FName Name = GetCollisionChannelName(Channel);
        if (!Name.IsNone()) ResponseArray.Add(FResponseChannel{Name, ResponseToChannels.EnumArray[Channel]});
    }
}

void FCollisionResponse::RebuildResponseContainer() {
    ResponseToChannels = FCollisionResponseContainer::GetDefaultResponseContainer();
    // Index advances only when an entry is kept, since RemoveAt shifts the next entry into place.
    // If two entries name one channel, the later one wins.
    for (int32 Index = 0; Index < ResponseArray.Num();) {
        const int32 Channel = FindCollisionChannelByName(ResponseArray[Index].Channel);
        if (Channel < 0) {
            ResponseArray.RemoveAt(Index);
            continue;
        }
        ResponseToChannels.EnumArray[Channel] = ResponseArray[Index].Response;
        ++Index;
    }
}

// Matches by name, so an existing entry is updated rather than duplicated.
void FCollisionResponse::SetArrayEntry(int32 Channel, ECollisionResponse Response) {
    const FName Name = GetCollisionChannelName(Channel);
    for (FResponseChannel& Entry : ResponseArray) {
        if (Entry.Channel == Name) {
            Entry.Response = Response;
            return;
        }
    }
    ResponseArray.Add(FResponseChannel{Name, uint8(Response)});
}

// Only the first entry with that name is removed.
void FCollisionResponse::RemoveArrayEntry(int32 Channel) {
    const FName Name = GetCollisionChannelName(Channel);
    for (int32 Index = 0; Index < ResponseArray.Num(); ++Index) {
        if (ResponseArray[Index].Channel == Name) {
            ResponseArray.RemoveAt(Index);
            return;
        }
    }
}
