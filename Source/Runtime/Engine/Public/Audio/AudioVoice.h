// A voice of the audio back end: the device binds it to one wave playback at a time. Subclasses
// make the platform voice; the base keeps what the device's scheduling reads and writes.
// Game thread only.
#pragma once

#include "CoreTypes.h"

class FAudioVoicePool;
class FSoundBuffer;
struct FWavePlayback;

class FAudioVoice {
public:
    explicit FAudioVoice(FAudioVoicePool& InPool) : Pool(InPool) {}
    virtual ~FAudioVoice() = default;
    FAudioVoice(const FAudioVoice&) = delete;
    FAudioVoice& operator=(const FAudioVoice&) = delete;

    // Binds the playback and prepares the platform voice; false (nothing bound) when it cannot.
    virtual bool BindPlayback(FWavePlayback* Playback) = 0;
    // Applies the bound playback's volume, pitch and position; every frame while bound.
    virtual void Update() = 0;
    virtual void Play() = 0;
    // Ends the binding: subclasses stop their platform voice and then call this, which gives the
    // voice back to the pool and unbinds it.
    virtual void Stop();
    virtual void Pause() = 0;
    virtual bool IsFinished() = 0;
    virtual void AssignVoiceIndex(int32 Index) { VoiceIndex = Index; }
    // For a voice of a streamed wave: the chunk its decoder is in and the byte offset within it;
    // -1 when it plays no chunk.
    virtual int32 GetPlayingChunkIndex() const { return -1; }
    virtual int32 GetPlayingChunkOffset() const { return -1; }

    FWavePlayback* GetBoundPlayback() const { return BoundPlayback; }
    bool IsRunning() const { return bRunning; }
    bool IsHeld() const { return bHeld; }

    // Device ticks (truncated to 32 bits) at which the scheduling last saw this voice's playback
    // among the audible ones, and last heard it with a priority above the audible threshold.
    int32 LastTickSeen = 0;
    int32 LastTickHeard = 0;

protected:
    FAudioVoicePool& Pool;
    FWavePlayback* BoundPlayback = nullptr;
    FSoundBuffer* Buffer = nullptr;
    bool bRunning = false;
    bool bHeld = false;
    bool bSendsToReverb = false;
    float StereoBleed = 0.0f;
    float LFEBleed = 0.5f;
    float HFGainLevel = 1.0f;
    int32 VoiceIndex = -1;
};
