/*
 * Looks up a playing sound's wave playbacks and reads and writes its named instance parameters.
 * Both lookups are linear scans: playbacks are matched on NodeKey and parameters on name. The
 * setters create an entry the first time a name is used, while the finders only read. A None name
 * is never stored and never found. Each entry has one slot per type, so a float and an int set
 * under the same name share one entry.
 */
#include "Audio/WavePlayback.h"

// Returns the first playback whose key matches, or null if none does.
FWavePlayback* FPlayingSound::LookupWavePlayback(uint64 Key) const {
    for (FWavePlayback* Playback : Playbacks) {
        if (Playback->NodeKey == Key) return Playback;
    }
    return nullptr;
}

FAudioComponentParam* FPlayingSound::FindOrAddParameter(FName Name) {
    if (Name.IsNone()) return nullptr;
    for (FAudioComponentParam& Param : InstanceParameters) {
        if (Param.ParamName == Name) return &Param;
    }
    // AddDefaulted returns the index of the new default entry. A later add may reallocate the
    // array, so any pointer returned here is valid only until the next parameter is added.
    FAudioComponentParam& Added = InstanceParameters[InstanceParameters.AddDefaulted()];
    Added.ParamName = Name;
    return &Added;
}

void FPlayingSound::SetFloatParameter(FName Name, float Value) {
    if (FAudioComponentParam* Param = FindOrAddParameter(Name)) Param->FloatParam = Value;
}

void FPlayingSound::SetBoolParameter(FName Name, bool Value) {
    if (FAudioComponentParam* Param = FindOrAddParameter(Name)) Param->BoolParam = Value;
}

void FPlayingSound::SetIntParameter(FName Name, int32 Value) {
    if (FAudioComponentParam* Param = FindOrAddParameter(Name)) Param->IntParam = Value;
}

void FPlayingSound::SetWaveParameter(FName Name, USoundWave* Value) {
    if (FAudioComponentParam* Param = FindOrAddParameter(Name)) Param->SoundWaveParam = Value;
}

namespace {

const FAudioComponentParam* FindAudioParam(const TArray<FAudioComponentParam>& Params, FName Name) {
    if (Name.IsNone()) return nullptr;
    for (const FAudioComponentParam& Param : Params) {
        if (Param.ParamName == Name) return &Param;
    }
    return nullptr;
}

}  // namespace

// OutValue is left untouched when the name is missing, so a caller can preload it with a default.
// The other three finders behave the same way.
bool FPlayingSound::FindFloatParameter(FName Name, float& OutValue) const {
    const FAudioComponentParam* Param = FindAudioParam(InstanceParameters, Name);
    if (Param) OutValue = Param->FloatParam;
    return Param != nullptr;
}

bool FPlayingSound::FindBoolParameter(FName Name, bool& OutValue) const {
    const FAudioComponentParam* Param = FindAudioParam(InstanceParameters, Name);
    if (Param) OutValue = Param->BoolParam;
    return Param != nullptr;
}

bool FPlayingSound::FindIntParameter(FName Name, int32& OutValue) const {
    const FAudioComponentParam* Param = FindAudioParam(InstanceParameters, Name);
    if (Param) OutValue = Param->IntParam;
    return Param != nullptr;
}

bool FPlayingSound::FindWaveParameter(FName Name, USoundWave*& OutValue) const {
    const FAudioComponentParam* Param = FindAudioParam(InstanceParameters, Name);
    if (Param) OutValue = Param->SoundWaveParam;
    return Param != nullptr;
}
