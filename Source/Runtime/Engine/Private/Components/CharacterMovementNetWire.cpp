// The movement calls on the wire: the packed vectors of their parameters, the parameter records
// as reflected structs sent in the replication layout's remote-call format, and the in-process
// link that delivers them between a client and a server copy of one character.
#include "Components/CharacterMovementNet.h"

#include "Net/RepLayout.h"
#include "Serialization/Archive.h"
#include "UObject/BoolProperty.h"
#include "UObject/CoreNet.h"
#include "UObject/CoreUObjectReflection.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeStructOps.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

#include <cmath>

// ---- Packed vectors ----

namespace {

// A scaled vector as a bit count (1..30, written as count - 1) and three biased words of that
// many bits plus sign. Rounding is single precision, halves up, like every other wire form here.
constexpr uint32 ScaledHeaderBound = 30;

// Rounds each axis to a whole number of 1/Scale units, picks one bit width that fits all three,
// then writes the width and the three words. The return value is false when any axis had to be
// clamped or zeroed, but the vector is still written.
bool WriteScaledVector(FArchive& Ar, const FVector& Value, float Scale) {
    // Axes whose rounded magnitude reaches 2^29 do not fit the widest word the header allows.
    constexpr float Limit = float(1 << 29);
    int32 Words[3];
    bool bFitted = true;
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        // Example at Scale 10 for (1.23, -4.56, 0): floor(12.8) = 12, floor(-45.1) = -46,
        // floor(0.5) = 0.
        const float Scaled = std::floor(Value[Axis] * Scale + 0.5f);
        const bool bInRange = std::isfinite(Scaled) && std::fabs(Scaled) < Limit;
        bFitted = bFitted && bInRange;
        // An out-of-range finite axis is clamped to ±(2^29 - 1), keeping its sign; NaN or infinity
        // is sent as 0.
        Words[Axis] = bInRange ? int32(Scaled) : (std::isfinite(Scaled) ? (Scaled > 0 ? int32(Limit) - 1 : 1 - int32(Limit)) : 0);
    }
    // Bits ends as the smallest width, at least 1, with |Word| < 2^Bits for every axis. For 12,
    // -46 and 0 that is 6, since 2^6 = 64 > 46. The clamp keeps Bits at 29 or less.
    uint32 Bits = 1;
    for (int32 Word : Words) {
        while ((int64(1) << Bits) <= std::llabs(int64(Word))) ++Bits;
    }
    uint32 Header = Bits - 1;
    // Only Bits - 1 is sent, so the header holds 0..28 here, under the bound of 30.
    Ar.SerializeInt(Header, ScaledHeaderBound);
    for (int32 Word : Words) {
        // Adding 2^Bits makes every word non-negative and below 2^(Bits+1). With Bits = 6, the
        // words 12, -46 and 0 go out as 76, 18 and 64, each against a bound of 128.
        uint32 Biased = uint32(int64(Word) + (int64(1) << Bits));
        Ar.SerializeInt(Biased, uint32(int64(1) << (Bits + 1)));
    }
    return bFitted;
}

// Mirrors WriteScaledVector: it reads the width, removes the bias from each word, and divides by
// Scale. So 76 with Bits = 6 at Scale 10 gives 1.2. Precision beyond 1/Scale is lost.
void ReadScaledVector(FArchive& Ar, FVector& Value, float Scale) {
    uint32 Header = 0;
    Ar.SerializeInt(Header, ScaledHeaderBound);
    const uint32 Bits = Header + 1;
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        uint32 Biased = 0;
        Ar.SerializeInt(Biased, uint32(int64(1) << (Bits + 1)));
        // A header read as 29 gives Bits = 30. The shifts are done in int64, so 2^31 does not
        // overflow.
        Value[Axis] = float(int64(Biased) - (int64(1) << Bits)) / Scale;
    }
}

