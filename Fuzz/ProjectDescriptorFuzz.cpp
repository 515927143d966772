// Project files: loaded as the project manager loads them, then written out again and
// summarised as the launcher does.
#include "FuzzTarget.h"

#include "Internationalization/Text.h"
#include "JsonWriter.h"
#include "ProjectDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    const FString Path = WriteFuzzInputFile(u"Input.uproject", Data, Size);
    FProjectDescriptor Descriptor;
    FText FailReason;
    if (!Descriptor.Load(Path, FailReason)) return 0;
    FString Written;
    Descriptor.Write(*FJsonTextWriter::CreateForString(Written));
    FProjectSummary Summary;
    Descriptor.MakeSummary(Path, Summary);
    return 0;
}
