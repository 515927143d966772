// Sounds started in a small world through audio components and the gameplay statics, heard in
// what the XAudio2 device mixes (its engine's mix is pulled, not played).
#include "../../../Engine/Tests/Engine/EngineTestFixture.h"
#include "../../../Engine/Tests/InMemoryConfigForTests.h"

#include "Audio/AudioDevice.h"
#include "Audio/AudioDeviceRegistry.h"
#include "Audio/SoundClass.h"
#include "Audio/SoundMix.h"
#include "Audio/SoundWave.h"
#include "Components/AudioComponent.h"
#include "Kismet/GameplayStatics.h"
#include "Modules/ModuleInterface.h"
#include "Modules/ModuleManager.h"
#include "UObject/GarbageCollection.h"
#include "XAudio2Device.h"
#include "XAudio2StandIn.h"

#include <memory>
#include <vector>

namespace {

// The back end as the engine loads it, but with a device whose mix the test pulls.
class FPulledXAudio2Module final : public IModuleInterface, public IAudioDeviceModule {
public:
    FAudioDevice* CreateAudioDevice() override { return new FXAudio2Device(FXAudio2Device::EOutput::Pulled); }
};

IModuleInterface* MakePulledXAudio2Module() { return new FPulledXAudio2Module(); }

void RegisterPulledModuleOnce() {
    static const bool bRegistered = [] {
        FModuleManager::Get().RegisterStaticallyLinkedModule(FName(u"XAudio2PulledForTests"),
                                                             FInitializeStaticallyLinkedModule::CreateStatic(&MakePulledXAudio2Module));
        return true;
    }();
    (void)bRegistered;
}

struct FFrame {
    float Left;
    float Right;
};

class FAudioComponentOutput : public FEngineTest {
protected:
    void SetUp() override {
        FEngineTest::SetUp();
        RegisterPulledModuleOnce();
        Config = std::make_unique<FInMemoryConfigForTests>(
            u"AudioOutputTestEngine.ini", u"[Audio]\nAudioDeviceModuleName=XAudio2PulledForTests\nMaxChannels=2\n",
            u"AudioOutputTestGame.ini", u"");
        ASSERT_TRUE(Engine->StartAudioDevices());
        Device = static_cast<FXAudio2Device*>(GetAudioDeviceForWorld(nullptr));
        ASSERT_NE(Device, nullptr);
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        ASSERT_TRUE(World->AllowsAudioPlayback());
    }
    void TearDown() override {
        Engine->StopAudioDevices();
        World->RemoveFromRoot();
        for (UObject* Object : Rooted) Object->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
        Config.reset();
        FEngineTest::TearDown();
    }
    template <typename T>
    T* Make() {
        T* Object = NewObject<T>(GetTransientPackageObject());
        Object->AddToRoot();
        Rooted.push_back(Object);
        return Object;
    }
    // A looping mono wave whose every sample is Value (a multiple of 1/32768, so exact).
    USoundWave* MakeTone(float Value) {
        USoundWave* Wave = Make<USoundWave>();
        TArray<int16> Pcm;
        for (int32 Frame = 0; Frame < 4800; ++Frame) Pcm.Add(int16(Value * 32768.0f));
        Wave->SetPcmData(std::move(Pcm), 1, 48000);
        Wave->bLooping = true;
        return Wave;
    }
    // A registered (so playing) component at Location, heard in 3D.
    UAudioComponent* PlayAt(USoundBase* Sound, const FVector& Location) {
        UAudioComponent* Component = NewObject<UAudioComponent>(World);
        Component->Sound = Sound;
        Component->bOverrideAttenuation = true;
        Component->SetWorldLocation(Location);
        Component->RegisterComponentWithWorld(World);
        return Component;
    }
    // Two device ticks (a voice binds in the first and takes its sound class and mix values in
    // the next), then the last frame of one mixing pass.
    FFrame TickAndPull() {
        Device->TickDevice(true);
        Device->TickDevice(true);
        std::vector<float> Out(480 * 2);
        EXPECT_EQ(XAudio2PullMix(Device->GetEngine(), Out.data(), 480), S_OK);
        return {Out[Out.size() - 2], Out[Out.size() - 1]};
    }

