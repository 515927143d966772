#include "Audio/AudioVoicePool.h"

#include "Audio/AudioVoice.h"
#include "Audio/WavePlayback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A voice that binds unless told to refuse and counts what the scheduling asks of it.
class FFakeVoice final : public FAudioVoice {
public:
    using FAudioVoice::FAudioVoice;
    bool BindPlayback(FWavePlayback* Playback) override {
        if (bRefuse) return false;
        BoundPlayback = Playback;
        return true;
    }
    void Update() override { ++Updates; }
    void Play() override { bRunning = true; }
    void Pause() override { bHeld = true; }
    bool IsFinished() override { return false; }

    bool bRefuse = false;
    int Updates = 0;
};

struct FScheduling : testing::Test {
    void MakeVoices(int Count) {
        for (int Index = 0; Index < Count; ++Index) Pool.Add(new FFakeVoice(Pool));
    }
    TArray<FWavePlayback*> MakePlaybacks(std::initializer_list<float> Priorities) {
        TArray<FWavePlayback*> List;
        for (float Priority : Priorities) {
            Storage.push_back(std::make_unique<FWavePlayback>());
            Storage.back()->SortPriority = Priority;
            List.Add(Storage.back().get());
        }
        return List;
    }
    // One device tick's ranking, retirement and assignment.
    int32 Tick(TArray<FWavePlayback*>& List, int32 MaxChannels, bool bGameTicking = true) {
        ++TickCount;
        const int32 First = FAudioVoicePool::RankAudible(List, MaxChannels);
        Pool.RetireStale(List, First, TickCount);
        Pool.AssignVoices(List, First, bGameTicking);
        return First;
    }

    // Before the pool: voices still bound when the pool goes stop their playbacks, as the device
    // ends its sounds before it empties its voices.
    std::vector<std::unique_ptr<FWavePlayback>> Storage;
    FAudioVoicePool Pool;
    uint64 TickCount = 0;
};

TEST_F(FScheduling, OnlyTheMostImportantPlaybacksGetVoices) {
    MakeVoices(32);
    TArray<FWavePlayback*> List;
    for (int Index = 0; Index < 40; ++Index) List.Append(MakePlaybacks({1.0f + float(Index % 7)}));
    const int32 First = Tick(List, 32);
    EXPECT_EQ(First, 8);
    EXPECT_EQ(Pool.NumIdle(), 0);
    for (int32 Index = 0; Index < List.Num(); ++Index) {
        EXPECT_EQ(Pool.FindVoice(List[Index]) != nullptr, Index >= First) << Index;
        if (Index > 0) {
            EXPECT_LE(List[Index - 1]->SortPriority, List[Index]->SortPriority);
        }
    }
    // The dropped ones are finished; they do not loop.
    EXPECT_TRUE(List[0]->IsDone());
}

TEST_F(FScheduling, PlaybacksAtOrBelowTheThresholdNeverPlay) {
    MakeVoices(4);
    TArray<FWavePlayback*> List = MakePlaybacks({0.0001f, 0.0f, 0.5f});
    EXPECT_EQ(Tick(List, 4), 2);
    EXPECT_EQ(Pool.NumIdle(), 3);
    EXPECT_EQ(Pool.FindVoice(List[2])->GetBoundPlayback(), List[2]);
}

TEST_F(FScheduling, DroppedPlaybacksThatLoopOrMustStayActiveAreNotFinished) {
    MakeVoices(1);
    FPlayingSound Staying;
    Staying.Flags |= FPlayingSound::ShouldRemainActiveIfDropped;
    TArray<FWavePlayback*> List = MakePlaybacks({0.1f, 0.2f, 0.3f, 0.9f});
    List[0]->LoopMode = LOOP_Endless;
    List[1]->OwnerSound = &Staying;
    List[2]->SetDone(false);
    Tick(List, 1);
    EXPECT_FALSE(List[0]->IsDone());
    EXPECT_FALSE(List[1]->IsDone());
    EXPECT_TRUE(List[2]->IsDone());
}

TEST_F(FScheduling, VoicesFollowTheAudibleSetAcrossTicks) {
    MakeVoices(2);
    TArray<FWavePlayback*> List = MakePlaybacks({0.5f, 0.6f});
    Tick(List, 2);
    auto* Kept = static_cast<FFakeVoice*>(Pool.FindVoice(List[1]));
    FAudioVoice* Lost = Pool.FindVoice(List[0]);
    ASSERT_TRUE(Kept && Lost);

    // The first playback is no longer produced: its voice is stopped and free again, and the
    // kept one is only updated.
    TArray<FWavePlayback*> Next = {List[1]};
    Tick(Next, 2);
    EXPECT_EQ(Lost->GetBoundPlayback(), nullptr);
    EXPECT_TRUE(List[0]->IsDone());
    EXPECT_EQ(Pool.FindVoice(List[1]), Kept);
    EXPECT_EQ(Kept->Updates, 1);
    EXPECT_EQ(Pool.NumIdle(), 1);
}

TEST_F(FScheduling, VoiceUnheardForSixtyTicksIsStopped) {
    MakeVoices(1);
    TArray<FWavePlayback*> List = MakePlaybacks({0.5f});
    Tick(List, 1);
    Tick(List, 1);  // bound last tick: heard from this one on
    FAudioVoice* Voice = Pool.FindVoice(List[0]);
    // Seen every tick but never heard: stopped once more than 60 ticks have passed.
    List[0]->SortPriority = 0.0f;
    for (int Index = 0; Index < 60; ++Index) {
        ++TickCount;
        Pool.RetireStale(List, 0, TickCount);
    }
    EXPECT_EQ(Voice->GetBoundPlayback(), List[0]);
    ++TickCount;
    Pool.RetireStale(List, 0, TickCount);
    EXPECT_EQ(Voice->GetBoundPlayback(), nullptr);
}

TEST_F(FScheduling, PausedGameStartsOnlyUISoundsAndRefusedBindingsFreeTheVoice) {
    MakeVoices(2);
    TArray<FWavePlayback*> List = MakePlaybacks({0.5f, 0.6f});
    List[0]->ClassFlags |= FWavePlayback::IsUISoundClass;
    Tick(List, 2, false);
    EXPECT_NE(Pool.FindVoice(List[0]), nullptr);
    EXPECT_EQ(Pool.FindVoice(List[1]), nullptr);

    for (FAudioVoice* Voice : Pool.GetVoices()) static_cast<FFakeVoice*>(Voice)->bRefuse = true;
    List[1]->SetDone(false);
    Tick(List, 2);
    EXPECT_EQ(Pool.FindVoice(List[1]), nullptr);
    EXPECT_TRUE(List[1]->IsDone());
    EXPECT_EQ(Pool.NumIdle(), 1);
}

}  // namespace
