// A level's actors on their way into play: ordered by replication, filtered for a client,
// registered in attachment order a batch at a time, initialised and begun.
#include "../Components/ComponentTestFixture.h"

#include "UObject/NativeClass.h"
#include "World/WorldSettings.h"

// Notes whether every other actor of its level was initialised when it began play.
class ALevelInitTestActor : public AActor {
    DECLARE_OBJECT_CLASS(ALevelInitTestActor, AActor)
public:
    void BeginPlay() override {
        AActor::BeginPlay();
        bOthersReadyAtBeginPlay = true;
        for (AActor* Other : GetLevel()->Actors) {
            if (Other && !Other->IsActorInitialized()) bOthersReadyAtBeginPlay = false;
        }
    }
    bool bOthersReadyAtBeginPlay = false;
};

// Forgets to pass post-initialisation on to its super.
class ABrokenInitTestActor : public AActor {
    DECLARE_OBJECT_CLASS(ABrokenInitTestActor, AActor)
public:
    void PostInitializeComponents() override {}
};

IMPLEMENT_OBJECT_CLASS(ALevelInitTestActor, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ABrokenInitTestActor, u"/Script/EngineTests", CLF_None) {}

class FLevelActorInitTest : public ComponentTest {
protected:
    // Stands for an actor as a level file brings it: spawning already swapped roles and offered
    // it to the network, which a loaded actor has not had done yet.
    ALevelInitTestActor* Spawn(ENetRole RemoteRole = ROLE_None) {
        ALevelInitTestActor* Spawned = World->SpawnActor<ALevelInitTestActor>();
        Spawned->Role = ROLE_Authority;
        Spawned->RemoteRole = RemoteRole;
        Spawned->bExchangedRoles = false;
        World->NetActorList.Remove(Spawned);
        return Spawned;
    }
    ULevel* Level() const { return World->PersistentLevel; }
};

TEST_F(FLevelActorInitTest, SortingPutsReplicatedActorsLastAndOffersThemToTheNetwork) {
    struct FCase {
        EWorldType::Type Type;
        int32 FirstNetIndex;
        int32 Offered;
    };
    for (const FCase& Case : {FCase{EWorldType::Game, 2, 1}, FCase{EWorldType::Editor, 0, 3}}) {
        World->WorldType = Case.Type;
        World->NetActorList.Empty();
        AActor* Settings = Level()->Actors[0];
        AActor* Replicated = Spawn(ROLE_SimulatedProxy);
        AActor* Local = Spawn();
        Level()->Actors = {Settings, nullptr, Replicated, Local};
        Level()->SortActorList();
        EXPECT_EQ(Level()->Actors, (TArray<AActor*>{Settings, Local, Replicated}));
        EXPECT_EQ(Level()->iFirstNetRelevantActor, Case.FirstNetIndex);
        EXPECT_EQ(World->NetActorList.Num(), Case.Offered);
        EXPECT_TRUE(World->NetActorList.Contains(Replicated));
    }
}

TEST_F(FLevelActorInitTest, AClientKeepsOnlyTheActorsThatLoadOnClientsWithTheirRolesExchangedOnce) {
    World->NetMode = NM_Client;
    ALevelInitTestActor* Kept = Spawn(ROLE_SimulatedProxy);
    ALevelInitTestActor* ServerOnly = Spawn();
    ServerOnly->bNetLoadOnClient = false;
    Level()->InitializeNetworkActors();
    Level()->InitializeNetworkActors();
    EXPECT_TRUE(ServerOnly->IsPendingKillPending());
    EXPECT_FALSE(Kept->IsPendingKillPending());
    EXPECT_TRUE(Kept->bNetStartup);
    EXPECT_EQ(Kept->Role, ROLE_SimulatedProxy);
    EXPECT_EQ(Kept->RemoteRole, ROLE_Authority);

    World->NetMode = NM_Standalone;
    ALevelInitTestActor* OnServer = Spawn();
    OnServer->bNetLoadOnClient = false;
    Level()->InitializeNetworkActors();
    EXPECT_FALSE(OnServer->IsPendingKillPending());
    EXPECT_FALSE(OnServer->bNetStartup);
}

TEST_F(FLevelActorInitTest, BatchedRegistrationDoesOneComponentPerCallParentsFirst) {
    // The child actor comes first in the list but is attached below the parent.
    AComponentHostActor* Child = World->SpawnActor<AComponentHostActor>();
    AComponentHostActor* Parent = World->SpawnActor<AComponentHostActor>();
    UJournalComponent* ParentRoot = Make("parent root", Parent);
    UJournalComponent* ParentExtra = Make("parent extra", Parent);
    UJournalComponent* ChildRoot = Make("child root", Child);
    ParentExtra->AttachParent = ParentRoot;
    ChildRoot->AttachParent = ParentRoot;
    Parent->AssignRootComponent(ParentRoot);
    Child->AssignRootComponent(ChildRoot);
    Level()->ClearLevelComponents();
    Journal.clear();

    int32 Calls = 0;
    std::vector<size_t> JournalAfterCall{0};
    while (!Level()->AreComponentsCurrentlyRegistered() && Calls < 100) {
        Level()->RegisterComponentsInBatches(1, false);
        ++Calls;
        JournalAfterCall.push_back(Journal.size());
    }
    EXPECT_EQ(Journal, (std::vector<std::string>{"register parent root", "register parent extra", "register child root"}));
    // A call works on one actor: its root, then at most one further component.
    for (size_t Index = 1; Index < JournalAfterCall.size(); ++Index) {
        EXPECT_LE(JournalAfterCall[Index] - JournalAfterCall[Index - 1], 2u);
        for (size_t Entry = JournalAfterCall[Index - 1] + 1; Entry < JournalAfterCall[Index]; ++Entry) {
            EXPECT_EQ(Journal[Entry].substr(0, 15), Journal[JournalAfterCall[Index - 1]].substr(0, 15));
        }
    }
    // The last call is the one in which the last actor finished.
    ASSERT_GE(JournalAfterCall.size(), 2u);
    EXPECT_LT(JournalAfterCall[JournalAfterCall.size() - 2], 3u);
    EXPECT_EQ(Level()->NextComponentUpdateIndex, 0);
    EXPECT_LT(Level()->Actors.Find(Parent), Level()->Actors.Find(Child));
}

TEST_F(FLevelActorInitTest, ActorsBeginPlayOnlyInAPlayingWorldAndOnlyOnceAllAreInitialised) {
    ALevelInitTestActor* First = Spawn();
    ALevelInitTestActor* Second = Spawn();
    Level()->RouteActorInitialize();
    EXPECT_TRUE(First->IsActorInitialized());
    EXPECT_FALSE(First->HasActorBegunPlay());

    World->bBegunPlay = true;
    ALevelInitTestActor* Late = Spawn();
    ALevelInitTestActor* Later = Spawn();
    Level()->RouteActorInitialize();
    EXPECT_TRUE(Late->HasActorBegunPlay());
    EXPECT_TRUE(Late->bOthersReadyAtBeginPlay);
    EXPECT_TRUE(Later->bOthersReadyAtBeginPlay);
    // Actors initialised before play began are begun by the world, not again by the level.
    EXPECT_FALSE(Second->HasActorBegunPlay());
}

TEST_F(FLevelActorInitTest, AnActorThatDoesNotRouteItsPostInitialisationStopsTheProgram) {
    World->SpawnActor<ABrokenInitTestActor>();
    EXPECT_DEATH(Level()->RouteActorInitialize(), "failed to route PostInitializeComponents\\.  Please call Super");
}