// Always returns true. bOutSuccess reports the fit only when saving; a load always reports
// success.
bool NetSerializeScaled(FArchive& Ar, FVector& Value, float Scale, bool& bOutSuccess) {
    if (Ar.IsLoading()) {
        ReadScaledVector(Ar, Value, Scale);
        bOutSuccess = true;
    } else {
        bOutSuccess = WriteScaledVector(Ar, Value, Scale);
    }
    return true;
}

} // namespace

// Tenths of a unit per axis; NetQuantize100 below keeps hundredths.
bool FVector_NetQuantize10::NetSerialize(FArchive& Ar, UPackageMap*, bool& bOutSuccess) {
    return NetSerializeScaled(Ar, *this, 10.0f, bOutSuccess);
}

bool FVector_NetQuantize100::NetSerialize(FArchive& Ar, UPackageMap*, bool& bOutSuccess) {
    return NetSerializeScaled(Ar, *this, 100.0f, bOutSuccess);
}

// ---- Reflected records ----

namespace CharacterMoveWireTraits {
// Marks the packed vectors as zero-constructible plain data with their own net serializer. The
// layout then hands them whole to NetSerialize and does not walk any members.
struct FPackedVector : TStructOpsTypeTraitsBase {
    enum { WithZeroConstructor = true, WithIsPlainOldData = true, WithNetSerializer = true };
};
} // namespace CharacterMoveWireTraits

template <> struct TStructOpsTypeTraits<FVector_NetQuantize10> : CharacterMoveWireTraits::FPackedVector {};
template <> struct TStructOpsTypeTraits<FVector_NetQuantize100> : CharacterMoveWireTraits::FPackedVector {};

DECLARE_SCRIPT_STRUCT(FVector_NetQuantize10)
DECLARE_SCRIPT_STRUCT(FVector_NetQuantize100)
DECLARE_SCRIPT_STRUCT(FServerMoveParams)
DECLARE_SCRIPT_STRUCT(FServerMoveDualParams)
DECLARE_SCRIPT_STRUCT(FServerMoveOldParams)
DECLARE_SCRIPT_STRUCT(FClientAdjustParams)

// The core vector struct, as the parent the packed vectors' rows name.
struct FCoreVectorParent {};
// Gives the template parameter FCoreVectorParent a reflected struct, so the two packed vectors can
// be registered as children of the core vector.
template <>
struct TNativeStructOf<FCoreVectorParent> {
    static UScriptStruct* Get() { return BuildReflectedCoreStruct(u"Vector"); }
};

// Sent whole by their own serialiser: no members are described.
IMPLEMENT_SCRIPT_STRUCT_DERIVED(FVector_NetQuantize10, u"/Script/Engine", SF_NoFlags, FCoreVectorParent) {}
IMPLEMENT_SCRIPT_STRUCT_DERIVED(FVector_NetQuantize100, u"/Script/Engine", SF_NoFlags, FCoreVectorParent) {}

// Object references stay undescribed: the link resolves them, as a package map would.
IMPLEMENT_SCRIPT_STRUCT(FServerMoveParams, u"/Script/Engine", SF_NoFlags) {
    // Only members named here are carried. ClientMovementBase is not among them, so ServerMove
    // sets it again on the receiving side.
    Builder.Property(u"TimeStamp", &FServerMoveParams::TimeStamp);
    Builder.Property(u"InAccel", &FServerMoveParams::InAccel);
    Builder.Property(u"ClientLoc", &FServerMoveParams::ClientLoc);
    Builder.Property(u"CompressedMoveFlags", &FServerMoveParams::CompressedMoveFlags);
    Builder.Property(u"ClientRoll", &FServerMoveParams::ClientRoll);
    Builder.Property(u"View", &FServerMoveParams::View);
    Builder.Property(u"ClientBaseBoneName", &FServerMoveParams::ClientBaseBoneName);
    Builder.Property(u"ClientMovementMode", &FServerMoveParams::ClientMovementMode);
}

