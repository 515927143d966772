// Ini files: read from disk as the config cache reads them, merged over themselves with the key
// operators, every key queried, then written back out.
#include "FuzzTarget.h"

#include "Misc/ConfigCacheIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    FConfigFile Config;
    Config.Read(WriteFuzzInputFile(u"Input.ini", Data, Size));
    Config.MergeIniText(FuzzInputAsText(Data, Size));
    FString Value;
    for (const auto& Section : Config) {
        for (const auto& Pair : Section.Value) Config.GetString(*Section.Key, *Pair.Key.ToString(), Value);
    }
    Config.bDirty = true;
    Config.Write(FuzzScratchFolder() + u"Output.ini", false);
    return 0;
}
