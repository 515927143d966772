/*
 * Binds a fixed set of voices to wave playbacks. The pool keeps three collections: Voices holds
 * every voice and owns it, Idle holds the voices free to bind, and Bound maps each bound playback
 * to its voice. RankAudible sorts the playbacks and returns the first audible index. RetireStale
 * takes that index, stops voices whose playback was not seen this tick or stayed silent too long,
 * and marks the rest dropped. AssignVoices then updates voices that are already bound and binds
 * idle voices to the remaining playbacks. Stopping a voice goes back through Release, which
 * returns it to Idle and removes its Bound entry.
 */
#include "Audio/AudioVoicePool.h"

#include "Audio/AudioChunkStreamer.h"
#include "Audio/AudioVoice.h"
#include "Audio/WavePlayback.h"

void FAudioVoice::Stop() {
    // The playback is read before anything is cleared, because Release needs it to find and remove
    // the voice's Bound entry.
    FWavePlayback* Playback = BoundPlayback;
    FAudioChunkStreamer::Get().RemoveStreamingSource(this);
    Pool.Release(this, Playback);
    // The playback's finish hooks are the playing sound's to run; the voice only marks it done.
    if (Playback && !Playback->IsDone()) Playback->SetDone(true);
    BoundPlayback = nullptr;
    Buffer = nullptr;
    bRunning = false;
    bHeld = false;
}

FAudioVoicePool::~FAudioVoicePool() { Empty(); }

void FAudioVoicePool::Add(FAudioVoice* Voice) {
    // The index is the voice's position in Voices, so voices are numbered from 0 in the order they
    // were added.
    Voice->AssignVoiceIndex(Voices.Num());
    Voices.Add(Voice);
    Idle.Add(Voice);
}

void FAudioVoicePool::Empty() {
    // Stop runs before delete so each voice leaves the streamer and the pool's maps. The voice
    // that Stop puts back into Idle is discarded when Idle is emptied below.
    for (FAudioVoice* Voice : Voices) {
        Voice->Stop();
        delete Voice;
    }
    Voices.Empty();
    Idle.Empty();
    Bound.Empty();
}

FAudioVoice* FAudioVoicePool::FindVoice(const FWavePlayback* Playback) const { return Bound.FindRef(Playback); }

void FAudioVoicePool::Release(FAudioVoice* Voice, const FWavePlayback* Playback) {
    // The Contains check keeps Idle free of duplicates when a voice that is already idle is
    // stopped again, as Empty does.
    if (!Idle.Contains(Voice)) Idle.Add(Voice);
    // The entry is removed only if it still points at this voice, so a playback that has since
    // been bound to another voice keeps that binding.
    if (Playback && Bound.FindRef(Playback) == Voice) Bound.Remove(Playback);
}

int32 FAudioVoicePool::RankAudible(TArray<FWavePlayback*>& Playbacks, int32 MaxChannels) {
    // The sort is ascending, so the loudest playbacks end up at the back of the array.
    Playbacks.Sort([](const FWavePlayback* A, const FWavePlayback* B) { return A->SortPriority < B->SortPriority; });
    // Only the last MaxChannels entries can be audible. For example, 10 playbacks with 4 channels
    // give First = 6.
    int32 First = Playbacks.Num() > MaxChannels ? Playbacks.Num() - MaxChannels : 0;
    while (First < Playbacks.Num() && Playbacks[First]->SortPriority <= AudibleThreshold) ++First;
    // Quiet entries at the front of that window are skipped. If entries 6 and 7 are at or below
    // AudibleThreshold, the function returns 8, and every entry from there to the end is audible.
    return First;
}

void FAudioVoicePool::MarkDropped(FWavePlayback& Playback) {
    // An endless loop, or a sound whose owner reports RemainsActiveIfDropped, stays not-done and
    // can get a voice on a later tick; any other playback is marked done.
    const bool bKeep = Playback.LoopMode == LOOP_Endless ||
                       (Playback.OwnerSound && Playback.OwnerSound->RemainsActiveIfDropped());
    Playback.SetDone(!bKeep);
}

void FAudioVoicePool::RetireStale(const TArray<FWavePlayback*>& Playbacks, int32 FirstAudible, uint64 TickCount) {
    // The count is truncated to 32 bits to fit the stored tick fields.
    const int32 Tick = int32(uint32(TickCount));
    for (int32 Index = FirstAudible; Index < Playbacks.Num(); ++Index) {
        if (FAudioVoice* Voice = FindVoice(Playbacks[Index])) {
            Voice->LastTickSeen = Tick;
            if (Playbacks[Index]->SortPriority > AudibleThreshold) Voice->LastTickHeard = Tick;
        }
    }
    for (FAudioVoice* Voice : Voices) {
        if (!Voice->GetBoundPlayback()) continue;
        // The stored ticks are 32-bit and compared sign-extended with the 64-bit count.
        const bool bUnseen = int64(Voice->LastTickSeen) != int64(TickCount);
        // For example, with LastTickHeard at 100 and a limit of 50 ticks, the voice stops from
        // tick 151 onwards.
        const bool bLongSilent = uint64(int64(Voice->LastTickHeard)) + MaxSilentTicks < TickCount;
        if (bUnseen || bLongSilent) Voice->Stop();
    }
    // The playbacks below FirstAudible were not seen this tick, so their voices have already been
    // stopped by the loop above.
    for (int32 Index = 0; Index < FirstAudible; ++Index) MarkDropped(*Playbacks[Index]);
}

bool FAudioVoicePool::MayStartVoice(const FWavePlayback& Playback) const {
    return FAudioChunkStreamer::Get().MayStartStreamingSource(&Playback);
}

void FAudioVoicePool::AssignVoices(const TArray<FWavePlayback*>& Playbacks, int32 FirstAudible, bool bGameTicking) {
    for (int32 Index = FirstAudible; Index < Playbacks.Num(); ++Index) {
        FWavePlayback* Playback = Playbacks[Index];
        // While the game is not ticking, only UI playbacks are updated or bound. The other
        // playbacks are left untouched, not dropped.
        if (!bGameTicking && !Playback->IsUISound()) continue;
        if (FAudioVoice* Voice = FindVoice(Playback)) {
            Voice->Update();
            continue;
        }
        // A refusal from the streamer or an empty Idle set drops the playback; MarkDropped still
        // keeps looping playbacks alive.
        if (!MayStartVoice(*Playback) || Idle.Num() == 0) {
            MarkDropped(*Playback);
            continue;
        }
        FAudioVoice* Voice = Idle.Pop();
        if (Voice->BindPlayback(Playback)) {
            FAudioChunkStreamer::Get().AddStreamingSource(Voice);
            // A streamed voice beyond the streams limit was stopped again at once.
            if (Voice->GetBoundPlayback() != Playback) continue;
            // The playback is recorded in Bound only after the streamer has kept the voice.
            Bound.Add(Playback, Voice);
            Voice->Play();
        } else {
            MarkDropped(*Playback);
            // A failed bind returns the popped voice to Idle so it is not lost.
            Idle.Add(Voice);
        }
    }
}
