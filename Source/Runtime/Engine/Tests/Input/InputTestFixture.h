// A game world with an actor that owns a player input and receives its delegates, input
// settings set per test on the settings' default object, and an in-memory Input ini.
#pragma once

#include "Actors/Actor.h"
#include "Actors/PlayerController.h"
#include "Input/InputComponent.h"
#include "Input/InputSettings.h"
#include "Input/PlayerInput.h"
#include "Misc/ConfigCacheIni.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"

#include "../Engine/EngineTestFixture.h"
#include "../InMemoryConfigForTests.h"

#include <string>
#include <vector>

// Stands in for the owning controller's answers.
class UTestPlayerInput : public UPlayerInput {
    DECLARE_OBJECT_CLASS(UTestPlayerInput, UPlayerInput)
public:
    // False makes ReleaseAllKeys record no release events (see
    // ReleaseAllKeysSendsReleasesOnlyForALocalPlayer).
    bool bLocalPlayer = false;
    // A negative value means there is no camera. GetCameraFOV then reports false, and mouse axes
    // are not scaled by field of view.
    float CameraFOV = -1.0f;

protected:
    bool IsOwnedByLocalPlayer() const override { return bLocalPlayer; }
    bool GetCameraFOV(float& OutDegrees) const override {
        OutDegrees = CameraFOV;
        return CameraFOV >= 0.0f;
    }
};

// Notes every delegate call in a shared journal.
class AInputReceiverActor : public AActor {
    DECLARE_OBJECT_CLASS(AInputReceiverActor, AActor)
public:
    void Note(const std::string& Entry) {
        // A receiver without a journal drops its notes. Each entry reads "label:event", e.g.
        // "r:pressed".
        if (Journal) Journal->push_back(Label + ":" + Entry);
    }
    void OnPressed() { Note("pressed"); }
    void OnReleased() { Note("released"); }
    void OnOther() { Note("other"); }
    void OnAxis(float Value) {
        LastAxis = Value;
        Note("axis");
    }
    // This method does not call Note, so vector calls never appear in the journal.
    void OnVector(FVector Value) { LastVector = Value; }
    void OnTouch(ETouchIndex::Type Finger, FVector Location) {
        LastTouch = Location;
        // The finger index is written as a number, so finger 2 notes "touch2".
        Note("touch" + std::to_string(int(Finger)));
    }
    std::vector<std::string>* Journal = nullptr;
    std::string Label;
    float LastAxis = 0.0f;
    FVector LastVector = FVector(0.0f, 0.0f, 0.0f);
    FVector LastTouch = FVector(0.0f, 0.0f, 0.0f);
};

class InputTest : public ::testing::Test {
protected:
    // The Input ini name is switched before the settings object is fetched, so config reads and
    // writes in a test go to "InputTestInput".
    void SetUp() override {
        EngineTest::StartObjectSystem();
        EKeys::BuildKeyTable();
        PreviousInputIni = GInputIniFile;
        GInputIniFile = u"InputTestInput";
        Settings = UInputSettings::Get();
        // Copies only the seven fields that the next lines overwrite; TearDown puts those same
        // seven back.
        SavedSettings = *Settings;
        // Each test starts from empty settings and sets what it needs.
        Settings->ActionMappings.Reset();
        Settings->AxisMappings.Reset();
        Settings->AxisConfig.Reset();
        Settings->DoubleClickTime = 0.0f;
        Settings->bEnableMouseSmoothing = 0;
        Settings->bEnableFOVScaling = 0;
        Settings->FOVScale = 0.0f;
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        // Owner is the outer of every player input made by MakeInput.
        Owner = World->SpawnActor<AInputReceiverActor>();
        ASSERT_NE(Owner, nullptr);
    }
    // Restores the saved settings and the Input ini name, then unroots the world before the
    // blocking collection runs.
    void TearDown() override {
        Settings->ActionMappings = SavedSettings.ActionMappings;
        Settings->AxisMappings = SavedSettings.AxisMappings;
        Settings->AxisConfig = SavedSettings.AxisConfig;
        Settings->DoubleClickTime = SavedSettings.DoubleClickTime;
        Settings->bEnableMouseSmoothing = SavedSettings.bEnableMouseSmoothing;
        Settings->bEnableFOVScaling = SavedSettings.bEnableFOVScaling;
        Settings->FOVScale = SavedSettings.FOVScale;
        GInputIniFile = PreviousInputIni;
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // A player input made after the settings are set (it copies them when made).
    UTestPlayerInput* MakeInput() { return NewObject<UTestPlayerInput>(Owner, UTestPlayerInput::StaticClass()); }
    AInputReceiverActor* MakeReceiver(const char* Label) {
        // Every receiver writes into the one fixture Journal, with Label as its prefix.
        AInputReceiverActor* Receiver = World->SpawnActor<AInputReceiverActor>();
        Receiver->Journal = &Journal;
        Receiver->Label = Label;
        return Receiver;
    }
    UInputComponent* MakeComponent(AActor* ComponentOwner) {
        return NewObject<UInputComponent>(ComponentOwner, UInputComponent::StaticClass());
    }
    // Moves world time on by Delta (seconds) and runs the stack.
    void Frame(UPlayerInput* Input, const TArray<UInputComponent*>& Stack, float Delta = 0.1f, bool bPaused = false) {
        World->Tick(LEVELTICK_All, Delta);
        Input->Tick(Delta);
        Input->RunInputStack(Stack, Delta, bPaused);
    }
    // A press records value 1 and a release value 0.
    void Press(UPlayerInput* Input, const FKey& Key) { Input->InputKey(Key, IE_Pressed, 1.0f, false); }
    void Release(UPlayerInput* Input, const FKey& Key) { Input->InputKey(Key, IE_Released, 0.0f, false); }

    // This is a member, so the in-memory config exists before SetUp runs and stays until the
    // fixture is destroyed.
    FInMemoryConfigForTests Config{u"InputTestEngine", u"", u"InputTestGame", u""};
    FString PreviousInputIni;
    UInputSettings* Settings = nullptr;
    struct FSavedSettings {
        TArray<FInputActionKeyMapping> ActionMappings;
        TArray<FInputAxisKeyMapping> AxisMappings;
        TArray<FInputAxisConfigEntry> AxisConfig;
        float DoubleClickTime = 0.0f;
        bool bEnableMouseSmoothing = false;
        bool bEnableFOVScaling = false;
        float FOVScale = 0.0f;
        // Assigning from UInputSettings fills only these fields, which are the ones SetUp changes.
        FSavedSettings& operator=(const UInputSettings& From) {
            ActionMappings = From.ActionMappings;
            AxisMappings = From.AxisMappings;
            AxisConfig = From.AxisConfig;
            DoubleClickTime = From.DoubleClickTime;
            bEnableMouseSmoothing = From.bEnableMouseSmoothing;
            bEnableFOVScaling = From.bEnableFOVScaling;
            FOVScale = From.FOVScale;
            return *this;
        }
    } SavedSettings;
    UWorld* World = nullptr;
    AInputReceiverActor* Owner = nullptr;
    // Tests clear it between phases so that each expectation covers only the frames since the
    // clear.
    std::vector<std::string> Journal;
};
