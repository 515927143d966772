/*
 * Formats a tick count as text through printf-like % specifiers, and serializes it as its raw tick
 * count. Upper-case letters give unsigned fractional totals and lower-case letters give wrapped
 * whole components. Every number is made positive, so the sign appears only through %N or %n.
 */
#include "Misc/Timespan.h"

#include "Containers/String.h"
#include "Serialization/Archive.h"

#include <cmath>
#include <cstdlib>

namespace {

// Each component is the truncated quotient by its unit with the next larger unit taken off,
// made an int32 before its sign is dropped.
FORCEINLINE int32 TimespanComponent(int64 Ticks, int64 TicksPerUnit, int64 UnitsPerNext) {
    const int64 Units = Ticks / TicksPerUnit;
    // With UnitsPerNext 24, a span of -26 hours gives -26 % 24 = -2, which prints as 02. A zero
    // UnitsPerNext, used for days, keeps the full quotient.
    return std::abs(int32(UnitsPerNext > 0 ? Units % UnitsPerNext : Units));
}

FORCEINLINE double TimespanTotal(int64 Ticks, int64 TicksPerUnit) { return std::fabs(double(Ticks) / double(TicksPerUnit)); }

} // namespace

FString FTimespan::ToString(const TCHAR* Format) const {
    FString Result;
    if (!Format) return Result;
    for (; *Format; ++Format) {
        if (*Format != u'%') {
            Result += *Format;
            continue;
        }
        // A '%' at the very end of the format is dropped.
        if (!*++Format) break;
        switch (*Format) {
        case u'D': Result += FString::Printf(u"%f", TimespanTotal(Ticks, ETimespan::TicksPerDay)); break;
        case u'H': Result += FString::Printf(u"%f", TimespanTotal(Ticks, ETimespan::TicksPerHour)); break;
        case u'M': Result += FString::Printf(u"%f", TimespanTotal(Ticks, ETimespan::TicksPerMinute)); break;
        case u'S': Result += FString::Printf(u"%f", TimespanTotal(Ticks, ETimespan::TicksPerSecond)); break;
        case u'F': Result += FString::Printf(u"%f", TimespanTotal(Ticks, ETimespan::TicksPerMillisecond)); break;
        case u'd': Result += FString::Printf(u"%i", TimespanComponent(Ticks, ETimespan::TicksPerDay, 0)); break;
        case u'h': Result += FString::Printf(u"%02i", TimespanComponent(Ticks, ETimespan::TicksPerHour, 24)); break;
        case u'm': Result += FString::Printf(u"%02i", TimespanComponent(Ticks, ETimespan::TicksPerMinute, 60)); break;
        case u's': Result += FString::Printf(u"%02i", TimespanComponent(Ticks, ETimespan::TicksPerSecond, 60)); break;
        case u'f':
            Result += FString::Printf(u"%03i", TimespanComponent(Ticks, ETimespan::TicksPerMillisecond, 1000));
            break;
        case u'N': Result += TCHAR(Ticks < 0 ? u'-' : u'+'); break;
        case u'n':
            if (Ticks < 0) Result += TCHAR(u'-');
            break;
        // Any other character after '%' is copied as it is, so "%%" gives "%".
        default: Result += *Format; break;
        }
    }
    return Result;
}

FString FTimespan::ToString() const {
    // The day field appears only when whole days are non-zero: 26 hours prints as 1.02:00:00.000
    // and 2 hours as 02:00:00.000.
    return int32(Ticks / ETimespan::TicksPerDay) != 0 ? ToString(u"%n%d.%h:%m:%s.%f") : ToString(u"%n%h:%m:%s.%f");
}

bool FTimespan::ExportTextItem(FString& ValueStr, const FTimespan&, UObject*, int32, UObject*) const {
    // Exported text always carries an explicit sign and the day field, even when the day count is
    // zero.
    ValueStr += ToString(u"%N%d.%h:%m:%s.%f");
    return true;
}

bool FTimespan::Serialize(FArchive& Ar) {
    Ar << *this;
    return true;
}

// Only Ticks is read or written.
FArchive& operator<<(FArchive& Ar, FTimespan& Timespan) { return Ar << Timespan.Ticks; }
