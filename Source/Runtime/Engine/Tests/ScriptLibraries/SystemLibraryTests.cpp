// The system library's timers, properties by name, object tools and platform natives, on actors
// of a ticking world.
#include "../Actors/ActorTestWorld.h"

#include "ScriptLibraries/DeroreSystemLibrary.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"

#include <cmath>

// A base class whose int the setters must find through the class chain.
class ASystemLibraryProbeBase : public AActor {
    DECLARE_OBJECT_CLASS(ASystemLibraryProbeBase, AActor)
public:
    explicit ASystemLibraryProbeBase(const FObjectInitializer& Initializer) : AActor(Initializer) {}
    // Registered on the base class, so a setter must find it by walking up from the derived class.
    int32 InheritedCount = 0;
};
IMPLEMENT_OBJECT_CLASS(ASystemLibraryProbeBase, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"InheritedCount", &ASystemLibraryProbeBase::InheritedCount);
}

class ASystemLibraryProbe : public ASystemLibraryProbeBase {
    DECLARE_OBJECT_CLASS(ASystemLibraryProbe, ASystemLibraryProbeBase)
public:
    explicit ASystemLibraryProbe(const FObjectInitializer& Initializer) : ASystemLibraryProbeBase(Initializer) {}
    // OnTimer takes no parameters and is accepted as a timer target; TakesArgument takes one and
    // is refused.
    void OnTimer() { ++TimerCalls; }
    void TakesArgument(int32 Value) { TimerCalls += Value; }

    int32 TimerCalls = 0;
    float Speed = 0.0f;
    // Two adjacent bits with different starting values, so writing one bit shows whether the other
    // is disturbed.
    uint8 bFirst : 1 = 0;
    uint8 bSecond : 1 = 1;
    FName Label;
    FString Title;
    AActor* Target = nullptr;
    FVector Offset;
    FRotator Facing;
};
IMPLEMENT_OBJECT_CLASS(ASystemLibraryProbe, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Speed", &ASystemLibraryProbe::Speed);
    Builder.Property(u"bFirst", FW_BIT_FIELD(ASystemLibraryProbe, bFirst));
    Builder.Property(u"bSecond", FW_BIT_FIELD(ASystemLibraryProbe, bSecond));
    Builder.Property(u"Label", &ASystemLibraryProbe::Label);
    Builder.Property(u"Title", &ASystemLibraryProbe::Title);
    Builder.Property(u"Target", &ASystemLibraryProbe::Target);
    Builder.Property(u"Offset", &ASystemLibraryProbe::Offset);
    Builder.Property(u"Facing", &ASystemLibraryProbe::Facing);
    Builder.Function<&ASystemLibraryProbe::OnTimer>(u"OnTimer", FNF_Public);
    Builder.Function<&ASystemLibraryProbe::TakesArgument>(u"TakesArgument", FNF_Public, u"Value");
}

