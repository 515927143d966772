// A duration: a signed count of 100-nanosecond ticks, the unit of FDateTime. Stored in
// archives as the 8-byte tick count; exported as text in the form "+d.hh:mm:ss.fff".
#pragma once

#include "CoreTypes.h"

class FArchive;
class FString;
class UObject;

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

    // The value times the ticks per unit, truncated toward zero (FromSeconds(1.5) is 15000000
    // ticks; FromMilliseconds(0.00005) is 0).
    static FTimespan FromDays(double Days) { return FTimespan(int64(Days * double(ETimespan::TicksPerDay))); }
    static FTimespan FromHours(double Hours) { return FTimespan(int64(Hours * double(ETimespan::TicksPerHour))); }
    static FTimespan FromMinutes(double Minutes) { return FTimespan(int64(Minutes * double(ETimespan::TicksPerMinute))); }
    static FTimespan FromSeconds(double Seconds) { return FTimespan(int64(Seconds * double(ETimespan::TicksPerSecond))); }
    static FTimespan FromMilliseconds(double Milliseconds) {
        return FTimespan(int64(Milliseconds * double(ETimespan::TicksPerMillisecond)));
    }

    constexpr int64 GetTicks() const { return Ticks; }

    // The text of the span by a format of "%" codes, every number without its sign: %D, %H, %M,
    // %S and %F the total days, hours, minutes, seconds and milliseconds ("%f" of a double);
    // %d the whole days; %h, %m and %s the hours, minutes and seconds within the next unit (two
    // digits); %f the milliseconds within the second (three digits); %N the sign ('-' or '+');
    // %n '-' for a negative span and nothing otherwise. '%' before any other character gives
    // that character; a '%' that ends the format ends the text. A null format gives "".
    FString ToString(const TCHAR* Format) const;
    // "%n%d.%h:%m:%s.%f", or "%n%h:%m:%s.%f" for less than a whole day ("1.01:01:01.001",
    // "-00:00:01.000").
    FString ToString() const;
    // Appends ToString("%N%d.%h:%m:%s.%f"); returns true.
    bool ExportTextItem(FString& ValueStr, const FTimespan& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;
    // The 8-byte tick count (byte-swapped when the archive forces it); returns true.
    bool Serialize(FArchive& Ar);
    friend FArchive& operator<<(FArchive& Ar, FTimespan& Timespan);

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
