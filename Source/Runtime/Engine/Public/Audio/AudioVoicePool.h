// The audio device's voices and how wave playbacks get them. Each device tick ranks the wave
// playbacks its playing sounds produced, keeps the most important ones (at most one per voice)
// on voices, stops voices whose playback fell out of the audible set and binds free voices to
// the audible playbacks that have none. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"

class FAudioVoice;
struct FWavePlayback;

class FAudioVoicePool {
public:
    // A priority at or below this is never heard, even with voices free.
    static constexpr float AudibleThreshold = 0.0001f;
    // A bound voice whose playback has not been heard for more ticks than this is stopped.
    static constexpr uint64 MaxSilentTicks = 60;

    FAudioVoicePool() = default;
    ~FAudioVoicePool();
    FAudioVoicePool(const FAudioVoicePool&) = delete;
    FAudioVoicePool& operator=(const FAudioVoicePool&) = delete;

    // Takes ownership; the voice learns its index and starts free.
    void Add(FAudioVoice* Voice);
    // Stops and deletes every voice.
    void Empty();
    int32 Num() const { return Voices.Num(); }
    const TArray<FAudioVoice*>& GetVoices() const { return Voices; }
    int32 NumIdle() const { return Idle.Num(); }
    FAudioVoice* FindVoice(const FWavePlayback* Playback) const;

    // Sorts Playbacks by ascending priority and returns the index of the first audible one: the
    // last MaxChannels at most, without those at or below the audible threshold.
    static int32 RankAudible(TArray<FWavePlayback*>& Playbacks, int32 MaxChannels);
    // Stops voices whose playback is no longer audible or was not heard for a while, and marks
    // the playbacks below FirstAudible as dropped.
    void RetireStale(const TArray<FWavePlayback*>& Playbacks, int32 FirstAudible, uint64 TickCount);
    // Gives every audible playback a voice, in ascending priority; while the game is paused only
    // UI sounds get new voices or updates.
    void AssignVoices(const TArray<FWavePlayback*>& Playbacks, int32 FirstAudible, bool bGameTicking);

    // A dropped playback is finished unless it loops for ever or its sound stays active when
    // dropped; no one is notified.
    static void MarkDropped(FWavePlayback& Playback);

    // Called by FAudioVoice::Stop: the voice is free again (once) and no longer plays Playback.
    void Release(FAudioVoice* Voice, const FWavePlayback* Playback);

private:
    // Whether a playback may take a voice now: a streamed wave's only within the streams limit.
    bool MayStartVoice(const FWavePlayback& Playback) const;

    TArray<FAudioVoice*> Voices;
    // Free voices: taken from the end and returned to the end.
    TArray<FAudioVoice*> Idle;
    TMap<const FWavePlayback*, FAudioVoice*> Bound;
};
