// A body's response to each collision channel: a full table of 32 responses, and the list of the
// entries that differ from the engine's default table (what designers set and packages store,
// by channel name, so that renumbered channels keep their responses). Game thread.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Registrations/EngineEnums.h"
#include "UObject/NameTypes.h"

enum ECollisionEnabled : uint8 { NoCollision = 0, QueryOnly = 1, QueryAndPhysics = 2 };
DECLARE_SCRIPT_ENUM(ECollisionEnabled)

// Stored per channel; a weaker response is a smaller value, which combining relies on.
enum ECollisionResponse : uint8 { ECR_Ignore = 0, ECR_Overlap = 1, ECR_Block = 2 };
DECLARE_SCRIPT_ENUM(ECollisionResponse)

constexpr int32 NumCollisionChannels = 32;

struct FCollisionResponseContainer {
    uint8 EnumArray[NumCollisionChannels];

    // A copy of the default container as it is now.
    FCollisionResponseContainer();
    explicit FCollisionResponseContainer(ECollisionResponse Response);

    ECollisionResponse GetResponse(int32 Channel) const { return ECollisionResponse(EnumArray[Channel]); }
    void SetResponse(int32 Channel, ECollisionResponse Response) { EnumArray[Channel] = Response; }
    void SetAllChannels(ECollisionResponse Response);
    bool operator==(const FCollisionResponseContainer& Other) const;
    bool operator!=(const FCollisionResponseContainer& Other) const { return !(*this == Other); }
    // Channel by channel the weaker of the two responses.
    static FCollisionResponseContainer CreateMinContainer(const FCollisionResponseContainer& A, const FCollisionResponseContainer& B);
    // The engine-wide default response per channel.
    static const FCollisionResponseContainer& GetDefaultResponseContainer();
    // Every channel blocks until the collision profiles load and rewrite it (once, game thread).
    static FCollisionResponseContainer& GetMutableDefaultResponseContainer();
};
DECLARE_SCRIPT_STRUCT(FCollisionResponseContainer)

// The display name of a channel from the collision profiles (None out of range), and the channel
// of a name, following one channel redirect (-1 for none).
FName GetCollisionChannelName(int32 Channel);
int32 FindCollisionChannelByName(FName Name);

struct FResponseChannel {
    FName Channel;
    uint8 Response = ECR_Block;
    bool operator==(const FResponseChannel& Other) const { return Channel == Other.Channel && Response == Other.Response; }
};
DECLARE_SCRIPT_STRUCT(FResponseChannel)

struct FCollisionResponse {
    FCollisionResponseContainer ResponseToChannels;
    // The entries where ResponseToChannels differs from the default table, by channel name.
    TArray<FResponseChannel> ResponseArray;

    void SetResponse(int32 Channel, ECollisionResponse Response);
    void SetAllChannels(ECollisionResponse Response);
    void SetResponseContainer(const FCollisionResponseContainer& Container);
    ECollisionResponse GetResponse(int32 Channel) const { return ResponseToChannels.GetResponse(Channel); }
    // The list from the table: every named channel that differs from the default, in channel order.
    void RebuildResponseArray();
    // The table from the list; entries naming no configured channel are dropped from the list.
    void RebuildResponseContainer();
    void SetArrayEntry(int32 Channel, ECollisionResponse Response);
    void RemoveArrayEntry(int32 Channel);
};
DECLARE_SCRIPT_STRUCT(FCollisionResponse)
