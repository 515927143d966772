// Hit results and their network form: seven flag bits, then the fields a reader cannot supply
// itself, vectors packed in as few bits as their size needs.
#include "Collision/HitResult.h"

#include "Actors/Actor.h"
#include "Serialization/Archive.h"
#include "UObject/Object.h"

#include <cmath>

namespace {

// Bit counts 1 to 20 are sent as header values 0 to 19, which fit in a range of 20.
constexpr uint32 PositionHeaderBound = 20;  // bit counts 1..20, written as Bits - 1
constexpr uint32 NormalBound = 65536;

// Bit length of a non-negative value (0 for 0).
uint32 BitLength(uint32 Value) {
    uint32 Bits = 0;
    while (Value) {
        ++Bits;
        Value >>= 1;
    }
    return Bits;
}

// Halves round toward positive infinity: 2.5 gives 3, and -2.5 gives -2.
int32 RoundHalfUp(float Value) { return int32(std::floor(Value + 0.5f)); }

// Example: (3, -5, 0.4) rounds to (3, -5, 0). The largest magnitude is 5, so Bits is 3, the header
// is 2, Bias is 8 and Max is 16, and the words are 11, 3 and 8. Clamping can happen only when Bits
// is capped at 20, which means a magnitude of at least 1048576. Non-finite input is sent as zeros.
// In both cases the result is false.
bool WritePackedVector(FArchive& Ar, const FVector& Value) {
    const bool bFinite = std::isfinite(Value.X) && std::isfinite(Value.Y) && std::isfinite(Value.Z);
    const int32 Rounded[3] = {bFinite ? RoundHalfUp(Value.X) : 0, bFinite ? RoundHalfUp(Value.Y) : 0, bFinite ? RoundHalfUp(Value.Z) : 0};
    uint32 Largest = 0;
    for (int32 Component : Rounded) Largest = FMath::Max(Largest, uint32(Component < 0 ? -int64(Component) : Component));
    const uint32 Bits = FMath::Clamp<uint32>(BitLength(Largest), 1, PositionHeaderBound);
    uint32 Header = Bits - 1;
    Ar.SerializeInt(Header, PositionHeaderBound);
    const int64 Bias = int64(1) << Bits, Max = int64(1) << (Bits + 1);
    bool bFitted = bFinite;
    for (int32 Component : Rounded) {
        int64 Biased = int64(Component) + Bias;
        if (Biased < 0 || Biased >= Max) {
            Biased = Biased > 0 ? Max - 1 : 0;
            bFitted = false;
        }
        uint32 Word = uint32(Biased);
        Ar.SerializeInt(Word, uint32(Max));
    }
    return bFitted;
}

// Mirrors the writer: header 2 gives Bias 8, so the words 11, 3 and 8 decode to (3, -5, 0).
// Results are always whole numbers.
void ReadPackedVector(FArchive& Ar, FVector& Value) {
    uint32 Header = 0;
    Ar.SerializeInt(Header, PositionHeaderBound);
    const int64 Bias = int64(1) << (Header + 1), Max = int64(1) << (Header + 2);
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        uint32 Word = 0;
        Ar.SerializeInt(Word, uint32(Max));
        Value[Axis] = float(int64(Word) - Bias);
    }
}

bool WritePackedNormal(FArchive& Ar, const FVector& Value) {
    bool bFitted = true;
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        int64 Word = int64(std::floor(double(Value[Axis] * 32767.0f) + 0.5)) + 32768;
        if (Word > 65535 || Word < 0) {
            Word = Word > 65535 ? 65535 : 0;
            bFitted = false;
        }
        uint32 Out = uint32(Word);
        Ar.SerializeInt(Out, NormalBound);
    }
    return bFitted;
}

// Example: 49152 decodes to 16384/32767, which is about 0.50002.
void ReadPackedNormal(FArchive& Ar, FVector& Value) {
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        uint32 Word = 0;
        Ar.SerializeInt(Word, NormalBound);
        Value[Axis] = float(int32(Word) - 32768) / 32767.0f;
    }
}

// These seven values fill exactly the 7 bits sent first; their bit positions are part of the wire
// format.
enum EHitNetFlag : uint8 {
    BlockingHit = 1 << 0,
    StartPenetrating = 1 << 1,
    ImpactPointEqualsLocation = 1 << 2,
    ImpactNormalEqualsNormal = 1 << 3,
    InvalidItem = 1 << 4,
    InvalidFaceIndex = 1 << 5,
    NoPenetrationDepth = 1 << 6,
};

} // namespace

