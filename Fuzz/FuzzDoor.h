// The reflected types the package target loads ("/Script/FuzzTest"): a door object holding a
// property of every kind the native builder describes (numbers, bool, texts, object references
// of each strength, enumeration, struct, fixed array, arrays and maps), and the object system
// started as the engine starts it.
#pragma once

#include "Containers/Map.h"
#include "Internationalization/Text.h"
#include "Misc/StringAssetReference.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

enum class EFuzzMood : uint8 { Calm, Sleepy, Angry };
DECLARE_SCRIPT_ENUM(EFuzzMood)

struct FFuzzHinge {
    int32 Turns = 0;
    float Angle = 0.0f;
    FString Note;
    int16 Pins[2] = {0, 0};
};
DECLARE_SCRIPT_STRUCT(FFuzzHinge)

class UFuzzDoor : public UObject {
    DECLARE_OBJECT_CLASS(UFuzzDoor, UObject)
public:
    int8 I8 = 0;
    int16 I16 = 0;
    uint16 U16 = 0;
    int32 I32 = 0;
    uint32 U32 = 0;
    int64 I64 = 0;
    uint64 U64 = 0;
    float F32 = 0.0f;
    double F64 = 0.0;
    bool bOpen = false;
    uint8 Raw = 0;
    EFuzzMood Mood = EFuzzMood::Calm;
    FString Label;
    FName Tag;
    FText Caption;
    UObject* Any = nullptr;
    UFuzzDoor* Twin = nullptr;
    UClass* Kind = nullptr;
    FWeakObjectPtr Weak;
    FLazyObjectPtr Lazy;
    FAssetPtr Soft;
    FFuzzHinge Hinge;
    int32 Slots[3] = {0, 0, 0};
    TArray<int32> Counts;
    TArray<FString> Lines;
    TArray<FText> Captions;
    TArray<FName> Names;
    TArray<UObject*> Refs;
    TArray<FFuzzHinge> Hinges;
    TMap<FString, int32> Notes;
    TMap<FName, FFuzzHinge> HingeMap;
};

// The object system as the engine starts it (base, deferred registrations, transient package),
// with loading ready and on the calling thread. Once per process; after
// StartEngineServicesForFuzzing.
void StartObjectSystemForFuzzing();