IMPLEMENT_SCRIPT_STRUCT(FServerMoveDualParams, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"TimeStamp0", &FServerMoveDualParams::TimeStamp0);
    Builder.Property(u"InAccel0", &FServerMoveDualParams::InAccel0);
    Builder.Property(u"PendingFlags", &FServerMoveDualParams::PendingFlags);
    Builder.Property(u"View0", &FServerMoveDualParams::View0);
    // After the trip, NewMove's ClientMovementBase is restored by ServerMoveDual.
    Builder.Property(u"NewMove", &FServerMoveDualParams::NewMove);
}

IMPLEMENT_SCRIPT_STRUCT(FServerMoveOldParams, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"OldTimeStamp", &FServerMoveOldParams::OldTimeStamp);
    Builder.Property(u"OldAccel", &FServerMoveOldParams::OldAccel);
    Builder.Property(u"OldMoveFlags", &FServerMoveOldParams::OldMoveFlags);
}

IMPLEMENT_SCRIPT_STRUCT(FClientAdjustParams, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"TimeStamp", &FClientAdjustParams::TimeStamp);
    Builder.Property(u"NewLoc", &FClientAdjustParams::NewLoc);
    Builder.Property(u"NewVel", &FClientAdjustParams::NewVel);
    Builder.Property(u"bHasVelocity", &FClientAdjustParams::bHasVelocity);
    Builder.Property(u"NewBaseBoneName", &FClientAdjustParams::NewBaseBoneName);
    Builder.Property(u"bHasBase", &FClientAdjustParams::bHasBase);
    Builder.Property(u"bBaseRelativePosition", &FClientAdjustParams::bBaseRelativePosition);
    Builder.Property(u"ServerMovementMode", &FClientAdjustParams::ServerMovementMode);
}

// Runs one record through the same bit-level send and receive as a remote call. Rounding, packing
// and any members the layout drops show up in OutReceived exactly as a real receiver would see
// them.
template <typename TParams>
bool CharacterMoveWire::ThroughWire(UPackageMap* Map, const TParams& Sent, TParams& OutReceived) {
    // One layout per record, built on first use and kept for the process.
    static const FRepLayout* const Layout = [] {
        // Each of the four instantiations builds its own layout once, from the reflected struct,
        // and never frees it.
        FRepLayout* Made = new FRepLayout();
        Made->InitFromStruct(TNativeStructOf<TParams>::Get());
        return Made;
    }();
    // The send works from a local copy, so the caller's record is not handed to the layout.
    TParams Copy = Sent;
    FPackageMapBitWriter Writer(Map, 0, true);
    Layout->SendPropertiesForRPC(Writer, &Copy);
    // A failed write returns before OutReceived is touched.
    if (Writer.IsError()) return false;
    // Reset first, so members the layout does not describe come out default-constructed rather
    // than stale.
    OutReceived = TParams();
    FPackageMapBitReader Reader(Map, Writer.GetData(), Writer.GetNumBits());
    Layout->ReceivePropertiesForRPC(Reader, &OutReceived);
    return !Reader.IsError();
}

// Only these four record types are compiled. A call with any other type has no definition to link
// against.
template bool CharacterMoveWire::ThroughWire<FServerMoveParams>(UPackageMap*, const FServerMoveParams&, FServerMoveParams&);
template bool CharacterMoveWire::ThroughWire<FServerMoveDualParams>(UPackageMap*, const FServerMoveDualParams&, FServerMoveDualParams&);
template bool CharacterMoveWire::ThroughWire<FServerMoveOldParams>(UPackageMap*, const FServerMoveOldParams&, FServerMoveOldParams&);
template bool CharacterMoveWire::ThroughWire<FClientAdjustParams>(UPackageMap*, const FClientAdjustParams&, FClientAdjustParams&);

// ---- In-process link ----

