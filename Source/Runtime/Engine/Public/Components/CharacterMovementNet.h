// Networked character movement: the predicting client's saved moves and their pool, the server's
// record of the client it checks, the parameters of the movement calls between them, and the seam
// those calls cross (ICharacterMoveLink). A client moves at once, saves each move until the server
// acknowledges or corrects it, and replays the unacknowledged ones after a correction. Game thread
// only. The component owns both prediction records; saved moves are shared references recycled
// through the client's pool.
#pragma once

#include "Components/CharacterMovementComponent.h"
#include "Containers/Map.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Templates/SharedPointer.h"

class APlayerController;

// ---- Saved moves ----

// Bits of the one-byte move flags the server receives.
enum ECompressedMoveFlags : uint8 {
    FLAG_JumpPressed = 0x01,
    FLAG_WantsToCrouch = 0x02,
};

// One recorded client move: inputs, and the state before and after it. Games derive from it to
// record more state; the virtual operations are the hooks.
class FCharacterSavedMove {
public:
    enum EPostUpdateMode { PostUpdate_Record = 0, PostUpdate_Replay = 1 };

    FCharacterSavedMove() { ClearMove(); }
    virtual ~FCharacterSavedMove() = default;

    virtual void ClearMove();
    virtual void RecordMove(ACharacter* Character, float InDeltaTime, const FVector& NewAccel,
                            const class FCharacterClientPredictionData& ClientData);
    virtual void RecordStartState(ACharacter* Character);
    // Whether this move changed something the server must not miss, against the last acknowledged.
    virtual bool DiffersFromAcknowledged(const FSavedMovePtr& LastAckedMove) const;
    virtual FVector GetMoveStartLocation() const;
    virtual void RecordEndState(ACharacter* Character, EPostUpdateMode PostUpdateMode);
    // Whether this (pending) move may absorb NewMove; MaxDelta limits a moving merge's length.
    virtual bool CanMergeWith(const FSavedMovePtr& NewMove, ACharacter* Character, float MaxDelta) const;
    virtual void PrepareReplay(ACharacter* Character);
    virtual uint8 GetMoveFlags() const;

    uint32 bPressedJump : 1;
    uint32 bWantsToCrouch : 1;
    uint32 bForceMaxAccel : 1;
    uint32 bNoMerge : 1;
    uint32 bStampBeforeReset : 1;  // recorded before the client restarted its stamps from 0
    float TimeStamp;               // client stamp at the end of the move
    float DeltaTime;               // seconds
    float CustomTimeDilation;
    float JumpKeyHoldTime;
    uint8 MovementMode;  // packed, at the end of the move
    FVector BeginLocation;
    FVector BeginBaseOffset;  // relative to a movable base only
    FVector BeginVelocity;
    FFindFloorResult BeginFloor;
    FRotator BeginRotation;
    FRotator BeginViewRotation;  // each angle in [0, 360)
    FQuat BeginBaseQuat;
    float BeginCapsuleRadius;
    float BeginCapsuleHalfHeight;
    FWeakObjectPtr BeginBase;
    FName BeginBaseBone;
    FVector EndLocation;
    FRotator EndRotation;
    FVector EndBaseOffset;
    FRotator EndViewRotation;
    FWeakObjectPtr EndMovementBase;
    FName EndBaseBone;
    FVector Acceleration;  // rounded to 0.1 per component, as the server receives it
    FVector InputDirection;
    float InputMagnitude;
    float ImportantTurnCosine = 0.9f;
    float ImportantMagnitudeChange = 1.0f;
    float MergeTurnCosine = 0.996f;
};

// ---- Client and server prediction records ----

class FCharacterClientPredictionData {
public:
    FCharacterClientPredictionData() = default;
    virtual ~FCharacterClientPredictionData() = default;
    virtual FSavedMovePtr AllocateSavedMove() { return FSavedMovePtr(new FCharacterSavedMove()); }
    virtual void FreeSavedMove(const FSavedMovePtr& Move);
    // A cleared move from the pool; drops every unacknowledged move first when there are too many.
    virtual FSavedMovePtr CreateSavedMove();

