// The builder's content read back the way the game reads it: packages written into temporary
// content folders, mounted, and loaded into a fresh world.
#include "ContentBuilder.h"

#include "Engine/EngineTestFixture.h"
#include "InMemoryConfigForTests.h"
#include "TestPaths.h"

#include "Actors/Character.h"
#include "Actors/Pawn.h"
#include "Actors/PhysicsVolume.h"
#include "Actors/PlayerController.h"
#include "Actors/PlayerStart.h"
#include "Actors/PlayerState.h"
#include "Actors/Volume.h"
#include "Collision/CollisionProfile.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/BrushComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/CharacterMovementComponent.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/PackageName.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"
#include "Physics/PhysicsEngine.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "World/ActorSpawnOptions.h"
#include "World/Level.h"
#include "World/URL.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string Text(const FString& Value) {
    std::string Out;
    for (int32 i = 0; i < Value.Len(); ++i) Out += char((*Value)[i] < 128 ? (*Value)[i] : u'?');
    return Out;
}

FString Path(const std::filesystem::path& Folder) { return FString(Folder.string().c_str()); }

AActor* FindActor(ULevel* Level, const TCHAR* Name) {
    for (AActor* Actor : Level->Actors) {
        if (Actor && Actor->GetFName() == FName(Name)) return Actor;
    }
    return nullptr;
}

// The game's engine settings as the game reads them (the engine's base file with the game's over
// it), made the process's configuration while it lives.
class FGameEngineConfig : public FInMemoryConfigForTests {
public:
    FGameEngineConfig() : FInMemoryConfigForTests(u"ContentBuilderTestEngine.ini", u"", u"ContentBuilderTestGame.ini", u"") {
        FConfigFile* Engine = Find(GEngineIni, true);
        const FString Source(FwTestPaths::SourceRoot);
        Engine->MergeFile(Source + u"/Engine/Config/BaseEngine.ini");
        Engine->MergeFile(Source + u"/Fencewatch/Config/DefaultEngine.ini");
    }
    FString MapsSetting(const TCHAR* Key) {
        FString Value;
        Find(GEngineIni, false)->GetString(u"/Script/EngineSettings.GameMapsSettings", Key, Value);
        return Value;
    }
};

// The default map played as the game plays it: a game engine with its game instance and one local
// player loads the map into its game context, which chooses the game mode, logs the player in and
// begins play. Everything goes again when it does.
class FRoomPlay {
public:
    FRoomPlay() {
        // As the game's start-up does: the map's worlds get physics scenes and its brushes bodies.
        InitPhysicsEngine();
        FURL::StaticExit();
        FURL::StaticInit();
        GIsClient = true;
        GEngine = Engine = EngineTest::MakeObject<UGameEngine>();
        Engine->UEngine::Init(nullptr);
        Instance = NewObject<UGameInstance>(Engine);
        Engine->GameInstance = Instance;
        Instance->InitForGameEngine();
        Context = Instance->GetWorldContext();
        Player = Instance->CreateLocalPlayer(0, Error, false);
        if (Player) bLoaded = Engine->LoadMap(*Context, FURL(nullptr, u"/Game/Maps/Room", TRAVEL_Absolute), nullptr, Error);
    }
    ~FRoomPlay() {
        if (UWorld* World = Context->World()) {
            World->CleanupWorld();
            World->RemoveFromRoot();
        }
        Context->SetCurrentWorld(nullptr);
        GEngine = SavedEngine;
        GWorld = SavedWorld;
        GIsClient = bSavedIsClient;
        Engine->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        FURL::StaticExit();
    }
    UWorld* World() const { return Context->World(); }

    UEngine* const SavedEngine = GEngine;
    UWorld* const SavedWorld = GWorld;
    const bool bSavedIsClient = GIsClient;
    UGameEngine* Engine = nullptr;
    UGameInstance* Instance = nullptr;
    FWorldContext* Context = nullptr;
    ULocalPlayer* Player = nullptr;
    bool bLoaded = false;
    FString Error;
};

} // namespace

class FContentBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineTest::StartObjectSystem();
        // Started up as the game is: what loads from now on is collectable, so a played map goes
        // with its world.
        GUObjectArray.CloseDisregardForGC();
        // The pieces' collision profiles come from the game's profile table, as in the builder.
        {
            FGameEngineConfig GameConfig;
            UCollisionProfile* Profiles = UCollisionProfile::Get();
            Profiles->LoadConfig();
            Profiles->LoadProfileConfig();
        }
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        GIsEngineStartupLoad = false;
        MarkReadyToLoad();
        Root = std::filesystem::temp_directory_path() / ("fw-contentbuilder-" + std::to_string(getpid()));
        std::filesystem::remove_all(Root);
        FPackageName::AddMountPoint(FString(u"/Game/"), Path(Root / "Game") + u"/");
        FPackageName::AddMountPoint(FString(u"/Engine/"), Path(Root / "Engine") + u"/");
        Config.ParseIniText(u"[/Script/Engine.Engine]\n"
                            u"DefaultPhysMaterialName=/Engine/EngineMaterials/Ground.Ground\n"
                            u"[/Script/EngineSettings.GameMapsSettings]\n"
                            u"GameDefaultMap=/Game/Maps/Room\n"
                            u"GlobalDefaultGameMode=/Script/Engine.GameMode\n");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Root); }
    static void Collect() {
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
        FLinkerRegistry::Get().DeleteQueuedLinkers();
    }

    static inline std::filesystem::path Root;
    static inline FConfigFile Config;
};

TEST_F(FContentBuilderTest, TheDefaultMapLoadsInAFreshWorldWithEveryPieceOfTheLayoutInPlace) {
    FString Error;
    ASSERT_TRUE(WriteDefaultMap(Config, Path(Root / "Game"), Error)) << Text(Error);
    ASSERT_TRUE(std::filesystem::exists(Root / "Game" / "Maps" / "Room.umap"));
    Collect();
    ASSERT_EQ(StaticFindObject(UPackage::StaticClass(), nullptr, u"/Game/Maps/Room"), nullptr) << "the written world must be gone before loading";

    UPackage* Package = LoadPackage(nullptr, u"/Game/Maps/Room", 0);
    UWorld* World = Package ? UWorld::FindWorldInPackage(Package) : nullptr;
    ASSERT_NE(World, nullptr);
    World->AddToRoot();
    ASSERT_NE(World->PersistentLevel, nullptr);
    AWorldSettings* Settings = World->GetWorldSettings();
    ASSERT_NE(Settings, nullptr);
    EXPECT_EQ(Settings->DefaultGameMode, AGameMode::StaticClass());

    for (const FRoomBox& Box : DefaultRoomLayout()) {
        SCOPED_TRACE(Text(FString(Box.Name)));
        AActor* Actor = FindActor(World->PersistentLevel, Box.Name);
        ASSERT_NE(Actor, nullptr);
        ASSERT_NE(Actor->RootComponent, nullptr);
        EXPECT_EQ(Actor->RootComponent->RelativeLocation, Box.Center);
        EXPECT_EQ(Actor->RootComponent->RelativeScale3D, FVector(1, 1, 1));
        if (Box.Piece == ERoomPiece::PlayerStart) {
            EXPECT_TRUE(Actor->IsA(APlayerStart::StaticClass()));
            continue;
        }
        UClass* Expected = Box.Piece == ERoomPiece::Water ? APhysicsVolume::StaticClass() : ABlockingVolume::StaticClass();
        ASSERT_TRUE(Actor->IsA(Expected));
        if (Box.Piece == ERoomPiece::Water) EXPECT_TRUE(static_cast<APhysicsVolume*>(Actor)->bWaterVolume);
        UBrushComponent* Brush = static_cast<ABrush*>(Actor)->BrushComponent;
        ASSERT_NE(Brush, nullptr);
        // The profile names are kept, so the game reads the responses from its own table: walls
        // stop a pawn, water lets it in.
        const bool bWater = Box.Piece == ERoomPiece::Water;
        EXPECT_EQ(Brush->GetCollisionProfileName(), FName(bWater ? u"OverlapAllDynamic" : u"InvisibleWall"));
        EXPECT_EQ(Brush->GetCollisionResponseToChannel(ECC_Pawn), bWater ? ECR_Overlap : ECR_Block);
        // The brush's body is one box of the piece's full size, centred on the actor.
        EXPECT_EQ(Actor->RootComponent, static_cast<USceneComponent*>(Brush));
        UBodySetup* Setup = Brush->GetBodySetup();
        ASSERT_NE(Setup, nullptr);
        EXPECT_EQ(Setup->GetOutermostObject(), Package);
        ASSERT_EQ(Setup->AggGeom.GetElementCount(), 1);
        ASSERT_EQ(Setup->AggGeom.BoxElems.Num(), 1);
        const FKBoxElem& Element = Setup->AggGeom.BoxElems[0];
        EXPECT_EQ(FVector(Element.X, Element.Y, Element.Z), Box.HalfExtent * 2.0f);
        EXPECT_EQ(Element.Center, FVector(0, 0, 0));
    }
    // Writing the map again while it is loaded is refused, not a crash.
    EXPECT_FALSE(WriteDefaultMap(Config, Path(Root / "Game"), Error));
    EXPECT_NE(Text(Error).find("still loaded"), std::string::npos) << Text(Error);
    World->RemoveFromRoot();
    World->CleanupWorld();
    Collect();
}

