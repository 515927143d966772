// A JSON object: fields by name, in the order they were first set. Names compare without regard
// to letter case ("name" and "Name" are one field); setting an existing field keeps its place
// and takes the new spelling. Used by one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "JsonValue.h"
#include "Templates/SharedPointer.h"

class FJsonObject {
public:
    // The field's value (any kind), or a null pointer when absent.
    TSharedPtr<FJsonValue> FindField(const FString& FieldName) const;
    // Adds the field, or replaces the value and the spelling of an existing one in place.
    void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value);
    // The field's value when present and (unless Kind is None) of that kind; otherwise a new
    // FJsonNullValue. Never null.
    TSharedPtr<FJsonValue> GetField(const FString& FieldName, EJsonKind Kind) const;

    // The matching As conversion of GetField: kind-checked for arrays and objects (an empty
    // array or the shared empty object otherwise), converting for the scalar kinds.
    const TArray<TSharedPtr<FJsonValue>>& GetArrayField(const FString& FieldName) const;
    TSharedPtr<FJsonObject> GetObjectField(const FString& FieldName) const;
    bool GetBoolField(const FString& FieldName) const;
    double GetNumberField(const FString& FieldName) const;
    FString GetStringField(const FString& FieldName) const;

    // False when the field is absent, else the value's own TryGet answer.
    bool TryGetStringField(const FString& FieldName, FString& OutString) const;
    bool TryGetBoolField(const FString& FieldName, bool& OutBool) const;
    bool TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
    // The number rounded half away from zero; false outside the int32 range.
    bool TryGetInt32Field(const FString& FieldName, int32& OutNumber) const;
    // The number plus 0.5, truncated; false below 0 or above 4294967295.
    bool TryGetUInt32Field(const FString& FieldName, uint32& OutNumber) const;
    // Appends each element's text in order; false when the field is absent or not an array, or
    // at the first element that gives no text (the texts before it stay appended).
    bool TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const;

    TMap<FString, TSharedPtr<FJsonValue>> Values;
};
