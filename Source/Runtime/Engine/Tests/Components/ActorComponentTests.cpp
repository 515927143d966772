// A component's own life cycle: registration with a world, its tick through the world's frame,
// activation, start-up and play on registration, and the refusals that change nothing.
#include "ComponentTestFixture.h"

// Registration refuses a null world, a second world and a pending-kill component, and none of
// those attempts changes World or the journal.
TEST_F(ComponentTest, RegistrationIsOnceAndRefusalsChangeNothing) {
    UJournalComponent* Component = Make("c");
    Component->RegisterComponentWithWorld(nullptr);
    EXPECT_FALSE(Component->IsRegistered());

    Component->RegisterComponentWithWorld(World);
    // Taken off the root set afterwards so the collector may reclaim the extra world.
    UWorld* Other = UWorld::CreateInPackage(EWorldType::Game, false);
    Component->RegisterComponentWithWorld(Other);
    EXPECT_EQ(Component->World, World);
    // A single journal entry shows that the attempt with the second world registered nothing.
    EXPECT_EQ(Journal.size(), 1u);
    Other->RemoveFromRoot();

    UJournalComponent* Dead = Make("dead");
    Dead->MarkPendingKill();
    Dead->RegisterComponentWithWorld(World);
    EXPECT_FALSE(Dead->IsRegistered());
    EXPECT_EQ(Dead->World, nullptr);

    // Unregistering or re-registering an unregistered component does nothing.
    Dead->UnregisterComponentWorld();
    Dead->ReregisterNow();
    EXPECT_FALSE(Dead->IsRegistered());
}

TEST_F(ComponentTest, RegisteredTicksRunInTheWorldFrameWithTheOwnersDilation) {
    UJournalComponent* Early = Make("early");
    UJournalComponent* Late = Make("late");
    for (UJournalComponent* Component : {Early, Late}) Component->PrimaryComponentTick.bCanEverTick = true;
    Late->PrimaryComponentTick.TickGroup = TG_PostPhysics;
    Early->PrimaryComponentTick.TickGroup = TG_PrePhysics;
    Actor->CustomTimeDilation = 0.5f;
    Actor->RegisterAllActorComponents();
    // Registration points the tick function at its own component.
    EXPECT_EQ(Early->PrimaryComponentTick.Target, Early);
    EXPECT_TRUE(Early->IsComponentTickEnabled());
    // Cleared so that registration entries do not mix with the tick entries checked next.
    Journal.clear();

    Frame(0.1f);
    EXPECT_EQ(Journal, (std::vector<std::string>{"tick early", "tick late"}));
    EXPECT_FLOAT_EQ(Early->LastDelta, 0.05f);

    // Unregistered, the tick leaves the level's list.
    Early->UnregisterComponentWorld();
    // Unregistering takes the tick function out of the level's list, so Early stays at one tick
    // while Late reaches two.
    EXPECT_FALSE(Early->PrimaryComponentTick.IsTickFunctionRegistered());
    Frame(0.1f);
    EXPECT_EQ(Early->Ticks, 1);
    EXPECT_EQ(Late->Ticks, 2);
}

TEST_F(ComponentTest, ViewportOnlyFramesTickOnlyComponentsThatAskForThem) {
    UJournalComponent* Plain = Make("plain");
    UJournalComponent* Viewer = Make("viewer");
    for (UJournalComponent* Component : {Plain, Viewer}) Component->PrimaryComponentTick.bCanEverTick = true;
    Viewer->bTicksWhenViewportsOnly = true;
    Actor->RegisterAllActorComponents();
    // The global frame counter is advanced as for a new frame before the world is ticked directly
    // in viewport-only mode.
    ++GFrameCounter;
    World->Tick(LEVELTICK_ViewportsOnly, 0.1f);
    EXPECT_EQ(Plain->Ticks, 0);
    EXPECT_EQ(Viewer->Ticks, 1);
}

// A tick that can tick stays disabled until registration auto-activates the component, which also
// enables its tick.
TEST_F(ComponentTest, ActivationSwitchesTheTickAndAutoActivationHappensOnRegistration) {
    UJournalComponent* Auto = Make("auto");
    Auto->PrimaryComponentTick.bCanEverTick = true;
    Auto->bAutoActivate = true;
    EXPECT_FALSE(Auto->IsComponentTickEnabled());
    Auto->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Auto->IsActive());
    EXPECT_TRUE(Auto->IsComponentTickEnabled());

    // Not reset: an active component stays as it is, tick included.
    Auto->SetComponentTickEnabled(false);
    // Activate(false) on an already active component leaves the tick as it is, while
    // Activate(true) re-enables it.
    Auto->Activate(false);
    EXPECT_FALSE(Auto->IsComponentTickEnabled());
    Auto->Activate(true);
    EXPECT_TRUE(Auto->IsComponentTickEnabled());
    EXPECT_TRUE(Auto->IsActive());

    Auto->Deactivate();
    EXPECT_FALSE(Auto->IsActive());
    EXPECT_FALSE(Auto->IsComponentTickEnabled());
    // Deactivating an inactive component leaves its tick alone.
    Auto->SetComponentTickEnabled(true);
    // Deactivating an inactive component leaves its tick setting alone, and ToggleActive switches
    // it back on.
    Auto->Deactivate();
    EXPECT_TRUE(Auto->IsComponentTickEnabled());
    Auto->ToggleActive();
    EXPECT_TRUE(Auto->IsActive());

    // A component that can never tick never gets an enabled tick.
    UJournalComponent* Still = Make("still");
    // Still keeps bCanEverTick false, so neither enabling nor activation gives it an enabled or
    // registered tick.
    Still->RegisterComponentWithWorld(World);
    Still->SetComponentTickEnabled(true);
    Still->Activate(true);
    EXPECT_FALSE(Still->IsComponentTickEnabled());
    EXPECT_FALSE(Still->PrimaryComponentTick.IsTickFunctionRegistered());
}