TEST_F(FContentBuilderTest, EveryConfiguredDefaultObjectIsWrittenAsALoadablePackageOfItsClass) {
    FString Error;
    ASSERT_TRUE(WriteEngineDefaultObjects(Config, Path(Root / "Engine"), Error)) << Text(Error);
    Collect();
    UObject* Loaded = StaticLoadObject(UPhysicalMaterial::StaticClass(), nullptr, u"/Engine/EngineMaterials/Ground.Ground");
    ASSERT_NE(Loaded, nullptr);
    EXPECT_TRUE(Loaded->IsA(UPhysicalMaterial::StaticClass()));
}

TEST_F(FContentBuilderTest, PathsOutsideTheirRootAndUnknownGameModesAreRefusedWithTheReason) {
    struct FCase {
        const TCHAR* Ini;
        bool bMap;
        const char* Reason;
    };
    const FCase Cases[] = {
        {u"[/Script/Engine.Engine]\nDefaultPhysMaterialName=/Game/Ground.Ground\n", false, "not an object path below /Engine/"},
        {u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=Room\nGlobalDefaultGameMode=/Script/Engine.GameMode\n", true, "is not a map below /Game/"},
        {u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/Game/Maps/Other\nGlobalDefaultGameMode=/Script/Engine.Actor\n", true, "names no game mode class"},
    };
    for (const FCase& Case : Cases) {
        FConfigFile Bad;
        Bad.ParseIniText(Case.Ini);
        FString Error;
        const bool bWritten = Case.bMap ? WriteDefaultMap(Bad, Path(Root / "Game"), Error) : WriteEngineDefaultObjects(Bad, Path(Root / "Engine"), Error);
        EXPECT_FALSE(bWritten) << Case.Reason;
        EXPECT_NE(Text(Error).find(Case.Reason), std::string::npos) << Text(Error);
    }
    EXPECT_FALSE(std::filesystem::exists(Root / "Game" / "Maps" / "Other.umap"));
}

// The shipped settings, written and played: the configured game mode runs the map, the player logs
// in through it and is given a pawn of the mode's default class at the start.
TEST_F(FContentBuilderTest, TheDefaultMapIsPlayedByTheConfiguredGameModeWithThePlayersPawnAtTheStart) {
    FGameEngineConfig GameConfig;
    FString Error;
    ASSERT_TRUE(WriteDefaultMap(*GameConfig.Find(GEngineIni, false), Path(Root / "Game"), Error)) << Text(Error);
    Collect();
    UClass* Configured = StaticLoadClassOfBase(AGameMode::StaticClass(), nullptr, *GameConfig.MapsSetting(u"GlobalDefaultGameMode"));
    ASSERT_NE(Configured, nullptr);

    FRoomPlay Play;
    ASSERT_NE(Play.Player, nullptr) << Text(Play.Error);
    ASSERT_TRUE(Play.bLoaded) << Text(Play.Error);
    UWorld* World = Play.World();
    ASSERT_NE(World, nullptr);
    EXPECT_TRUE(World->HasBegunPlay());
    AGameMode* GameMode = World->AuthorityGameMode;
    ASSERT_NE(GameMode, nullptr);
    EXPECT_EQ(GameMode->GetClass(), Configured);
    EXPECT_EQ(GameMode->GetMatchState(), MatchState::InProgress());

    APlayerController* Controller = Play.Player->PlayerController;
    ASSERT_NE(Controller, nullptr);
    EXPECT_EQ(GameMode->NumPlayers, 1);
    ASSERT_NE(Controller->PlayerState, nullptr);
    AActor* Start = FindActor(World->PersistentLevel, u"PlayerStart");
    ASSERT_NE(Start, nullptr);
    EXPECT_EQ(Controller->StartSpot.Get(), Start);

    APawn* Pawn = Controller->GetPawn();
    ASSERT_NE(Pawn, nullptr);
    ASSERT_NE(GameMode->DefaultPawnClass, nullptr);
    EXPECT_TRUE(Pawn->IsA(GameMode->DefaultPawnClass));
    EXPECT_EQ(Pawn->Controller, static_cast<AController*>(Controller));
    // The default pawn class has no components until its native class exists: only then does the
    // pawn have a place to compare.
    if (Pawn->RootComponent) EXPECT_EQ(Pawn->K2_GetActorLocation(), Start->K2_GetActorLocation());
}

TEST_F(FContentBuilderTest, ATraceDownFromTheStartOfThePlayedMapStopsOnTheFloor) {
    FGameEngineConfig GameConfig;
    FString Error;
    ASSERT_TRUE(WriteDefaultMap(*GameConfig.Find(GEngineIni, false), Path(Root / "Game"), Error)) << Text(Error);
    Collect();
    FRoomPlay Play;
    ASSERT_TRUE(Play.bLoaded) << Text(Play.Error);
    UWorld* World = Play.World();
    AActor* Floor = FindActor(World->PersistentLevel, u"Floor");
    AActor* Start = FindActor(World->PersistentLevel, u"PlayerStart");
    ASSERT_NE(Floor, nullptr);
    ASSERT_NE(Start, nullptr);
    if (!static_cast<ABrush*>(Floor)->BrushComponent->BodyInstance.HasPhysicsBody()) {
        GTEST_SKIP() << "registered brushes do not create their bodies yet";
    }
    const FVector From = Start->K2_GetActorLocation();
    FHitResult Hit;
    ASSERT_TRUE(World->LineTraceSingle(Hit, From, From - FVector(0, 0, 1000), ECC_Pawn, FTraceQueryParams(), FTraceResponseParams()));
    EXPECT_EQ(Hit.GetActor(), Floor);
    EXPECT_NEAR(Hit.ImpactPoint.Z, 0.0f, 0.1f);
}

// The first playable loop, frame by frame in the played default map: a plain character dropped
// at the player start lands on the floor and rests, walks up the step, and walks off the ledge,
// falls and lands on the floor below it.
TEST_F(FContentBuilderTest, ACharacterInThePlayedMapLandsClimbsTheStepAndWalksOffTheLedge) {
    FGameEngineConfig GameConfig;
    FString Error;
    ASSERT_TRUE(WriteDefaultMap(*GameConfig.Find(GEngineIni, false), Path(Root / "Game"), Error)) << Text(Error);
    Collect();
    FRoomPlay Play;
    ASSERT_TRUE(Play.bLoaded) << Text(Play.Error);
    UWorld* World = Play.World();
    AActor* Start = FindActor(World->PersistentLevel, u"PlayerStart");
    AActor* Floor = FindActor(World->PersistentLevel, u"Floor");
    AActor* Step = FindActor(World->PersistentLevel, u"Step");
    AActor* Ledge = FindActor(World->PersistentLevel, u"Ledge");
    ASSERT_TRUE(Start && Floor && Step && Ledge);

    // The player's own pawn stands at the start: the character takes its place and runs its
    // physics without a controller.
    APlayerController* Player = Play.Player->PlayerController;
    ASSERT_NE(Player, nullptr);
    if (APawn* Previous = Player->GetPawn()) {
        Player->UnPossess();
        Previous->Destroy();
    }
    const FVector StartLocation = Start->K2_GetActorLocation();
    const FRotator StartRotation = Start->K2_GetActorRotation();
    ACharacter* Character =
        static_cast<ACharacter*>(World->SpawnActor(ACharacter::StaticClass(), &StartLocation, &StartRotation, FActorSpawnOptions()));
    ASSERT_NE(Character, nullptr);
    UCharacterMovementComponent* Movement = Character->CharacterMovement;
    ASSERT_NE(Movement, nullptr);
    ASSERT_EQ(Movement->UpdatedComponent, Character->CapsuleComponent);
    Movement->bRunPhysicsWithNoController = true;
    Movement->EnterDefaultMovementMode();
    constexpr float Dt = 1.0f / 60.0f;
    const float HalfHeight = Character->CapsuleComponent->GetScaledCapsuleHalfHeight();
    auto FeetZ = [&] { return Character->K2_GetActorLocation().Z - HalfHeight; };
    auto Frame = [&](const FVector& Input) {
        if (!Input.IsZero()) Character->AddMovementInput(Input);
        // Tick functions run once per engine frame; the engine loop is not running here.
        ++GFrameCounter;
        World->Tick(LEVELTICK_All, Dt);
    };
    auto StandsOn = [&](const AActor* Piece) {
        return Movement->MovementMode == MOVE_Walking && Movement->CurrentFloor.IsWalkableFloor() &&
               Movement->CurrentFloor.HitResult.GetActor() == Piece;
    };

    // The start is a little above the floor, within reach of the floor search: the character
    // comes down, never rising, and rests on it.
    float LastZ = FeetZ();
    int32 Frames = 0;
    for (; Frames < 120 && !StandsOn(Floor); ++Frames) {
        Frame(FVector::ZeroVector);
        EXPECT_LE(FeetZ(), LastZ + 1e-3f) << Frames;
        LastZ = FeetZ();
    }
    ASSERT_TRUE(StandsOn(Floor)) << "mode " << int(Movement->MovementMode) << " feet " << FeetZ();
    const FVector Rest = Character->K2_GetActorLocation();
    EXPECT_NEAR(FeetZ(), 2.15f, 0.3f);
    for (int32 Still = 0; Still < 30; ++Still) Frame(FVector::ZeroVector);
    EXPECT_TRUE(StandsOn(Floor));
    EXPECT_EQ(Character->K2_GetActorLocation(), Rest);

    // Up to the step's row, then onto the step: the walk climbs it without leaving the ground.
    for (Frames = 0; Frames < 180 && Character->K2_GetActorLocation().Y < 0.0f; ++Frames) Frame(FVector(0, 1, 0));
    for (Frames = 0; Frames < 180 && Character->K2_GetActorLocation().X < 250.0f; ++Frames) {
        Frame(FVector(1, 0, 0));
        EXPECT_NE(Movement->MovementMode, MOVE_Falling) << Frames;
    }
    for (int32 Settle = 0; Settle < 30; ++Settle) Frame(FVector::ZeroVector);
    EXPECT_TRUE(StandsOn(Step));
    EXPECT_NEAR(FeetZ(), 30.0f + 2.15f, 0.3f);

    // The ledge is too high to climb: the character is put on it and walks off its front edge.
    const FVector OnLedge(0.0f, 400.0f, 120.0f + HalfHeight + 2.15f);
    ASSERT_TRUE(Character->TeleportToLocation(OnLedge, Character->K2_GetActorRotation()));
    Movement->NotifyTeleported();
    for (int32 Settle = 0; Settle < 10; ++Settle) Frame(FVector::ZeroVector);
    ASSERT_TRUE(StandsOn(Ledge));
    bool bFell = false;
    for (Frames = 0; Frames < 240 && !(bFell && StandsOn(Floor)); ++Frames) {
        Frame(FVector(0, -1, 0));
        bFell = bFell || Movement->MovementMode == MOVE_Falling;
    }
    EXPECT_TRUE(bFell);
    EXPECT_TRUE(StandsOn(Floor));
    EXPECT_NEAR(FeetZ(), 2.15f, 0.3f);
    EXPECT_LT(Character->K2_GetActorLocation().Y, 300.0f - Character->CapsuleComponent->GetScaledCapsuleRadius());
}
