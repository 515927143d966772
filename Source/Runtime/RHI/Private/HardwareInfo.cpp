#include "HardwareInfo.h"

#include "Containers/Map.h"

namespace {
// Nothing is ever removed, so the map's slot order is the registration order.
TMap<FName, FString>& HardwareDetails() {
    static TMap<FName, FString> Details;
    return Details;
}
}  // namespace

void RegisterHardwareInfo(FName Name, const FString& Value) { HardwareDetails().Add(Name, Value); }

FString GetHardwareDetailsString() {
    FString Line;
    for (const auto& Pair : HardwareDetails()) {
        if (!Line.IsEmpty()) Line += u", ";
        Line += Pair.Key.ToString();
        Line += u"=";
        Line += Pair.Value;
    }
    return Line;
}