// A component registered before its owner starts up and begins play does neither. One registered
// afterwards does both during registration.
TEST_F(ComponentTest, RegistrationStartsUpAndBeginsPlayAsTheOwnerHas) {
    UJournalComponent* Early = Make("early");
    Early->bWantsStartUp = true;
    Early->bWantsBeginPlay = true;
    Early->RegisterComponentWithWorld(World);
    EXPECT_FALSE(Early->IsStartedUp());
    EXPECT_FALSE(Early->HasBegunPlay());

    Actor->PostInitializeComponents();
    Actor->BeginPlay();
    UJournalComponent* Late = Make("late");
    Late->bWantsStartUp = true;
    Late->bWantsBeginPlay = true;
    Late->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Late->IsStartedUp());
    EXPECT_TRUE(Late->HasBegunPlay());

    // Disposal reverses each step.
    Late->DisposeComponent();
    EXPECT_FALSE(Late->HasBegunPlay());
    EXPECT_FALSE(Late->IsStartedUp());
    EXPECT_FALSE(Late->IsRegistered());
    EXPECT_TRUE(Late->IsPendingKill());
}

// Registering a user-construction-script component also registers components nested inside it,
// even one with bAutoRegister off.
TEST_F(ComponentTest, ConstructionScriptComponentsRegisterTheComponentsInsideThem) {
    UJournalComponent* Outer = Make("outer");
    Outer->CreationMethod = EComponentCreationMethod::UserConstructionScript;
    UJournalComponent* Inner = NewObject<UJournalComponent>(Outer, UJournalComponent::StaticClass());
    Inner->bAutoRegister = false;
    Outer->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Inner->IsRegistered());
}

TEST_F(ComponentTest, TickPrerequisitesOrderComponentsAndIgnoreThoseThatCannotTick) {
    UJournalComponent* First = Make("first");
    UJournalComponent* Second = Make("second");
    UJournalComponent* Never = Make("never");
    for (UJournalComponent* Component : {First, Second}) Component->PrimaryComponentTick.bCanEverTick = true;
    // Of the four additions, only Second counts: Never cannot tick, nullptr is ignored, and adding
    // the actor leaves the count at one.
    First->AddTickPrerequisiteComponent(Second);
    First->AddTickPrerequisiteComponent(Never);
    First->AddTickPrerequisiteComponent(nullptr);
    First->AddTickPrerequisiteActor(Actor);
    EXPECT_EQ(First->PrimaryComponentTick.GetPrerequisites().Num(), 1);
    Actor->RegisterAllActorComponents();
    Journal.clear();
    Frame();
    // The prerequisite makes Second tick before First within the frame.
    EXPECT_EQ(Journal, (std::vector<std::string>{"tick second", "tick first"}));
    First->RemoveTickPrerequisiteComponent(Second);
    EXPECT_EQ(First->PrimaryComponentTick.GetPrerequisites().Num(), 0);
}

TEST_F(ComponentTest, TagsAndOwnerlessWorlds) {
    UJournalComponent* Component = Make("c");
    // The empty name never matches as a tag, even when it sits in the list.
    Component->ComponentTags.Add(FName());
    EXPECT_FALSE(Component->ComponentHasTag(FName()));
    Component->ComponentTags.Add(FName(u"Door"));
    EXPECT_TRUE(Component->ComponentHasTag(FName(u"Door")));
    EXPECT_EQ(Component->GetWorld(), World);
    EXPECT_EQ(Component->GetComponentLevel(), Actor->GetLevel());

    // Without owner: the outer world, and ticks go to its persistent level.
    UJournalComponent* Loose = NewObject<UJournalComponent>(World, UJournalComponent::StaticClass());
    EXPECT_EQ(Loose->GetOwner(), nullptr);
    EXPECT_EQ(Loose->GetWorld(), World);
    Loose->PrimaryComponentTick.bCanEverTick = true;
    Loose->RegisterWithOwnerWorld();
    EXPECT_FALSE(Loose->IsRegistered());
    Loose->RegisterComponentWithWorld(World);
    EXPECT_TRUE(Loose->PrimaryComponentTick.IsTickFunctionRegistered());
    Frame();
    EXPECT_EQ(Loose->Ticks, 1);
    // Unregistered at the end so its tick does not outlast the test.
    Loose->UnregisterComponentWorld();
}

TEST_F(ComponentTest, ActorDestructionUnregistersItsComponentsTicks) {
    UJournalComponent* Component = Make("c");
    Component->PrimaryComponentTick.bCanEverTick = true;
    ULevel* Level = World->PersistentLevel;
    // The tick list is created first so its enabled count can be read before anything registers.
    Level->EnsureTickList();
    const int32 Before = Level->TickTaskLevel->GetNumEnabled();
    Actor->RegisterAllActorComponents();
    EXPECT_EQ(Level->TickTaskLevel->GetNumEnabled(), Before + 1);
    Actor->Destroy();
    // Destroying the actor and running a blocking collection must take the component's tick out of
    // the level's list.
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    // The world still ticks its level, whose list no longer holds the component's tick.
    Frame();
    EXPECT_EQ(Level->TickTaskLevel->GetNumEnabled(), Before);
}
