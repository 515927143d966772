#include "Misc/Guid.h"

#include <cerrno>
#include <sys/random.h>

namespace {

// The platform's GUID source: 16 bytes from the kernel's random generator.
void CreatePlatformGuid(uint8 (&Bytes)[16]) {
    SIZE_T Filled = 0;
    while (Filled < sizeof(Bytes)) {
        const ssize_t Got = getrandom(Bytes + Filled, sizeof(Bytes) - Filled, 0);
        if (Got > 0) {
            Filled += SIZE_T(Got);
        } else {
            checkf(Got < 0 && errno == EINTR, u"The system's random source failed");
        }
    }
}

uint32 ReadLittleEndian(const uint8* Bytes) {
    return uint32(Bytes[0]) | uint32(Bytes[1]) << 8 | uint32(Bytes[2]) << 16 | uint32(Bytes[3]) << 24;
}

} // namespace

uint32& FGuid::operator[](int32 Index) {
    check(Index >= 0 && Index < 4);
    return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
}

const uint32& FGuid::operator[](int32 Index) const {
    check(Index >= 0 && Index < 4);
    return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
}

FGuid FGuid::NewGuid() {
    uint8 Bytes[16] = {};
    CreatePlatformGuid(Bytes);
    return FGuid(ReadLittleEndian(Bytes), ReadLittleEndian(Bytes + 4), ReadLittleEndian(Bytes + 8),
                 ReadLittleEndian(Bytes + 12));
}