    // Advances ClientTimeStamp and returns the delta the move will run (see the server's checks).
    float UpdateClientTimeStamp(float DeltaTime, ACharacter& Character, const UCharacterMovementComponent& Movement);
    // Index in UnackedMoves of the move with exactly TimeStamp; -1 when none or outdated.
    int32 FindSavedMoveIndex(float TimeStamp) const;
    // The move at Index becomes the newest acknowledged; it and all before it leave UnackedMoves.
    void AcknowledgeMove(int32 Index);

    float LastSendTime = 0.0f;
    float ClientTimeStamp = 0.0f;
    TArray<FSavedMovePtr> UnackedMoves;  // oldest first
    TArray<FSavedMovePtr> SpareMoves;
    FSavedMovePtr HeldMove;  // held back for combining or later sending; at most one
    FSavedMovePtr NewestAckedMove;
    int32 MaxSpareMoves = 32;
    int32 MaxUnackedMoves = 96;
    uint32 bReplayPending : 1 = 0;
    uint32 bSmoothCorrections : 1 = 1;
    FVector MeshSmoothingOffset = FVector::ZeroVector;
    float SmoothClampDistance = 84.0f;
    float SmoothSnapDistance = 128.0f;
    float SmoothDecayTime = 0.1f;   // seconds
    float MaxMoveDuration = 0.125f;  // seconds, also of a merged move
};

// The answer the server owes a client: an acknowledgement or a correction.
struct FMoveCorrection {
    float TimeStamp = 0.0f;  // 0: nothing to send
    float DeltaTime = 0.0f;
    FVector NewLoc = FVector::ZeroVector;  // world, or relative to NewBase
    FVector NewVel = FVector::ZeroVector;
    FRotator NewRotation = FRotator(0, 0, 0);
    UPrimitiveComponent* NewBase = nullptr;
    FName NewBaseBoneName;
    bool bGoodMove = false;
    bool bBaseRelativePosition = false;
    uint8 ServerMovementMode = 0;
};

class FCharacterServerPredictionData {
public:
    virtual ~FCharacterServerPredictionData() = default;
    float LastMoveServerTime = 0.0f;
    FMoveCorrection PendingCorrection;
    float LastClientTimeStamp = 0.0f;
    float LastCorrectionTime = 0.0f;
    float MaxServerMoveTime = 0.125f;  // seconds
    uint32 bForceCorrection : 1 = 0;
};

// ---- Movement calls ----
// The parameter records travel in the replication layout's remote-call format; object references
// (bases) are resolved by the link, as a package map would. Vectors carry the precision of their
// type: acceleration in tenths, client locations in hundredths.

class UPackageMap;

