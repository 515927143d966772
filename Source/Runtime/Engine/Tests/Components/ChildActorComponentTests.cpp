// The child actor component: the child is spawned with the component's registration, snapped to
// it and linked back to the owner, respawned when the class is set again, destroyed with the
// component, and an owner chain that would spawn for ever is cut.
#include "ComponentTestFixture.h"

#include "Components/ChildActorComponent.h"
#include "UObject/NativeClass.h"
#include "World/World.h"

// An actor with a plain scene root, the child class of the tests.
class AChildTestActor : public AActor {
    DECLARE_OBJECT_CLASS(AChildTestActor, AActor)
public:
    explicit AChildTestActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
        RootComponent = Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Root"));
    }
};
IMPLEMENT_OBJECT_CLASS(AChildTestActor, u"/Script/EngineTests", CLF_None) {}

// Two actor classes whose child actor components name each other.
class AChildCycleA : public AActor {
    DECLARE_OBJECT_CLASS(AChildCycleA, AActor)
public:
    explicit AChildCycleA(const FObjectInitializer& Initializer);
    UChildActorComponent* Child = nullptr;
};
class AChildCycleB : public AActor {
    DECLARE_OBJECT_CLASS(AChildCycleB, AActor)
public:
    explicit AChildCycleB(const FObjectInitializer& Initializer);
    UChildActorComponent* Child = nullptr;
};
AChildCycleA::AChildCycleA(const FObjectInitializer& Initializer) : AActor(Initializer) {
    Child = Initializer.CreateDefaultSubobject<UChildActorComponent>(this, FName(u"Child"));
    RootComponent = Child;
    Child->ChildActorClass = AChildCycleB::StaticClass();
}
AChildCycleB::AChildCycleB(const FObjectInitializer& Initializer) : AActor(Initializer) {
    Child = Initializer.CreateDefaultSubobject<UChildActorComponent>(this, FName(u"Child"));
    RootComponent = Child;
    Child->ChildActorClass = AChildCycleA::StaticClass();
}
IMPLEMENT_OBJECT_CLASS(AChildCycleA, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(AChildCycleB, u"/Script/EngineTests", CLF_None) {}

namespace {

class ChildActorComponentTest : public ComponentTest {
protected:
    UChildActorComponent* MakeHolder(UWorld* InWorld, AActor* Owner) {
        UChildActorComponent* Holder = NewObject<UChildActorComponent>(Owner, UChildActorComponent::StaticClass());
        Holder->SetWorldLocation(FVector(10, 20, 30));
        Holder->SetChildActorClass(AChildTestActor::StaticClass());
        EXPECT_EQ(Holder->ChildActor, nullptr);  // unregistered: the class is only stored
        Holder->RegisterComponentWithWorld(InWorld);
        return Holder;
    }
};

TEST_F(ChildActorComponentTest, TheChildIsSpawnedAtRegistrationSnappedAndLinkedToTheOwner) {
    UChildActorComponent* Holder = MakeHolder(World, Actor);
    AActor* Child = Holder->ChildActor;
    ASSERT_NE(Child, nullptr);
    EXPECT_TRUE(Child->IsA<AChildTestActor>());
    EXPECT_EQ(Child->ParentComponentActor.Get(), Actor);
    EXPECT_EQ(Child->RootComponent->AttachParent, Holder);
    EXPECT_EQ(Child->RootComponent->GetComponentLocation(), FVector(10, 20, 30));
    EXPECT_EQ(Holder->ChildActorName, Child->GetFName());

    // Setting the class again respawns the child even when it is the same class.
    Holder->SetChildActorClass(AChildTestActor::StaticClass());
    ASSERT_NE(Holder->ChildActor, nullptr);
    EXPECT_NE(Holder->ChildActor, Child);
    EXPECT_TRUE(Child->IsPendingKillPending());

    // In a game world the dying child keeps its name.
    AActor* Second = Holder->ChildActor;
    const FName SecondName = Second->GetFName();
    Holder->DisposeComponent();
    EXPECT_EQ(Holder->ChildActor, nullptr);
    EXPECT_TRUE(Second->IsPendingKillPending());
    EXPECT_EQ(Second->GetFName(), SecondName);
}

TEST_F(ChildActorComponentTest, InAnEditorWorldTheDyingChildFreesItsNameAtOnce) {
    UWorld* EditorWorld = UWorld::CreateInPackage(EWorldType::Editor, false);
    AActor* Owner = EditorWorld->SpawnActor<AActor>();
    ASSERT_NE(Owner, nullptr);
    UChildActorComponent* Holder = MakeHolder(EditorWorld, Owner);
    AActor* Child = Holder->ChildActor;
    ASSERT_NE(Child, nullptr);

    Holder->DisposeComponent();
    EXPECT_TRUE(Child->IsPendingKillPending());
    EXPECT_EQ(Child->GetFName().ToString().Find(u"DESTROYED_ChildTestActor_CHILDACTOR"), 0);
    EditorWorld->RemoveFromRoot();
}

TEST_F(ChildActorComponentTest, ARebuiltComponentKeepsTheChildsNameAndWhatWasAttachedToIt) {
    UChildActorComponent* Holder = MakeHolder(World, Actor);
    AActor* OldChild = Holder->ChildActor;
    ASSERT_NE(OldChild, nullptr);
    const FName OldName = OldChild->GetFName();
    AChildTestActor* Rider = World->SpawnActor<AChildTestActor>();
    Rider->RootComponent->AttachTo(OldChild->RootComponent, FName(), EAttachLocation::KeepRelativeOffset);
    Rider->RootComponent->SetRelativeLocation(FVector(0, 0, 50));

    // The old component's child goes (out of the way of its own name) and leaves its data.
    Holder->DestroyChildActor(true);
    std::unique_ptr<FChildActorComponentInstanceData> Saved = Holder->GetComponentInstanceData();
    ASSERT_NE(Saved, nullptr);
    EXPECT_EQ(Holder->CachedInstanceData, nullptr);
    EXPECT_EQ(Saved->ChildActorName, OldName);
    ASSERT_EQ(Saved->AttachedActors.Num(), 1);

    UChildActorComponent* Rebuilt = MakeHolder(World, Actor);
    ASSERT_NE(Rebuilt->ChildActor, nullptr);
    Saved->ApplyToComponent(*Rebuilt);
    EXPECT_EQ(Rebuilt->ChildActor->GetFName(), OldName);
    EXPECT_EQ(Rider->RootComponent->AttachParent, Rebuilt->ChildActor->RootComponent);
    EXPECT_EQ(Rider->RootComponent->GetComponentLocation(), FVector(10, 20, 80));
}

TEST_F(ChildActorComponentTest, ClassesThatSpawnEachOtherStopAfterOneLevel) {
    AChildCycleA* Top = World->SpawnActor<AChildCycleA>();
    ASSERT_NE(Top, nullptr);
    ASSERT_NE(Top->Child->ChildActor, nullptr);
    ASSERT_TRUE(Top->Child->ChildActor->IsA<AChildCycleB>());
    AChildCycleB* Middle = static_cast<AChildCycleB*>(Top->Child->ChildActor);
    // B's component finds A on its owner chain and spawns nothing.
    EXPECT_EQ(Middle->Child->ChildActor, nullptr);
}

} // namespace