FInProcessCharacterMoveLink::FInProcessCharacterMoveLink(UCharacterMovementComponent* InClient, UCharacterMovementComponent* InServer)
    : Client(InClient), Server(InServer), PackageMap(NewObject<UPackageMap>()) {
    // Rooted for the link's lifetime so the collector keeps the map; the destructor removes it
    // from the root.
    PackageMap->AddToRoot();
    // From here both components route their movement calls through this link.
    Client->MoveLink = this;
    Server->MoveLink = this;
}

FInProcessCharacterMoveLink::~FInProcessCharacterMoveLink() {
    Unlink();
    PackageMap->RemoveFromRoot();
}

void FInProcessCharacterMoveLink::Unlink() {
    // A component is cleared only while it still points at this link, so a newer link on the same
    // component is left in place.
    if (Client && Client->MoveLink == this) Client->MoveLink = nullptr;
    if (Server && Server->MoveLink == this) Server->MoveLink = nullptr;
    // With both pointers null, every call below returns without delivering.
    Client = Server = nullptr;
}

void FInProcessCharacterMoveLink::MapComponent(UPrimitiveComponent* ClientSide, UPrimitiveComponent* ServerSide) {
    // Pairs are only appended. A repeated client or server component adds a second pair that the
    // lookups never reach, because they return the first match.
    Components.Add(TPair<UPrimitiveComponent*, UPrimitiveComponent*>(ClientSide, ServerSide));
}

// Linear search by client component; an unmapped component, or null when no null key is mapped,
// yields nullptr.
UPrimitiveComponent* FInProcessCharacterMoveLink::ToServer(UPrimitiveComponent* Component) const {
    for (const auto& Pair : Components) {
        if (Pair.Key == Component) return Pair.Value;
    }
    return nullptr;
}

UPrimitiveComponent* FInProcessCharacterMoveLink::ToClient(UPrimitiveComponent* Component) const {
    for (const auto& Pair : Components) {
        if (Pair.Value == Component) return Pair.Key;
    }
    return nullptr;
}

void FInProcessCharacterMoveLink::ServerMove(const FServerMoveParams& Params) {
    FServerMoveParams Received;
    // A missing server or a wire error drops the move without notice.
    if (Server == nullptr || !CharacterMoveWire::ThroughWire(PackageMap, Params, Received)) return;
    // The base is translated from the sender's original pointer, since the received copy never
    // carries it.
    Received.ClientMovementBase = ToServer(Params.ClientMovementBase);
    Server->ServerMove_Implementation(Received);
}

void FInProcessCharacterMoveLink::ServerMoveDual(const FServerMoveDualParams& Params) {
    FServerMoveDualParams Received;
    if (Server == nullptr || !CharacterMoveWire::ThroughWire(PackageMap, Params, Received)) return;
    Received.NewMove.ClientMovementBase = ToServer(Params.NewMove.ClientMovementBase);
    Server->ServerMoveDual_Implementation(Received);
}

void FInProcessCharacterMoveLink::ServerMoveOld(const FServerMoveOldParams& Params) {
    FServerMoveOldParams Received;
    if (Server == nullptr || !CharacterMoveWire::ThroughWire(PackageMap, Params, Received)) return;
    Server->ServerMoveOld_Implementation(Received);
}

// The time stamp goes straight to the client, without the wire round trip, so it arrives at full
// float precision.
void FInProcessCharacterMoveLink::ClientAckGoodMove(float TimeStamp) {
    if (Client) Client->ClientAckGoodMove_Implementation(TimeStamp);
}

void FInProcessCharacterMoveLink::ClientAdjustPosition(const FClientAdjustParams& Params) {
    FClientAdjustParams Received;
    if (Client == nullptr || !CharacterMoveWire::ThroughWire(PackageMap, Params, Received)) return;
    // The client-side base comes from the server's pointer through the reverse lookup; it is
    // nullptr if unmapped.
    Received.NewBase = ToClient(Params.NewBase);
    // The short form carries no velocity at all.
    if (!Received.bHasVelocity) Received.NewVel = FVector::ZeroVector;
    Client->ClientAdjustPosition_Implementation(Received);
}
