// A duration: a signed count of 100-nanosecond ticks, the unit of FDateTime.
#pragma once

#include "CoreTypes.h"

namespace ETimespan {
constexpr int64 TicksPerMillisecond = 10000;
constexpr int64 TicksPerSecond = 10000000;
constexpr int64 TicksPerMinute = 600000000;
constexpr int64 TicksPerHour = 36000000000;
constexpr int64 TicksPerDay = 864000000000;
} // namespace ETimespan

class FTimespan {
public:
    constexpr FTimespan() : Ticks(0) {}
    constexpr explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
    constexpr FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 Milliseconds) : Ticks(0) {
        Assign(Days, Hours, Minutes, Seconds, Milliseconds);
    }

    // Computed in 64 bits, so any int32 components fit.
    constexpr void Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 Milliseconds) {
        Ticks = ((int64(Days) * 86400 + int64(Hours) * 3600 + int64(Minutes) * 60 + Seconds) * 1000 + Milliseconds) *
                ETimespan::TicksPerMillisecond;
    }

    constexpr int64 GetTicks() const { return Ticks; }

    constexpr FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
    constexpr FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
    constexpr FTimespan operator-() const { return FTimespan(-Ticks); }
    constexpr bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
    constexpr bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
    constexpr bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
    constexpr bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }
    constexpr bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
    constexpr bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }

private:
    int64 Ticks;
};
