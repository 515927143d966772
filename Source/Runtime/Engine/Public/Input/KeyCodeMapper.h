// Turns the platform's numeric codes (virtual-key codes and character codes) into keys of the
// key table. One per process, built on first use from the platform layer's two tables; while
// it is built it registers every virtual-key name the fixed key list lacks, so each code the
// platform can report has a valid key. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Input/Keys.h"

class FKeyCodeMapper {
public:
    // The process's mapper, built on the first call and kept until exit.
    static FKeyCodeMapper& Get();

    // The key of the virtual-key code; failing that, the key of the character code; failing
    // that, EKeys::Invalid. Codes are compared by their low 16 bits.
    FKey FindKey(uint32 KeyCode, uint32 CharCode) const;

    FKeyCodeMapper();

private:
    TMap<uint16, FKey> KeyCodeToKey;
    TMap<uint16, FKey> CharCodeToKey;
};
