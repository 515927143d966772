// Audio platform stand-in: an engine whose mix is pulled by its caller instead of played, for
// exact checks of what the voices produce.
#pragma once

#include "XAudio2.h"

// Like XAudio2Create, but the mastering voice opens no output device: the mix is produced only
// by XAudio2PullMix. Its one device reports DefaultChannels channels (mask by count: 1 centre,
// 2 front pair, 6 the 5.1 layout) at DefaultSampleRate.
HRESULT XAudio2CreateForPull(IXAudio2** Engine, UINT32 DefaultChannels = 2, UINT32 DefaultSampleRate = 48000);

// Mixes the next Frames frames of an engine made by XAudio2CreateForPull into Output
// (interleaved floats, the mastering voice's channel count). Runs the voice callbacks on the
// calling thread. XAUDIO2_E_INVALID_CALL without a mastering voice or for an engine that plays
// through a device.
HRESULT XAudio2PullMix(IXAudio2* Engine, float* Output, UINT32 Frames);