bool FVector_NetQuantize::NetSerialize(FArchive& Ar, UPackageMap*, bool& bOutSuccess) {
    if (Ar.IsLoading()) {
        ReadPackedVector(Ar, *this);
        bOutSuccess = true;
    } else {
        bOutSuccess = WritePackedVector(Ar, *this);
    }
    return true;
}

bool FVector_NetQuantizeNormal::NetSerialize(FArchive& Ar, UPackageMap*, bool& bOutSuccess) {
    if (Ar.IsLoading()) {
        ReadPackedNormal(Ar, *this);
        bOutSuccess = true;
    } else {
        bOutSuccess = WritePackedNormal(Ar, *this);
    }
    return true;
}

// Unlike Init, which sets Time to 1, this constructor sets Time, Item and FaceIndex to 0.
FHitResult::FHitResult(AActor* InActor, UObject* InComponent, const FVector& HitLocation, const FVector& HitNormal) {
    Init();
    Time = 0;
    Item = 0;
    FaceIndex = 0;
    Location = ImpactPoint = HitLocation;
    Normal = ImpactNormal = HitNormal;
    Actor = InActor;
    Component = InComponent;
}

void FHitResult::Init() {
    bBlockingHit = false;
    bStartPenetrating = false;
    Time = 1.0f;
    Location = ImpactPoint = TraceStart = TraceEnd = FVector(0, 0, 0);
    Normal = ImpactNormal = FVector(0, 0, 0);
    PenetrationDepth = 0;
    Item = 0;
    PhysMaterial.Reset();
    Actor.Reset();
    Component.Reset();
    BoneName = FName();
    FaceIndex = 0;
}

// One routine both writes and reads, so the field order below must match on both sides. Flags are
// computed only when saving; both sides then use them to decide which fields are present. On load,
// omitted fields are rebuilt: ImpactPoint from Location, ImpactNormal from Normal, depth 0, and
// Item and FaceIndex -1. bOutSuccess is false only when a vector was clamped while saving.
bool FHitResult::NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess) {
    const bool bLoading = Ar.IsLoading();
    uint8 Flags = 0;
    if (!bLoading) {
        // The equality tests are exact, so a difference of any size sends both vectors.
        Flags = (bBlockingHit ? BlockingHit : 0) | (bStartPenetrating ? StartPenetrating : 0) |
                (FVector(ImpactPoint) == FVector(Location) ? ImpactPointEqualsLocation : 0) |
                (FVector(ImpactNormal) == FVector(Normal) ? ImpactNormalEqualsNormal : 0) | (Item == -1 ? InvalidItem : 0) |
                (FaceIndex == -1 ? InvalidFaceIndex : 0) | (PenetrationDepth == 0.0f ? NoPenetrationDepth : 0);
    }
    // Only the low 7 bits of Flags travel.
    Ar.SerializeBits(&Flags, 7);
    bBlockingHit = (Flags & BlockingHit) != 0;
    bStartPenetrating = (Flags & StartPenetrating) != 0;

    bool bAllFitted = true;
    // A generic lambda, because the members are different quantized vector types.
    auto Packed = [&](auto& Vector) {
        bool bFitted = true;
        Vector.NetSerialize(Ar, Map, bFitted);
        bAllFitted &= bFitted;
    };
    Ar << Time;
    Packed(Location);
    Packed(Normal);
    if (!(Flags & ImpactPointEqualsLocation)) Packed(ImpactPoint);
    else if (bLoading) ImpactPoint = Location;
    if (!(Flags & ImpactNormalEqualsNormal)) Packed(ImpactNormal);
    else if (bLoading) ImpactNormal = Normal;
    Packed(TraceStart);
    Packed(TraceEnd);
    if (!(Flags & NoPenetrationDepth)) Ar << PenetrationDepth;
    else if (bLoading) PenetrationDepth = 0;
    // An Item of -1 costs one flag bit instead of a full integer; the same applies to FaceIndex
    // below.
    if (!(Flags & InvalidItem)) Ar << Item;
    else if (bLoading) Item = -1;
    PhysMaterial.SerializeReference(Ar);
    Actor.SerializeReference(Ar);
    Component.SerializeReference(Ar);
    Ar << BoneName;
    if (!(Flags & InvalidFaceIndex)) Ar << FaceIndex;
    else if (bLoading) FaceIndex = -1;
    bOutSuccess = bAllFitted;
    return true;
}
