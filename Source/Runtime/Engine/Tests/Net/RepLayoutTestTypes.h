// Reflected classes and structs with replicated members of several kinds, a package map that
// names objects by registered ids and records the ones it cannot resolve, and a channel stub.
#pragma once

#include "../EngineObjectSystemForTests.h"
#include "Containers/Set.h"
#include "Math/Vector.h"
#include "Net/NetReferenceRecorder.h"
#include "Net/RepLayout.h"
#include "UObject/NativeClassMacros.h"

#include <gtest/gtest.h>

// Sent member by member: two numbered commands per element.
struct FRepTestItem {
    int32 Count = 0;
    float Weight = 0.0f;
};
DECLARE_SCRIPT_STRUCT(FRepTestItem)

// A float at 0, a dynamic array at 8, a bool at 24.
struct FRepTestNested {
    float Scale = 0.0f;
    TArray<int32> Values;
    bool bEnabled = false;
};
DECLARE_SCRIPT_STRUCT(FRepTestNested)

// 32 bytes and 33 bytes, for the array memory limit.
struct FRepTestWide {
    int32 Words[8] = {};
};
DECLARE_SCRIPT_STRUCT(FRepTestWide)
struct FRepTestOdd {
    uint8 Bytes[33] = {};
};
DECLARE_SCRIPT_STRUCT(FRepTestOdd)
struct FRepTestWideHolder {
    TArray<FRepTestWide> Wide;
    TArray<FRepTestOdd> Odd;
};
DECLARE_SCRIPT_STRUCT(FRepTestWideHolder)

class URepTestObject : public UObject {
    DECLARE_OBJECT_CLASS(URepTestObject, UObject)
public:
    explicit URepTestObject(const FObjectInitializer& Initializer) : UObject(Initializer), bAlive(0), bHidden(0) {}

    void ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const override;
    void BeforeNetReceive() override { ++BeforeReceiveCount; }
    void OnRep_Health(int32 OldHealth) {
        ++HealthNotifies;
        LastOldHealth = OldHealth;
    }
    void OnRep_Scores() { ++ScoreNotifies; }
    // A remote function: two parameters and a return value.
    int32 ServerAim(int32 Power, bool bCharged) { return Power + (bCharged ? 1 : 0); }

    int32 Health = 0;
    float Speed = 0.0f;
    uint8 bAlive : 1;
    uint8 bHidden : 1;
    FVector Location = FVector(0.0f, 0.0f, 0.0f);
    TArray<int32> Scores;
    TArray<FRepTestItem> Items;
    FRepTestNested Nested;
    UObject* Target = nullptr;
    FString Title;
    FName Tag;
    uint8 Role = 0;
    uint8 RemoteRole = 0;
    int32 Slots[3] = {};
    int32 Secret = 0; // owner only
    int32 Local = 0;  // not replicated

    int32 HealthNotifies = 0;
    int32 LastOldHealth = -1;
    int32 ScoreNotifies = 0;
    int32 BeforeReceiveCount = 0;
};

// Objects travel as 32-bit ids registered on both ends; id 0 is no object.
class URepTestPackageMap : public UPackageMap, public INetReferenceRecorder {
    DECLARE_OBJECT_CLASS(URepTestPackageMap, UPackageMap)
public:
    explicit URepTestPackageMap(const FObjectInitializer& Initializer) : UPackageMap(Initializer) {}

    bool SerializeObjectReference(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID) override;
    UObject* ResolveNetGUID(FNetworkGUID Guid) override;
    bool IsNetGUIDBroken(FNetworkGUID Guid) const override { return Broken.Contains(Guid.Value); }

    void Register(UObject* Object, uint32 Id) {
        ObjectsById.Add(Id, Object);
        IdsByObject.Add(Object, Id);
    }

    TMap<uint32, UObject*> ObjectsById;
    TMap<UObject*, uint32> IdsByObject;
    TSet<uint32> Broken;
};

class FRepTestChannel : public IRepChannel {
public:
    int32 GetReplicationFrame() const override { return Frame; }
    int32 GetOutAckPacketId() const override { return AckPacketId; }
    void WriteContentBlockHeader(UObject*, FBitWriter&, UProperty* HeaderProperty, bool& bContentBlockWritten) override {
        LastHeaderProperty = HeaderProperty;
        bContentBlockWritten = true;
    }
    int32 Frame = 1;
    int32 AckPacketId = -1;
    UProperty* LastHeaderProperty = nullptr;
};