namespace {

using Lib = UDeroreSystemLibrary;

class SystemLibraryTest : public ActorWorldTest {
protected:
    void SetUp() override {
        ActorWorldTest::SetUp();
        Probe = World->SpawnActor<ASystemLibraryProbe>();
    }
    ASystemLibraryProbe* Probe = nullptr;
};

// ---- Timers ----

TEST_F(SystemLibraryTest, TimerSetByNameCallsTheFunctionAndSettingAgainRestarts) {
    // Each Frame() advances 0.1 s. Setting the timer again after 0.2 s restarts its 0.25 s, so it
    // fires on the third frame after the restart, and a non-looping timer is gone once it has
    // fired.
    Lib::K2_SetTimer(Probe, u"OnTimer", 0.25f, false);
    EXPECT_TRUE(Lib::K2_TimerExists(Probe, u"OnTimer"));
    Frame();
    Frame();
    Lib::K2_SetTimer(Probe, u"OnTimer", 0.25f, false);
    Frame();
    Frame();
    EXPECT_EQ(Probe->TimerCalls, 0);
    Frame();
    EXPECT_EQ(Probe->TimerCalls, 1);
    EXPECT_FALSE(Lib::K2_TimerExists(Probe, u"OnTimer"));
}

TEST_F(SystemLibraryTest, LoopingTimerPausesAndKeepsItsRemainingTime) {
    Lib::K2_SetTimer(Probe, u"OnTimer", 0.3f, true);
    Frame();
    Frame();
    // Paused after 0.2 s of a 0.3 s loop; while paused, five frames change neither the remaining
    // nor the elapsed time, and the two add up to the rate.
    Lib::K2_PauseTimer(Probe, u"OnTimer");
    EXPECT_TRUE(Lib::K2_IsTimerPaused(Probe, u"OnTimer"));
    EXPECT_FALSE(Lib::K2_IsTimerActive(Probe, u"OnTimer"));
    const float Remaining = Lib::K2_GetTimerRemainingTime(Probe, u"OnTimer");
    EXPECT_GT(Remaining, 0.0f);
    EXPECT_LT(Remaining, 0.3f);
    for (int32 Step = 0; Step < 5; ++Step) Frame();
    EXPECT_FLOAT_EQ(Lib::K2_GetTimerRemainingTime(Probe, u"OnTimer"), Remaining);
    EXPECT_NEAR(Lib::K2_GetTimerElapsedTime(Probe, u"OnTimer"), 0.3f - Remaining, 1e-4f);
    EXPECT_EQ(Probe->TimerCalls, 0);
    Lib::K2_UnPauseTimer(Probe, u"OnTimer");
    EXPECT_TRUE(Lib::K2_IsTimerActive(Probe, u"OnTimer"));
    // About 0.1 s remains and then comes a call every 0.3 s, so one second holds at least three
    // calls.
    for (int32 Step = 0; Step < 10; ++Step) Frame();
    EXPECT_GE(Probe->TimerCalls, 3);
    Lib::K2_ClearTimer(Probe, u"OnTimer");
    EXPECT_FALSE(Lib::K2_TimerExists(Probe, u"OnTimer"));
}

TEST_F(SystemLibraryTest, TimersRefuseFunctionsWithParametersUnknownNamesAndZeroRates) {
    // A function that takes a parameter and an unknown name both leave no timer.
    Lib::K2_SetTimer(Probe, u"TakesArgument", 0.1f, false);
    Lib::K2_SetTimer(Probe, u"NoSuchFunction", 0.1f, false);
    EXPECT_FALSE(Lib::K2_TimerExists(Probe, u"TakesArgument"));
    Lib::K2_SetTimer(Probe, u"OnTimer", 0.1f, true);
    // A zero rate clears the looping timer just set.
    Lib::K2_SetTimer(Probe, u"OnTimer", 0.0f, true);
    EXPECT_FALSE(Lib::K2_TimerExists(Probe, u"OnTimer"));
    // A bound function without a timer reads -1; no object at all reads 0.
    EXPECT_FLOAT_EQ(Lib::K2_GetTimerRemainingTime(Probe, u"OnTimer"), -1.0f);
    EXPECT_FLOAT_EQ(Lib::K2_GetTimerRemainingTime(nullptr, u"OnTimer"), 0.0f);
    Frame();
    EXPECT_EQ(Probe->TimerCalls, 0);
}

// ---- Properties by name ----

TEST_F(SystemLibraryTest, SettersWriteOnlyAPropertyOfTheirKind) {
    // The inherited int is written through the class chain.
    Lib::SetIntPropertyByName(Probe, FName(u"InheritedCount"), 7);
    // Each mismatched call, an int into Speed or a vector into Facing, is followed by a matching
    // one, so the expected values are those of the matching setters.
    Lib::SetIntPropertyByName(Probe, FName(u"Speed"), 9);
    Lib::SetFloatPropertyByName(Probe, FName(u"Speed"), 2.5f);
    Lib::SetNamePropertyByName(Probe, FName(u"Label"), FName(u"Door"));
    Lib::SetStringPropertyByName(Probe, FName(u"Title"), FString(u"Hall"));
    Lib::SetVectorPropertyByName(Probe, FName(u"Offset"), FVector(1, 2, 3));
    Lib::SetVectorPropertyByName(Probe, FName(u"Facing"), FVector(4, 5, 6));
    Lib::SetRotatorPropertyByName(Probe, FName(u"Facing"), FRotator(10, 20, 30));
    // Neither the empty name nor the null object changes InheritedCount from 7.
    Lib::SetIntPropertyByName(Probe, FName(), 3);
    Lib::SetIntPropertyByName(nullptr, FName(u"InheritedCount"), 3);
    EXPECT_EQ(Probe->InheritedCount, 7);
    EXPECT_EQ(Probe->Speed, 2.5f);
    EXPECT_EQ(Probe->Label, FName(u"Door"));
    EXPECT_EQ(Probe->Title, FString(u"Hall"));
    EXPECT_EQ(Probe->Offset, FVector(1, 2, 3));
    EXPECT_EQ(Probe->Facing, FRotator(10, 20, 30));
}

TEST_F(SystemLibraryTest, BitFieldBoolsKeepTheirNeighbours) {
    // Setting one bit leaves its neighbour as it was, in both directions.
    Lib::SetBoolPropertyByName(Probe, FName(u"bFirst"), true);
    EXPECT_TRUE(Probe->bFirst);
    EXPECT_TRUE(Probe->bSecond);
    Lib::SetBoolPropertyByName(Probe, FName(u"bSecond"), false);
    EXPECT_TRUE(Probe->bFirst);
    EXPECT_FALSE(Probe->bSecond);
}

TEST_F(SystemLibraryTest, ObjectSetterRefusesNullAndObjectsOfTheWrongClass) {
    AActor* Other = World->SpawnActor<AActor>();
    // Target is an actor pointer, so an actor is accepted; null and the world, which is not an
    // actor, leave Other in place.
    Lib::SetObjectPropertyByName(Probe, FName(u"Target"), Other);
    EXPECT_EQ(Probe->Target, Other);
    Lib::SetObjectPropertyByName(Probe, FName(u"Target"), nullptr);
    Lib::SetObjectPropertyByName(Probe, FName(u"Target"), World);
    EXPECT_EQ(Probe->Target, Other);
}

// ---- Object tools ----

TEST_F(SystemLibraryTest, NamesAndValidityOfNullAndDestroyedObjects) {
    // A null object is named None, while both display names are empty.
    EXPECT_EQ(Lib::GetObjectName(nullptr), FString(u"None"));
    EXPECT_EQ(Lib::GetDisplayName(nullptr), FString());
    EXPECT_EQ(Lib::GetClassDisplayName(nullptr), FString());
    AActor* Placed = SpawnPlaced<AActor>(FVector(0, 0, 0));
    // A component's display name is its owner's name, a dot, and then its own name.
    EXPECT_EQ(Lib::GetDisplayName(Placed->RootComponent),
              Placed->GetFName().ToString() + u"." + Placed->RootComponent->GetFName().ToString());
    EXPECT_TRUE(Lib::IsValid(Probe));
    World->DestroyActor(Probe);
    EXPECT_FALSE(Lib::IsValid(Probe));
}

TEST_F(SystemLibraryTest, ActorBoundsOfAnActorWithoutPrimitivesAreZero) {
    // Seeded with ones, so the test shows the function overwrote them with zero.
    FVector Origin(1, 1, 1), Extent(1, 1, 1);
    Lib::GetActorBounds(SpawnPlaced<AActor>(FVector(50, 0, 0)), Origin, Extent);
    EXPECT_EQ(Origin, FVector::ZeroVector);
    EXPECT_EQ(Extent, FVector::ZeroVector);
}

// ---- Platform ----

TEST(SystemLibraryPlatform, LaunchURLOpensOnlyWebAddresses) {
    struct FCase {
        const TCHAR* URL;
        bool bLaunchable;
    };
    // Only http and https addresses are launchable, with the scheme in any case; LaunchURL is
    // called only on the rejected rows, so the test opens nothing.
    const FCase Cases[] = {
        {u"http://example.org/", true},   {u"HTTPS://example.org/a?b", true}, {u"", false},
        {u"file:///etc/passwd", false},   {u"javascript:alert(1)", false},    {u"/usr/bin/xterm", false},
        {u"-new-window http://x", false}, {u"mailto:a@b.c", false},           {u"ftp://example.org", false},
    };
    for (const FCase& Case : Cases) {
        // The message gives the row index, found by pointer difference.
        EXPECT_EQ(Lib::IsLaunchableURL(FString(Case.URL)), Case.bLaunchable) << "URL case " << (&Case - Cases);
        if (!Case.bLaunchable) {
            EXPECT_FALSE(Lib::LaunchURL(FString(Case.URL)));
        }
    }
}

TEST(SystemLibraryPlatform, UserNameKeepsOnlyLettersAndDigits) {
    const FString Name = Lib::GetPlatformUserName();
    // Every character must be an ASCII letter or digit; an empty name passes trivially.
    for (int32 Index = 0; Index < Name.Len(); ++Index) {
        const TCHAR C = Name[Index];
        EXPECT_TRUE((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'));
    }
}

TEST_F(SystemLibraryTest, NetworkRoleAndGameTimeNeedAWorld) {
    // The test world runs as a non-dedicated server; a null object has no world, so it is not a
    // server and reads game time 0.
    EXPECT_TRUE(Lib::IsServer(Probe));
    EXPECT_FALSE(Lib::IsDedicatedServer(Probe));
    EXPECT_FALSE(Lib::IsServer(nullptr));
    Frame(0.2f);
    // Game time read through the probe must equal the world's own clock after the 0.2 s frame.
    EXPECT_FLOAT_EQ(Lib::GetGameTimeInSeconds(Probe), World->GetTimeSeconds());
    EXPECT_FLOAT_EQ(Lib::GetGameTimeInSeconds(nullptr), 0.0f);
}

} // namespace