    std::unique_ptr<FInMemoryConfigForTests> Config;
    FXAudio2Device* Device = nullptr;
    UWorld* World = nullptr;
    std::vector<UObject*> Rooted;
};

TEST_F(FAudioComponentOutput, ToneIsPannedToTheListenersSideAndGoesWhenStopped) {
    USoundWave* Tone = MakeTone(0.25f);
    // The listener stands at the origin looking along X, so +Y is on its right.
    UAudioComponent* Right = PlayAt(Tone, FVector(0.0f, 200.0f, 0.0f));
    ASSERT_TRUE(Right->IsPlaying());
    const FFrame OnRight = TickAndPull();
    EXPECT_FLOAT_EQ(OnRight.Right, 0.25f);
    EXPECT_NEAR(OnRight.Left, 0.0f, 1e-4f);

    Right->Stop();
    EXPECT_FALSE(Right->IsPlaying());
    const FFrame Silent = TickAndPull();
    EXPECT_EQ(Silent.Left, 0.0f);
    EXPECT_EQ(Silent.Right, 0.0f);

    UAudioComponent* Left = PlayAt(Tone, FVector(0.0f, -200.0f, 0.0f));
    const FFrame OnLeft = TickAndPull();
    EXPECT_FLOAT_EQ(OnLeft.Left, OnRight.Right);
    EXPECT_FLOAT_EQ(OnLeft.Right, OnRight.Left);

    // Beyond the attenuation radius the volume falls linearly over the falloff distance.
    Left->SetWorldLocation(FVector(0.0f, -(400.0f + 1800.0f), 0.0f));
    const FFrame Farther = TickAndPull();
    EXPECT_NEAR(Farther.Left, OnLeft.Left * 0.5f, 1e-5f);
}

TEST_F(FAudioComponentOutput, SoundClassVolumeAndAnActiveMixScaleTheTone) {
    USoundWave* Tone = MakeTone(0.5f);
    USoundClass* Parent = Make<USoundClass>();
    USoundClass* Effects = Make<USoundClass>();
    Parent->AddChildClass(Effects);
    Tone->SoundClassObject = Effects;
    UAudioComponent* Component = PlayAt(Tone, FVector(0.0f, 200.0f, 0.0f));
    const float Full = TickAndPull().Right;
    ASSERT_GT(Full, 0.0f);

    Parent->Properties.Volume = 0.5f;
    EXPECT_NEAR(TickAndPull().Right, Full * 0.5f, 1e-6f);

    USoundMix* Quiet = Make<USoundMix>();
    Quiet->FadeInTime = 0.0f;
    FSoundClassAdjuster Adjuster;
    Adjuster.SoundClassObject = Parent;
    Adjuster.VolumeAdjuster = 0.5f;
    Adjuster.bApplyToChildren = true;
    Quiet->SoundClassEffects.Add(Adjuster);
    UGameplayStatics::PushSoundMixModifier(World, Quiet);
    EXPECT_NEAR(TickAndPull().Right, Full * 0.25f, 1e-6f);

    UGameplayStatics::PopSoundMixModifier(World, Quiet);
    Quiet->FadeOutTime = 0.0f;
    UGameplayStatics::ClearSoundMixModifiers(World);
    EXPECT_NEAR(TickAndPull().Right, Full * 0.5f, 1e-6f);
    EXPECT_TRUE(Component->IsPlaying());
}

TEST_F(FAudioComponentOutput, MoreSoundsThanVoicesPlayTheLoudest) {
    // Two voices; the device ranks by volume, so the quietest of three is not heard.
    USoundWave* Loud = MakeTone(0.125f);
    USoundWave* Middle = MakeTone(0.25f);
    USoundWave* Quiet = MakeTone(0.5f);
    UGameplayStatics::PlaySound2D(World, Loud, 1.0f);
    const float LoudAlone = TickAndPull().Left;
    ASSERT_GT(LoudAlone, 0.0f);
    UGameplayStatics::PlaySound2D(World, Quiet, 0.125f);
    UGameplayStatics::PlaySound2D(World, Middle, 0.25f);
    // Loud at volume 1 and Middle at 0.25 (0.25 x 0.25 = 0.0625, half of Loud's 0.125) play;
    // Quiet at 0.125 (0.0625 too, but ranked by its lower volume) does not.
    EXPECT_NEAR(TickAndPull().Left, LoudAlone * 1.5f, 1e-6f);
    EXPECT_EQ(Device->GetPlayingSounds().Num(), 3);
}

TEST_F(FAudioComponentOutput, AComponentOverItsSoundsLimitIsRefusedAndARestartKeepsItAlive) {
    USoundWave* Tone = MakeTone(0.25f);
    Tone->MaxConcurrentPlayCount = 2;
    Tone->MaxConcurrentResolutionRule = EMaxConcurrentResolutionRule::PreventNew;
    UAudioComponent* First = PlayAt(Tone, FVector(0.0f, 200.0f, 0.0f));
    UAudioComponent* Second = PlayAt(Tone, FVector(0.0f, 200.0f, 0.0f));
    int32 Finished = 0;
    First->NativeAudioFinished.AddLambda([&Finished](UAudioComponent*) { ++Finished; });
    UAudioComponent* Third = PlayAt(Tone, FVector(0.0f, 200.0f, 0.0f));
    EXPECT_TRUE(First->IsPlaying());
    EXPECT_TRUE(Second->IsPlaying());
    EXPECT_FALSE(Third->IsPlaying());
    EXPECT_EQ(Device->GetPlayingSounds().Num(), 2);

    // Playing again ends the old sound (its finish is heard) without destroying the component.
    First->bAutoDestroy = true;
    First->Play();
    EXPECT_EQ(Finished, 1);
    EXPECT_TRUE(First->IsPlaying());
    EXPECT_FALSE(First->IsPendingKill());
    // When its sound ends, an auto-destroying component goes.
    First->Stop();
    EXPECT_EQ(Finished, 2);
    EXPECT_TRUE(First->IsPendingKill());
}

TEST_F(FAudioComponentOutput, ThePlayingWaveIsKeptAliveOnlyWhileItPlays) {
    USoundWave* Tone = MakeTone(0.25f);
    Tone->RemoveFromRoot();
    Rooted.pop_back();
    const FWeakObjectPtr Weak(Tone);
    UGameplayStatics::PlaySound2D(World, Tone);
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    ASSERT_TRUE(Weak.IsValid());
    EXPECT_GT(TickAndPull().Left, 0.0f);

    Device->SilenceAll(true);
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    EXPECT_FALSE(Weak.IsValid());
}

TEST_F(FAudioComponentOutput, WaveWithUndecodableDataIsRefusedAndSilent) {
    USoundWave* Broken = Make<USoundWave>();
    Broken->NumChannels = 1;
    Broken->Duration = 1.0f;
    TArray<uint8> Garbage;
    for (int32 Index = 0; Index < 64; ++Index) Garbage.Add(uint8(Index * 7));
    Broken->SetCompressedData(std::move(Garbage));
    PlayAt(Broken, FVector(0.0f, 200.0f, 0.0f));
    const FFrame Frame = TickAndPull();
    EXPECT_EQ(Frame.Left, 0.0f);
    EXPECT_EQ(Frame.Right, 0.0f);
    EXPECT_EQ(Broken->DecompressionType, DTYPE_Invalid);
    EXPECT_EQ(Broken->NumChannels, 0);
    EXPECT_EQ(Device->GetVoicePool().NumIdle(), 2);
}

}  // namespace
