// The component instance data cache across a construction rerun: edited values come back on the
// remade component (by name or by position among its class), only in the user construction
// script's phase, transient values stay behind, and instance components that hung on a remade
// component come back on the root at their old place.
#include "../Actors/ActorTestWorld.h"

#include "Components/ComponentInstanceDataCache.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/Property.h"

class UCachedSettingComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UCachedSettingComponent, USceneComponent)
public:
    explicit UCachedSettingComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {}
    float Brightness = 1.0f;
    float Scratch = 0.0f;
};
IMPLEMENT_OBJECT_CLASS(UCachedSettingComponent, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Brightness", &UCachedSettingComponent::Brightness, CPF_Edit);
    Builder.Property(u"Scratch", &UCachedSettingComponent::Scratch, CPF_Edit | CPF_Transient);
}

namespace {

class InstanceDataCacheTest : public ActorWorldTest {
protected:
    // A component a construction script made, named Name, listed with the actor as such.
    template <typename T>
    T* MakeConstructed(AActor* Actor, const TCHAR* Name) {
        T* Component = NewObject<T>(Actor, T::StaticClass(), FName(Name));
        Component->CreationMethod = EComponentCreationMethod::SimpleConstructionScript;
        Actor->TrackOwnedComponent(Component);
        return Component;
    }
};

} // namespace

TEST_F(InstanceDataCacheTest, EditedValuesReturnOnTheRemadeComponentInTheUserScriptPhase) {
    for (const TCHAR* NewName : {u"Lamp", u"Lamp_Renamed"}) {
        AActor* Actor = World->SpawnActor<AActor>();
        UCachedSettingComponent* Old = MakeConstructed<UCachedSettingComponent>(Actor, u"Lamp");
        Old->Brightness = 5.0f;
        Old->Scratch = 9.0f;
        FComponentInstanceDataCache Cache(Actor);
        EXPECT_EQ(Cache.NumRecords(), 1);
        Old->DisposeComponent();

        UCachedSettingComponent* New = MakeConstructed<UCachedSettingComponent>(Actor, NewName);
        Cache.ApplyToActor(Actor, 0);
        EXPECT_EQ(New->Brightness, 1.0f);
        Cache.ApplyToActor(Actor, 1);
        EXPECT_EQ(New->Brightness, 5.0f);
        EXPECT_EQ(New->Scratch, 0.0f);
    }
}

TEST_F(InstanceDataCacheTest, AnActorWithoutConstructedComponentsGivesAnEmptyCache) {
    AActor* Actor = SpawnPlaced(FVector(0, 0, 0));
    FComponentInstanceDataCache Cache(Actor);
    EXPECT_EQ(Cache.NumRecords(), 0);
    EXPECT_EQ(Cache.NumInstanceAttachments(), 0);
    FComponentInstanceDataCache NoActor(nullptr);
    EXPECT_EQ(NoActor.NumRecords(), 0);
}

TEST_F(InstanceDataCacheTest, AnInstanceComponentOnARemadeParentReturnsToTheRootAtItsOldPlace) {
    AActor* Actor = SpawnPlaced(FVector(100, 0, 0));
    UCachedSettingComponent* Parent = MakeConstructed<UCachedSettingComponent>(Actor, u"Arm");
    Parent->AttachTo(Actor->RootComponent);
    Parent->SetRelativeLocation(FVector(0, 50, 0));
    USceneComponent* Added = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass(), FName(u"Added"));
    Added->CreationMethod = EComponentCreationMethod::Instance;
    Actor->TrackOwnedComponent(Added);
    Added->AttachTo(Parent);
    Added->SetRelativeLocation(FVector(0, 0, 7));

    FComponentInstanceDataCache Cache(Actor);
    EXPECT_EQ(Cache.NumInstanceAttachments(), 1);
    Parent->DisposeComponent();
    Added->DetachFromParent(false, false);

    Cache.ApplyToActor(Actor, 0);
    EXPECT_EQ(Added->AttachParent, Actor->RootComponent);
    EXPECT_EQ(Added->RelativeLocation, FVector(0, 50, 7));
    EXPECT_EQ(Added->GetComponentLocation(), FVector(100, 50, 7));
}
