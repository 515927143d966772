// JSON text: the reader and the document model, then every value of the document read back
// through the typed accessors callers use.
#include "FuzzTarget.h"

#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonValue.h"

namespace JsonFuzz {

// Iterative: a document may nest deeper than the stack would allow recursion.
void VisitValues(const TArray<TSharedPtr<FJsonValue>>& Roots) {
    TArray<TSharedPtr<FJsonValue>> Pending(Roots);
    while (Pending.Num() > 0) {
        const TSharedPtr<FJsonValue> Value = Pending.Pop();
        if (!Value) continue;
        Value->AsBool();
        Value->AsNumber();
        Value->AsString();
        Pending.Append(Value->AsArray());
        if (const TSharedPtr<FJsonObject> Object = Value->AsObject()) {
            for (const auto& Field : Object->Values) {
                int32 Number = 0;
                Object->TryGetInt32Field(Field.Key, Number);
                TArray<FString> Strings;
                Object->TryGetStringArrayField(Field.Key, Strings);
                Pending.Add(Field.Value);
            }
        }
    }
}

} // namespace JsonFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    FJsonRootContainer Root;
    if (!FJsonParser::ParseObject(FJsonTextReader::CreateFromString(FuzzInputAsText(Data, Size)), Root)) return 0;
    TArray<TSharedPtr<FJsonValue>> Roots(Root.Values);
    if (Root.Object) Roots.Add(MakeShared<FJsonObjectValue>(Root.Object));
    JsonFuzz::VisitValues(Roots);
    return 0;
}
