// Plugin descriptors: loaded as the plugin manager loads them, then written out again.
#include "FuzzTarget.h"

#include "Internationalization/Text.h"
#include "PluginDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    FPluginDescriptor Descriptor;
    FText FailReason;
    if (Descriptor.Load(WriteFuzzInputFile(u"Input.uplugin", Data, Size), FailReason)) Descriptor.ToJsonText();
    return 0;
}
