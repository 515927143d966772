// The Ogg container and Vorbis decoder libraries are not needed to start the program: they are
// loaded when the audio device initialises (or at the first decode) and stay loaded for the rest
// of the process. When they cannot be loaded, compressed sounds simply do not open.
#pragma once

// Loads the Ogg, Vorbis and Vorbis file-level libraries and resolves the decoding functions. Only
// the first call does any work; later calls return at once, also when the first one failed (a
// failed load is not retried). Safe to call from any thread.
void LoadOggVorbisModules();

// True when the libraries loaded and every decoding function was found. Loads them first if no
// call did yet.
bool AreOggVorbisModulesLoaded();