// A vector sent in tenths of a unit (hundredths for the other), at most 20 bits per component
// after scaling; a larger or non-finite value is clamped (and reported as not fitting).
struct FVector_NetQuantize10 : FVector {
    FVector_NetQuantize10() : FVector(0, 0, 0) {}
    FVector_NetQuantize10(const FVector& V) : FVector(V) {}
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};
struct FVector_NetQuantize100 : FVector {
    FVector_NetQuantize100() : FVector(0, 0, 0) {}
    FVector_NetQuantize100(const FVector& V) : FVector(V) {}
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

struct FServerMoveParams {
    float TimeStamp = 0.0f;
    FVector_NetQuantize10 InAccel;
    FVector_NetQuantize100 ClientLoc;
    uint8 CompressedMoveFlags = 0;
    uint8 ClientRoll = 0;
    uint32 View = 0;  // yaw << 16 | pitch, 16-bit angles
    UPrimitiveComponent* ClientMovementBase = nullptr;
    FName ClientBaseBoneName;
    uint8 ClientMovementMode = 0;
};

struct FServerMoveDualParams {
    float TimeStamp0 = 0.0f;
    FVector_NetQuantize10 InAccel0;
    uint8 PendingFlags = 0;
    uint32 View0 = 0;
    FServerMoveParams NewMove;
};

struct FServerMoveOldParams {
    float OldTimeStamp = 0.0f;
    FVector_NetQuantize10 OldAccel;
    uint8 OldMoveFlags = 0;
};

// ClientAdjustPosition, or ClientVeryShortAdjustPosition when !bHasVelocity (NewVel unsent).
struct FClientAdjustParams {
    float TimeStamp = 0.0f;
    FVector NewLoc = FVector::ZeroVector;
    FVector NewVel = FVector::ZeroVector;
    bool bHasVelocity = true;
    UPrimitiveComponent* NewBase = nullptr;
    FName NewBaseBoneName;
    bool bHasBase = false;
    bool bBaseRelativePosition = false;
    uint8 ServerMovementMode = 0;
};

// Where the movement calls of one character go. All calls are unreliable: a link may drop any.
class ICharacterMoveLink {
public:
    virtual ~ICharacterMoveLink() = default;
    virtual void ServerMove(const FServerMoveParams& Params) = 0;
    virtual void ServerMoveDual(const FServerMoveDualParams& Params) = 0;
    virtual void ServerMoveOld(const FServerMoveOldParams& Params) = 0;
    virtual void ClientAckGoodMove(float TimeStamp) = 0;
    virtual void ClientAdjustPosition(const FClientAdjustParams& Params) = 0;
};

// Two in-process copies of one player's character: the client's (autonomous proxy) and the
// server's. Each call's parameters are written in the remote-call format, read back and delivered
// at once, so the receiver sees exactly what would cross a network.
// Object references cross through MapComponent pairs; an unmapped one arrives unresolved (null).
// Neither component is owned; Unlink before either goes away.
class FInProcessCharacterMoveLink : public ICharacterMoveLink {
public:
    FInProcessCharacterMoveLink(UCharacterMovementComponent* InClient, UCharacterMovementComponent* InServer);
    ~FInProcessCharacterMoveLink() override;
    void Unlink();
    void MapComponent(UPrimitiveComponent* ClientSide, UPrimitiveComponent* ServerSide);

    void ServerMove(const FServerMoveParams& Params) override;
    void ServerMoveDual(const FServerMoveDualParams& Params) override;
    void ServerMoveOld(const FServerMoveOldParams& Params) override;
    void ClientAckGoodMove(float TimeStamp) override;
    void ClientAdjustPosition(const FClientAdjustParams& Params) override;

private:
    UPrimitiveComponent* ToServer(UPrimitiveComponent* Component) const;
    UPrimitiveComponent* ToClient(UPrimitiveComponent* Component) const;

    UCharacterMovementComponent* Client = nullptr;
    UCharacterMovementComponent* Server = nullptr;
    UPackageMap* PackageMap = nullptr;  // kept from collection while the link lives
    TArray<TPair<UPrimitiveComponent*, UPrimitiveComponent*>> Components;
};

// The network precision of the movement calls' values.
namespace CharacterMoveWire {
// The record as the receiver reads it after the remote-call format, names written through Map;
// false when the bits were refused. Object references are not part of the bits.
template <typename TParams>
bool ThroughWire(UPackageMap* Map, const TParams& Sent, TParams& OutReceived);
// A 16-bit angle: round(Angle * 65536 / 360) & 0xFFFF, halves up.
uint16 CompressAxisToShort(float Angle);
uint8 CompressAxisToByte(float Angle);
float DecompressAxisFromShort(uint16 Angle);
float DecompressAxisFromByte(uint8 Angle);
uint32 PackView(const FRotator& ViewRotation);
FRotator UnpackView(uint32 View, uint8 ClientRoll);
} // namespace CharacterMoveWire

namespace CharacterNetMove {
// A base that moves: positions on it are sent and kept relative to it.
bool UsesRelativeLocation(const UPrimitiveComponent* Base);
// The character's controller when it is a player controller, else null.
APlayerController* PlayerControllerOf(const ACharacter* Character);
} // namespace CharacterNetMove
