// Travel addresses, as they arrive from the command line, a console "open" or a server's travel
// request: parsed on their own and on top of a base address, printed back and parsed again, and
// their options read and removed.
#include "FuzzTarget.h"

#include "World/URL.h"

// The fuzzing process loads no configuration, so a "-" option removes no saved key from disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    const FString Text = FuzzInputAsText(Data, Size);
    const FURL Base(nullptr, u"10.0.0.5:7778//Game/Maps/House?Name=Ann?Listen#Door", TRAVEL_Absolute);
    for (const ETravelType Type : {TRAVEL_Absolute, TRAVEL_Partial, TRAVEL_Relative}) {
        FURL Url(&Base, *Text, Type);
        const FURL Printed(nullptr, *Url.ToString(), TRAVEL_Absolute);
        const FURL Qualified(nullptr, *Url.ToString(true), TRAVEL_Absolute);
        Url.GetOption(u"Name", nullptr);
        Url.GetOption(u"Name=", nullptr);
        Url.HasOption(*Text);
        Url.AddOption(*Text);
        (void)(Printed == Qualified);
    }
    return 0;
}
