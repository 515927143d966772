// Choosing and spawning a world's game mode for the map it opens.
#include "../Engine/EngineTestFixture.h"
#include "WorldTestConfig.h"

#include "Misc/CoreGlobals.h"
#include "UObject/NativeClass.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

class ASelectionGameModeA : public AGameMode {
    DECLARE_OBJECT_CLASS(ASelectionGameModeA, AGameMode)
};
// Hands maps whose name begins with "Handover" to mode A.
class ASelectionGameModeB : public AGameMode {
    DECLARE_OBJECT_CLASS(ASelectionGameModeB, AGameMode)
public:
    // A map whose name's first eight characters equal Handover gets mode A. Every other map gets
    // whatever the base class chooses.
    UClass* GetClassForMap(const FString& MapName, const FString& Options, const FString& Portal) const override {
        if (MapName.Left(8) == FString(u"Handover")) return ASelectionGameModeA::StaticClass();
        return AGameMode::GetClassForMap(MapName, Options, Portal);
    }
};
IMPLEMENT_OBJECT_CLASS(ASelectionGameModeA, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ASelectionGameModeB, u"/Script/EngineTests", CLF_None) {}

namespace {

// Full class paths used as alias targets, as map prefix classes and directly in GAME= options.
constexpr const TCHAR* ModeA = u"/Script/EngineTests.SelectionGameModeA";
constexpr const TCHAR* ModeB = u"/Script/EngineTests.SelectionGameModeB";

// One selection case: a label for failure messages, the URL passed to SetGameMode, the settings'
// default class, its map prefixes, and the class expected to be spawned. Classes are supplied
// through functions because StaticClass is a call.
struct FSelectionCase {
    const char* What;
    const TCHAR* URL;
    UClass* (*SettingsDefault)();
    TArray<FGameModePrefix> Prefixes;
    UClass* (*Expected)();
};

// Returns no class, meaning the settings name no default game mode.
UClass* None() { return nullptr; }
UClass* A() { return ASelectionGameModeA::StaticClass(); }
UClass* B() { return ASelectionGameModeB::StaticClass(); }
UClass* Base() { return AGameMode::StaticClass(); }

} // namespace

class FGameModeSelectionTest : public FEngineTest {
protected:
    // Replaces the base game mode's default aliases with Short for A and Other for B. The old list
    // is saved for TearDown to restore, because the default object outlives the test.
    void SetUp() override {
        FEngineTest::SetUp();
        AGameMode* Defaults = AGameMode::StaticClass()->GetDefaultObject<AGameMode>();
        SavedAliases = Defaults->GameModeClassAliases;
        Defaults->GameModeClassAliases = {{u"Short", ModeA}, {u"Other", ModeB}};
    }
    void TearDown() override {
        AGameMode::StaticClass()->GetDefaultObject<AGameMode>()->GameModeClassAliases = SavedAliases;
        // Every world made by NewWorld is unrooted here before the base TearDown runs.
        for (UWorld* World : Made) World->RemoveFromRoot();
        FEngineTest::TearDown();
    }
    UWorld* NewWorld() {
        UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false);
        Made.Add(World);
        return World;
    }
    TArray<FGameClassShortName> SavedAliases;
    TArray<UWorld*> Made;
};

