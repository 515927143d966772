// Save games through real files in the save folder: the round trip into a fresh object, the
// header bytes, the older headerless files, and what a bad slot name or a bad file does.
#include "../Engine/EngineTestFixture.h"
#include "HAL/FileManager.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "SaveGame/SaveGame.h"
#include "SaveGame/SaveGameSystem.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/ArrayProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

class UTestProgressSave : public USaveGame {
    DECLARE_OBJECT_CLASS(UTestProgressSave, USaveGame)
public:
    explicit UTestProgressSave(const FObjectInitializer& Initializer) : USaveGame(Initializer) {}
    int32 Level = 1;
    float Health = 100.0f;
    FString PlayerName;
    FName Checkpoint;
    TArray<int32> Keys;
    UClass* FavouriteClass = nullptr;
};
IMPLEMENT_OBJECT_CLASS(UTestProgressSave, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Level", &UTestProgressSave::Level);
    Builder.Property(u"Health", &UTestProgressSave::Health);
    Builder.Property(u"PlayerName", &UTestProgressSave::PlayerName);
    Builder.Property(u"Checkpoint", &UTestProgressSave::Checkpoint);
    Builder.Property(u"Keys", &UTestProgressSave::Keys);
    Builder.Property(u"FavouriteClass", &UTestProgressSave::FavouriteClass);
}

namespace {

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        // One slot per test: CTest may run the tests of this program side by side.
        const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
        Slot = FString(u"SaveGameTest_") + FString(Info->name());
    }
    void TearDown() override {
        UGameplayStatics::DeleteGameInSlot(Slot, 0);
        GetFileManager().DeleteDirectory(*(SlotPath() + u".tmp"), false, true);
    }
    FString SlotPath() const {
        FString Path;
        EXPECT_TRUE(FFileSaveGameSystem::GetSaveGamePath(Slot, Path));
        return Path;
    }
    UTestProgressSave* MakeProgress() {
        auto* Save = static_cast<UTestProgressSave*>(UGameplayStatics::CreateSaveGameObject(UTestProgressSave::StaticClass()));
        Save->Level = 7;
        Save->Health = 42.5f;
        Save->PlayerName = u"Größe";
        Save->Checkpoint = FName(u"Cellar_3");
        Save->Keys = {4, 8, 15};
        Save->FavouriteClass = AActor::StaticClass();
        return Save;
    }
    void WriteSlotBytes(const TArray<uint8>& Bytes) { ASSERT_TRUE(FFileHelper::SaveBytesToFile(Bytes, *SlotPath())); }
    FString Slot;
};

TEST_F(SaveGameTest, RoundTripThroughTheSlotFileIntoAFreshObject) {
    UTestProgressSave* Saved = MakeProgress();
    ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Saved, Slot, 0));
    EXPECT_TRUE(UGameplayStatics::DoesSaveGameExist(Slot, 3));  // the user index is not part of the file
    EXPECT_FALSE(GetFileManager().FileSize(*(SlotPath() + u".tmp")) >= 0);

    TArray<uint8> Bytes;
    ASSERT_TRUE(FFileHelper::LoadFileToBytes(Bytes, *SlotPath()));
    const uint8 Head[] = {0x47, 0x56, 0x41, 0x53, 0x01, 0, 0, 0, 0xC3, 0x01, 0, 0, 0x04, 0, 0x08, 0, 0x03, 0};
    ASSERT_GT(Bytes.Num(), int32(sizeof(Head)));
    for (int32 i = 0; i < int32(sizeof(Head)); ++i) EXPECT_EQ(Bytes[i], Head[i]) << "byte " << i;

    USaveGame* Loaded = UGameplayStatics::LoadGameFromSlot(Slot, 0);
    ASSERT_NE(Loaded, nullptr);
    ASSERT_EQ(Loaded->GetClass(), UTestProgressSave::StaticClass());
    ASSERT_NE(Loaded, Saved);
    auto* Progress = static_cast<UTestProgressSave*>(Loaded);
    EXPECT_EQ(Progress->Level, 7);
    EXPECT_EQ(Progress->Health, 42.5f);
    EXPECT_EQ(Progress->PlayerName, FString(u"Größe"));
    EXPECT_EQ(Progress->Checkpoint, FName(u"Cellar_3"));
    EXPECT_EQ(Progress->Keys, (TArray<int32>{4, 8, 15}));
    EXPECT_EQ(Progress->FavouriteClass, AActor::StaticClass());

    EXPECT_TRUE(UGameplayStatics::DeleteGameInSlot(Slot, 0));
    EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(Slot, 0));
    EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr);
    EXPECT_FALSE(UGameplayStatics::DeleteGameInSlot(Slot, 0));
}

