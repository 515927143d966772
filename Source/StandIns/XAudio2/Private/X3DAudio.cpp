/*
 * Computes 3D audio settings for one emitter heard by one listener. X3DAudioInitialize copies a
 * tagged FInstance into the caller's opaque handle, and X3DAudioCalculate copies it back out and
 * does nothing unless the tag matches. Calculate derives a volume from distance and from both
 * cones, then builds the matrix by panning each source channel around the sorted ring of the
 * mask's speakers with Pan. It also fills the reverb level, Doppler values and angle when their
 * flags ask, and zeroes delays and opens the filters fully.
 */
#include "X3DAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Layout of the instance handle: a tag (so a handle never initialised is ignored), the speaker
// mask and the speed of sound.
constexpr std::uint32_t HandleTag = 0x33444155;  // "UAD3"

struct FInstance {
    std::uint32_t Tag;
    std::uint32_t SpeakerMask;
    float SpeedOfSound;
};
static_assert(sizeof(FInstance) <= X3DAUDIO_HANDLE_BYTESIZE);

struct FVector {
    float X, Y, Z;
};

FVector ToVector(const X3DAUDIO_VECTOR& V) { return {V.x, V.y, V.z}; }
FVector operator-(FVector A, FVector B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
FVector operator+(FVector A, FVector B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
FVector operator*(FVector A, float S) { return {A.X * S, A.Y * S, A.Z * S}; }
float Dot(FVector A, FVector B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
float Length(FVector A) { return std::sqrt(Dot(A, A)); }
// Left-handed: Cross(top, front) points to the right.
FVector Cross(FVector A, FVector B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

// Azimuths of the mask's speakers, radians clockwise from the front. The low-frequency speaker
// has none: it is never panned to.
constexpr float NoAzimuth = 1000.0f;
// Bits with no case, the low-frequency one among them, give NoAzimuth, which keeps them out of the
// panning ring while they still take a channel index.
float SpeakerAzimuth(std::uint32_t Bit) {
    switch (Bit) {
        case SPEAKER_FRONT_LEFT: return -X3DAUDIO_PI / 6.0f;
        case SPEAKER_FRONT_RIGHT: return X3DAUDIO_PI / 6.0f;
        case SPEAKER_FRONT_CENTER: return 0.0f;
        case SPEAKER_BACK_LEFT: return -X3DAUDIO_PI * 0.75f;
        case SPEAKER_BACK_RIGHT: return X3DAUDIO_PI * 0.75f;
        case SPEAKER_FRONT_LEFT_OF_CENTER: return -X3DAUDIO_PI / 12.0f;
        case SPEAKER_FRONT_RIGHT_OF_CENTER: return X3DAUDIO_PI / 12.0f;
        case SPEAKER_BACK_CENTER: return X3DAUDIO_PI;
        case SPEAKER_SIDE_LEFT: return -X3DAUDIO_PI / 2.0f;
        case SPEAKER_SIDE_RIGHT: return X3DAUDIO_PI / 2.0f;
        default: return NoAzimuth;
    }
}

float EvaluateCurve(const X3DAUDIO_DISTANCE_CURVE* Curve, float Distance) {
    const X3DAUDIO_DISTANCE_CURVE_POINT* Points = Curve->pPoints;
    if (!Points || Curve->PointCount == 0) return 0.0f;
    if (Distance <= Points[0].Distance) return Points[0].DSPSetting;
    for (UINT32 Index = 1; Index < Curve->PointCount; ++Index) {
        const X3DAUDIO_DISTANCE_CURVE_POINT& A = Points[Index - 1];
        const X3DAUDIO_DISTANCE_CURVE_POINT& B = Points[Index];
        if (Distance <= B.Distance) {
            const float Span = B.Distance - A.Distance;
            // Two points at one distance give the later setting instead of dividing by zero.
            const float T = Span > 0.0f ? (Distance - A.Distance) / Span : 1.0f;
            return A.DSPSetting + (B.DSPSetting - A.DSPSetting) * T;
        }
    }
    return Points[Curve->PointCount - 1].DSPSetting;
}

// The cone's value for a direction Angle radians off its axis: inner inside the inner cone,
// outer outside the outer cone, linear in angle between.
float ConeValue(const X3DAUDIO_CONE& Cone, float Angle, float Inner, float Outer) {
    // The cone angles are full widths, so they are halved to compare with the angle off the axis:
    // with widths of 60 and 120 degrees, 45 degrees off axis lands halfway between the two values.
    const float HalfInner = Cone.InnerAngle * 0.5f;
    const float HalfOuter = Cone.OuterAngle * 0.5f;
    if (Angle <= HalfInner) return Inner;
    if (Angle >= HalfOuter) return Outer;
    // Reached only with HalfInner < Angle < HalfOuter, so the divisor is never zero.
    return Inner + (Outer - Inner) * (Angle - HalfInner) / (HalfOuter - HalfInner);
}

// A zero-length vector has no direction and gives 0; the clamp keeps rounding from pushing the
// cosine outside acos's domain.
float AngleBetween(FVector A, FVector B) {
    const float Lengths = Length(A) * Length(B);
    if (Lengths <= 0.0f) return 0.0f;
    return std::acos(std::clamp(Dot(A, B) / Lengths, -1.0f, 1.0f));
}

struct FSpeaker {
    UINT32 Channel;
    float Azimuth;
};

// Constant-power pan of a direction between the two speakers around it, blended towards an even
// spread (power 1 in total) by Spread (1: all spread). Gains go to Gains[channel].
void Pan(const std::vector<FSpeaker>& Ring, float Azimuth, float Spread, float* Gains) {
    // Ring must be sorted by rising azimuth, and Gains needs an entry for every Channel; gains are
    // added, not overwritten. With four speakers and Spread 1, each gets 0.5.
    if (Ring.empty()) return;
    const float Even = 1.0f / std::sqrt(float(Ring.size()));
    for (const FSpeaker& Speaker : Ring) Gains[Speaker.Channel] += Spread * Even;
    const float Directed = 1.0f - Spread;
    if (Directed <= 0.0f) return;
    if (Ring.size() == 1) {
        Gains[Ring[0].Channel] += Directed;
        return;
    }
    // Speakers that do not surround the listener (a stereo pair, say) leave a gap wider than
    // half the circle behind: a sound from there is heard from its mirror image in front, and a
    // sound beyond the outermost speaker stays on that speaker rather than leaking across the gap.
    float WidestGap = Ring.front().Azimuth + X3DAUDIO_2PI - Ring.back().Azimuth;
    // Compares each neighbouring gap with the wrap-around one from the last speaker to the first;
    // a stereo pair at plus and minus π/6 leaves a 5π/3 gap, so the folding below applies.
    for (std::size_t Index = 1; Index < Ring.size(); ++Index) {
        WidestGap = std::max(WidestGap, Ring[Index].Azimuth - Ring[Index - 1].Azimuth);
    }
    if (WidestGap > X3DAUDIO_PI) {
        // Mirrors rear directions to the front: 2π/3, behind on the right, becomes π/3, and the
        // clamp then moves it to π/6, the right speaker alone.
        if (Azimuth > X3DAUDIO_PI * 0.5f) Azimuth = X3DAUDIO_PI - Azimuth;
        if (Azimuth < -X3DAUDIO_PI * 0.5f) Azimuth = -X3DAUDIO_PI - Azimuth;
        Azimuth = std::clamp(Azimuth, Ring.front().Azimuth, Ring.back().Azimuth);
    }
    // Looks for the clockwise arc holding the azimuth; the last pair wraps from the final speaker
    // to the first, its arc made positive by adding 2π. For the stereo pair, azimuth 0 gives T =
    // 0.5 and each side gets cos(π/4) ≈ 0.707 of Directed, keeping the power constant.
    for (std::size_t Index = 0; Index < Ring.size(); ++Index) {
        const FSpeaker& From = Ring[Index];
        const FSpeaker& To = Ring[(Index + 1) % Ring.size()];
        float Arc = To.Azimuth - From.Azimuth;
        if (Arc <= 0.0f) Arc += X3DAUDIO_2PI;
        float Offset = Azimuth - From.Azimuth;
        while (Offset < 0.0f) Offset += X3DAUDIO_2PI;
        while (Offset >= X3DAUDIO_2PI) Offset -= X3DAUDIO_2PI;
        if (Offset <= Arc) {
            const float T = Offset / Arc;
            Gains[From.Channel] += Directed * std::cos(T * X3DAUDIO_PI * 0.5f);
            Gains[To.Channel] += Directed * std::sin(T * X3DAUDIO_PI * 0.5f);
            return;
        }
    }
}

}  // namespace

// A NaN speed fails the > test and is rejected. The whole handle is zeroed before the copy, so the
// bytes past FInstance are defined.
HRESULT X3DAudioInitialize(UINT32 SpeakerChannelMask, float SpeedOfSound, X3DAUDIO_HANDLE Instance) {
    if (!Instance) return E_POINTER;
    if (SpeakerChannelMask == 0 || !(SpeedOfSound > 0.0f) || !std::isfinite(SpeedOfSound)) return E_INVALIDARG;
    const FInstance Value{HandleTag, SpeakerChannelMask, SpeedOfSound};
    std::memset(Instance, 0, X3DAUDIO_HANDLE_BYTESIZE);
    std::memcpy(Instance, &Value, sizeof(Value));
    return S_OK;
}

void X3DAudioCalculate(const X3DAUDIO_HANDLE Instance, const X3DAUDIO_LISTENER* Listener,
                       const X3DAUDIO_EMITTER* Emitter, UINT32 Flags, X3DAUDIO_DSP_SETTINGS* Settings) {
    // On any rejection here or below, nothing in Settings is written.
    if (!Instance || !Listener || !Emitter || !Settings) return;
    FInstance Handle;
    std::memcpy(&Handle, Instance, sizeof(Handle));
    if (Handle.Tag != HandleTag || Emitter->ChannelCount == 0 || Settings->SrcChannelCount != Emitter->ChannelCount) {
        return;
    }

    const FVector Front = ToVector(Listener->OrientFront);
    const FVector Top = ToVector(Listener->OrientTop);
    const FVector Right = Cross(Top, Front);
    const FVector ListenerPosition = ToVector(Listener->Position);
    const FVector EmitterPosition = ToVector(Emitter->Position);
    const FVector ToEmitter = EmitterPosition - ListenerPosition;
    const float Distance = Length(ToEmitter);
    // Every curve is read at the distance divided by this scaler: with scaler 10, an emitter 25
    // away reads the curves at 2.5.
    const float Scaler = Emitter->CurveDistanceScaler > 0.0f ? Emitter->CurveDistanceScaler : 1.0f;
    const float Normalised = Distance / Scaler;

    // Without a curve, volume is 1 within one scaled unit and its inverse beyond, so normalised
    // distance 4 gives 0.25.
    float Volume = Emitter->pVolumeCurve ? EvaluateCurve(Emitter->pVolumeCurve, Normalised)
                                         : (Normalised <= 1.0f ? 1.0f : 1.0f / Normalised);
    float ReverbScale = 1.0f;
    const FVector EmitterFront = ToVector(Emitter->OrientFront);
    const float EmitterAngle = AngleBetween(EmitterFront, ListenerPosition - EmitterPosition);
    // With the emitter at the listener there is no direction, so the cones are skipped.
    if (Emitter->pCone && Distance > 0.0f) {
        const X3DAUDIO_CONE& Cone = *Emitter->pCone;
        Volume *= ConeValue(Cone, EmitterAngle, Cone.InnerVolume, Cone.OuterVolume);
        ReverbScale *= ConeValue(Cone, EmitterAngle, Cone.InnerReverb, Cone.OuterReverb);
    }
    if (Listener->pCone && Distance > 0.0f) {
        const X3DAUDIO_CONE& Cone = *Listener->pCone;
        const float Angle = AngleBetween(Front, ToEmitter);
        Volume *= ConeValue(Cone, Angle, Cone.InnerVolume, Cone.OuterVolume);
        ReverbScale *= ConeValue(Cone, Angle, Cone.InnerReverb, Cone.OuterReverb);
    }

    if ((Flags & X3DAUDIO_CALCULATE_MATRIX) && Settings->pMatrixCoefficients) {
        // Destination channel i is the i-th speaker of the mask.
        std::vector<FSpeaker> Ring;
        int LowFrequencyChannel = -1;
        UINT32 SpeakerCount = 0;
        // Channel numbers count every bit set in the mask, in bit order, so speakers without an
        // azimuth or past DstChannelCount still use one up; front left, front right and low
        // frequency become channels 0, 1 and 2.
        for (UINT32 Bit = 0; Bit < 32; ++Bit) {
            const std::uint32_t Speaker = 1u << Bit;
            if (!(Handle.SpeakerMask & Speaker)) continue;
            const UINT32 Channel = SpeakerCount++;
            if (Channel >= Settings->DstChannelCount) continue;
            if (Speaker == SPEAKER_LOW_FREQUENCY) {
                LowFrequencyChannel = int(Channel);
            } else if (SpeakerAzimuth(Speaker) != NoAzimuth) {
                Ring.push_back({Channel, SpeakerAzimuth(Speaker)});
            }
        }
        // Front-centre speakers drop out of panning only while other speakers remain, so that
        // channel gets no panned gain.
        if ((Flags & X3DAUDIO_CALCULATE_ZEROCENTER) && Ring.size() > 1) {
            std::erase_if(Ring, [](const FSpeaker& Speaker) { return Speaker.Azimuth == 0.0f; });
        }
        std::sort(Ring.begin(), Ring.end(), [](const FSpeaker& A, const FSpeaker& B) { return A.Azimuth < B.Azimuth; });

        const UINT32 Sources = Settings->SrcChannelCount;
        const UINT32 Destinations = Settings->DstChannelCount;
        // The coefficient for source S and destination D sits at D * Sources + S; zeroing first
        // leaves speakers outside the ring silent.
        std::fill(Settings->pMatrixCoefficients, Settings->pMatrixCoefficients + std::size_t(Sources) * Destinations, 0.0f);
        const FVector EmitterRight = Cross(ToVector(Emitter->OrientTop), EmitterFront);
        std::vector<float> Gains(Destinations);
        for (UINT32 Source = 0; Source < Sources; ++Source) {
            FVector Position = EmitterPosition;
            // Each channel of a multi-channel emitter sits ChannelRadius from its position, at its
            // azimuth clockwise from the emitter's front.
            if (Sources > 1 && Emitter->pChannelAzimuths) {
                const float Azimuth = Emitter->pChannelAzimuths[Source];
                Position = Position + (EmitterRight * std::sin(Azimuth) + EmitterFront * std::cos(Azimuth)) *
                                          Emitter->ChannelRadius;
            }
            const FVector Relative = Position - ListenerPosition;
            const float ChannelDistance = Length(Relative);
            const float Azimuth = std::atan2(Dot(Relative, Right), Dot(Relative, Front));
            // At the listener there is no direction: the sound is everywhere.
            float Spread = 1.0f;
            // Inside InnerRadius the sound spreads as it nears the listener: InnerRadius 2 at
            // distance 0.5 gives 0.75; no inner radius means fully directed.
            if (ChannelDistance > 0.0f) {
                Spread = Emitter->InnerRadius > 0.0f ? 1.0f - std::min(1.0f, ChannelDistance / Emitter->InnerRadius) : 0.0f;
            }
            std::fill(Gains.begin(), Gains.end(), 0.0f);
            Pan(Ring, Azimuth, Spread, Gains.data());
            if (LowFrequencyChannel >= 0) {
                // The redirected low-frequency gain is the mean of the ring's gains and takes
                // Volume here, because the write loop below leaves that channel unscaled; with
                // neither redirect nor curve it keeps the 0 Pan leaves it.
                if (Flags & X3DAUDIO_CALCULATE_REDIRECT_TO_LFE) {
                    float Sum = 0.0f;
                    for (const FSpeaker& Speaker : Ring) Sum += Gains[Speaker.Channel];
                    Gains[LowFrequencyChannel] = Ring.empty() ? 0.0f : Sum / float(Ring.size());
                    Gains[LowFrequencyChannel] *= Volume;
                } else if (Emitter->pLFECurve) {
                    // The low-frequency curve replaces the volume curve for that speaker.
                    Gains[LowFrequencyChannel] = EvaluateCurve(Emitter->pLFECurve, Normalised);
                }
            }
            for (UINT32 Destination = 0; Destination < Destinations; ++Destination) {
                const float Level = int(Destination) == LowFrequencyChannel ? Gains[Destination] : Gains[Destination] * Volume;
                Settings->pMatrixCoefficients[std::size_t(Destination) * Sources + Source] = std::isfinite(Level) ? Level : 0.0f;
            }
        }
    }
    if ((Flags & X3DAUDIO_CALCULATE_DELAY) && Settings->pDelayTimes) {
        std::fill(Settings->pDelayTimes, Settings->pDelayTimes + Settings->DstChannelCount, 0.0f);
    }
    if (Flags & X3DAUDIO_CALCULATE_LPF_DIRECT) Settings->LPFDirectCoefficient = 1.0f;
    if (Flags & X3DAUDIO_CALCULATE_LPF_REVERB) Settings->LPFReverbCoefficient = 1.0f;
    if (Flags & X3DAUDIO_CALCULATE_REVERB) {
        // Both cones' reverb values scale the curve's level.
        Settings->ReverbLevel = Emitter->pReverbCurve ? EvaluateCurve(Emitter->pReverbCurve, Normalised) * ReverbScale : 0.0f;
    }
    if (Flags & X3DAUDIO_CALCULATE_DOPPLER) {
        float Factor = 1.0f;
        float EmitterComponent = 0.0f;
        float ListenerComponent = 0.0f;
        if (Distance > 0.0f) {
            // Velocities are projected on the unit vector from emitter to listener, so an
            // approaching emitter and a receding listener both count as positive.
            const FVector ToListener = (ListenerPosition - EmitterPosition) * (1.0f / Distance);
            const float Speed = Handle.SpeedOfSound;
            EmitterComponent = Dot(ToVector(Emitter->Velocity), ToListener) * Emitter->DopplerScaler;
            ListenerComponent = Dot(ToVector(Listener->Velocity), ToListener) * Emitter->DopplerScaler;
            // A source at the speed of sound would divide by zero; moving listeners can at most
            // silence the pitch (factor 0), never make it negative.
            const float Approach = std::min(EmitterComponent, Speed * 0.99f);
            // With speed 343 and an emitter approaching at 34.3, the factor is 343 / 308.7 ≈ 1.11.
            Factor = std::max(0.0f, Speed - ListenerComponent) / (Speed - Approach);
        }
        Settings->DopplerFactor = Factor;
        Settings->EmitterVelocityComponent = EmitterComponent;
        Settings->ListenerVelocityComponent = ListenerComponent;
    }
    if (Flags & X3DAUDIO_CALCULATE_EMITTER_ANGLE) Settings->EmitterToListenerAngle = EmitterAngle;
    // Written on every call that passes the checks, whatever the flags.
    Settings->EmitterToListenerDistance = Distance;
}