TEST_F(FGameModeSelectionTest, TheURLTheSettingsThePrefixesThenTheDefaultChooseTheClass) {
    // Examples of the order traced in these cases: ?game=SHORT matches the alias Short regardless
    // of case and gives A. A GAME= class that does not load falls back to the settings' B. With
    // neither, prefixes are tried, so dm-Arena matches DM- and gives A, while an empty prefix
    // matches nothing. When nothing applies, AGameMode itself is spawned.
    const FSelectionCase Cases[] = {
        {"alias, any case", u"/Game/Arena?game=SHORT", None, {}, A},
        {"full class name", u"/Game/Arena?Game=/Script/EngineTests.SelectionGameModeB", A, {}, B},
        {"the later GAME= wins", u"/Game/Arena?Game=Short?Game=Other", None, {}, B},
        {"a key ending in GAME= after a letter is not it", u"/Game/Arena?MYGAME=Short", None, {}, Base},
        {"after another character it is", u"/Game/Arena?MY_GAME=Short", None, {}, A},
        {"an unknown GAME= falls back to the settings", u"/Game/Arena?Game=/Script/EngineTests.Missing", B, {}, B},
        {"map prefix, any case", u"/Game/dm-Arena", None, {{u"", ModeB}, {u"DM-", ModeA}}, A},
        {"a prefix whose class does not load is skipped", u"/Game/DM-Arena", None,
         {{u"DM-", u"/Script/EngineTests.Missing"}, {u"DM", ModeB}}, B},
        {"the settings' class asks the map which class runs it", u"/Game/HandoverMap", B, {}, A},
        {"nothing chosen: the base game mode", u"/Game/Arena", None, {{u"", ModeA}}, Base},
    };
    for (const FSelectionCase& Case : Cases) {
        UWorld* World = NewWorld();
        World->GetWorldSettings()->DefaultGameMode = Case.SettingsDefault();
        World->GetWorldSettings()->DefaultMapPrefixes = Case.Prefixes;
        // Each case uses a new world, because a world that already holds a game mode refuses
        // another.
        EXPECT_TRUE(World->SetGameMode(FURL(nullptr, Case.URL, TRAVEL_Absolute))) << Case.What;
        ASSERT_NE(World->AuthorityGameMode, nullptr) << Case.What;
        EXPECT_EQ(World->AuthorityGameMode->GetClass(), Case.Expected()) << Case.What;
        // The spawned mode is transient and lives in the persistent level.
        EXPECT_TRUE(World->AuthorityGameMode->HasAnyFlags(RF_Transient)) << Case.What;
        EXPECT_EQ(World->AuthorityGameMode->GetLevel(), World->PersistentLevel) << Case.What;
    }
}

TEST_F(FGameModeSelectionTest, PlayInEditorMapsAreMatchedWithoutTheirPrefix) {
    UWorld* World = NewWorld();
    World->WorldType = EWorldType::PIE;
    // The PIE context with instance 1 lets SetGameMode take off the map's play-in-editor prefix
    // before DM- is matched.
    FWorldContext& Context = Engine->AddWorldContext(EWorldType::PIE);
    Context.PlayInEditorInstance = 1;
    Context.SetCurrentWorld(World);
    World->GetWorldSettings()->DefaultMapPrefixes = {{u"DM-", ModeA}};
    ASSERT_TRUE(World->SetGameMode(FURL(nullptr, u"/Game/VEDPIE_1_DM-Arena", TRAVEL_Absolute)));
    EXPECT_EQ(World->AuthorityGameMode->GetClass(), A());
    // Detaches the world from the context so the context no longer points at it.
    Context.SetCurrentWorld(nullptr);
}

TEST_F(FGameModeSelectionTest, ClientsAndWorldsWithAGameModeGetNone) {
    UWorld* Client = NewWorld();
    Client->NetMode = NM_Client;
    // A client never spawns a game mode, even with a valid GAME= alias.
    EXPECT_FALSE(Client->SetGameMode(FURL(nullptr, u"/Game/Arena?Game=Short", TRAVEL_Absolute)));
    EXPECT_EQ(Client->AuthorityGameMode, nullptr);

    UWorld* Server = NewWorld();
    Server->NetMode = NM_ListenServer;
    ASSERT_TRUE(Server->SetGameMode(FURL(nullptr, u"/Game/Arena", TRAVEL_Absolute)));
    AGameMode* First = Server->AuthorityGameMode;
    // A second call on a world that already has a mode is refused and leaves the first mode in
    // place.
    EXPECT_FALSE(Server->SetGameMode(FURL(nullptr, u"/Game/Arena?Game=Short", TRAVEL_Absolute)));
    EXPECT_EQ(Server->AuthorityGameMode, First);
}

TEST_F(FGameModeSelectionTest, TheProjectDefaultGameModeComesLastAndAutomationTestsUseTheBase) {
    // Scoped config that names ModeB as the project default. It is consulted only when the URL,
    // the settings and the prefixes chose nothing.
    FScopedGameMapsConfig Config(u"/Game/Entry", ModeB);
    UWorld* World = NewWorld();
    ASSERT_TRUE(World->SetGameMode(FURL(nullptr, u"/Game/Arena", TRAVEL_Absolute)));
    EXPECT_EQ(World->AuthorityGameMode->GetClass(), B());

    // The global flag is restored before asserting, so a failure cannot leave it set for later
    // tests.
    const bool bSaved = GIsRunningAutomationTest;
    GIsRunningAutomationTest = true;
    UWorld* Tested = NewWorld();
    const bool bSpawned = Tested->SetGameMode(FURL(nullptr, u"/Game/Arena", TRAVEL_Absolute));
    GIsRunningAutomationTest = bSaved;
    ASSERT_TRUE(bSpawned);
    EXPECT_EQ(Tested->AuthorityGameMode->GetClass(), Base());
}