TEST_F(SaveGameTest, AHeaderlessFileIsReadFromItsFirstByteAsClassNameAndData) {
    TArray<uint8> Full;
    ASSERT_TRUE(UGameplayStatics::SaveGameToMemory(MakeProgress(), Full));
    // The header ends where the class name string begins: its length field, then the name.
    const FString ClassName(u"TestProgressSave");
    int32 NameAt = -1;
    for (int32 i = 22; i + 4 <= Full.Num() && NameAt < 0; ++i) {
        if (Full[i] == uint8(ClassName.Len() + 1) && Full[i + 1] == 0 && Full[i + 4] == uint8('T')) NameAt = i;
    }
    ASSERT_GT(NameAt, 0);
    TArray<uint8> Headerless;
    for (int32 i = NameAt; i < Full.Num(); ++i) Headerless.Add(Full[i]);
    WriteSlotBytes(Headerless);

    auto* Loaded = static_cast<UTestProgressSave*>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Level, 7);
    EXPECT_EQ(Loaded->Checkpoint, FName(u"Cellar_3"));
}

TEST_F(SaveGameTest, OnlySaveGameClassesAreCreated) {
    EXPECT_EQ(UGameplayStatics::CreateSaveGameObject(nullptr), nullptr);
    EXPECT_EQ(UGameplayStatics::CreateSaveGameObject(USaveGame::StaticClass()), nullptr);
    EXPECT_EQ(UGameplayStatics::CreateSaveGameObject(AActor::StaticClass()), nullptr);
    EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(nullptr, Slot, 0));
    EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(MakeProgress(), FString(), 0));
    EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(FString(), 0), nullptr);
}

TEST_F(SaveGameTest, AFileNamingAnyOtherClassLoadsNothing) {
    struct FCase {
        const char16_t* ClassName;
    };
    const FCase Cases[] = {
        {u"Actor"},                     // a loaded class that is no save game
        {u"SaveGame"},                  // the abstract base
        {u"NoSuchSaveClass"},           // unknown: nothing is loaded to find it
        {u"/Game/Saves/Evil.Evil_C"},  // path text never reaches the loader
        {u""},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        int32 Tag = 0x53415647, FileVersion = 1, PackageVersion = 451;
        uint16 Major = 4, Minor = 8, Patch = 3;
        uint32 Changelist = 2634408;
        FString Branch(u"++depot+VT4-Releases+4.8"), ClassName(Case.ClassName);
        int32 Tail = 0;
        Writer << Tag << FileVersion << PackageVersion << Major << Minor << Patch << Changelist << Branch << ClassName << Tail;
        WriteSlotBytes(Bytes);
        EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr) << int32(&Case - Cases);
    }
    EXPECT_EQ(StaticFindObject(UPackage::StaticClass(), nullptr, u"/Game/Saves/Evil"), nullptr);
}

TEST_F(SaveGameTest, SlotNamesStayInsideTheSaveFolder) {
    const char16_t* BadNames[] = {u"../Escaped", u"..", u"Sub/Slot", u"Sub\\Slot", u"/tmp/Absolute", u"C:Drive", u"a..b"};
    UTestProgressSave* Save = MakeProgress();
    for (const char16_t* Name : BadNames) {
        const FString SlotName(Name);
        EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Save, SlotName, 0)) << int32(&Name - BadNames);
        EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(SlotName, 0), nullptr);
        EXPECT_FALSE(UGameplayStatics::DoesSaveGameExist(SlotName, 0));
        EXPECT_FALSE(UGameplayStatics::DeleteGameInSlot(SlotName, 0));
    }
    EXPECT_LT(GetFileManager().FileSize(*(FPaths::GameSavedDir() + u"Escaped.sav")), 0);
}

TEST_F(SaveGameTest, ADamagedFileGivesNoObject) {
    TArray<uint8> Full;
    ASSERT_TRUE(UGameplayStatics::SaveGameToMemory(MakeProgress(), Full));
    for (const int32 Keep : {0, 3, 12, 30, Full.Num() / 2, Full.Num() - 1}) {
        TArray<uint8> Cut;
        for (int32 i = 0; i < Keep; ++i) Cut.Add(Full[i]);
        WriteSlotBytes(Cut);
        EXPECT_EQ(UGameplayStatics::LoadGameFromSlot(Slot, 0), nullptr) << "kept " << Keep << " of " << Full.Num();
    }
}

TEST_F(SaveGameTest, AFailedSaveKeepsTheOldFile) {
    UTestProgressSave* Save = MakeProgress();
    ASSERT_TRUE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
    // The new file cannot be written beside the old one: the save fails and the old one stays.
    ASSERT_TRUE(GetFileManager().MakeDirectory(*(SlotPath() + u".tmp"), true));
    Save->Level = 99;
    EXPECT_FALSE(UGameplayStatics::SaveGameToSlot(Save, Slot, 0));
    auto* Loaded = static_cast<UTestProgressSave*>(UGameplayStatics::LoadGameFromSlot(Slot, 0));
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->Level, 7);
}

}  // namespace
