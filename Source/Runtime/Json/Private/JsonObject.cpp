/*
 * Reads and writes the named values of a JSON object held in the Values map. SetField replaces an
 * existing entry in place or appends a new one. GetField never returns an empty pointer for a
 * missing or mismatched field; it returns a fresh null value, so the typed Get methods can call an
 * As method on it directly. The TryGet methods report a missing field or a kind mismatch by
 * returning false. The integer readers check the range before they convert the stored double.
 */
#include "JsonObject.h"

TSharedPtr<FJsonValue> FJsonObject::FindField(const FString& FieldName) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    // A missing field gives an empty pointer here, unlike GetField, which gives a null value.
    return Value ? *Value : TSharedPtr<FJsonValue>();
}

// A name not yet present is appended, so it iterates after every existing field.
void FJsonObject::SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value) {
    const FSetElementId Id = Values.FindId(FieldName);
    if (Id.IsValidId()) {
        // In place: iteration order is the order of first insertion, and the latest spelling wins.
        TPair<FString, TSharedPtr<FJsonValue>>& Pair = Values.Get(Id);
        Pair.Key = FieldName;
        Pair.Value = Value;
        return;
    }
    Values.Add(FieldName, Value);
}

// Kind None accepts any stored kind. A missing, empty or mismatched field yields a freshly
// allocated null value, never an empty pointer.
TSharedPtr<FJsonValue> FJsonObject::GetField(const FString& FieldName, EJsonKind Kind) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    if (Value && Value->IsValid() && (Kind == EJsonKind::None || (*Value)->Kind == Kind)) return *Value;
    return TSharedPtr<FJsonValue>(new FJsonNullValue());
}

const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(const FString& FieldName) const {
    // A field of another kind gives the shared empty array, which outlives the temporary.
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    if (Value && Value->IsValid() && (*Value)->Kind == EJsonKind::Array) return (*Value)->AsArray();
    return FJsonNullValue().AsArray();
}

TSharedPtr<FJsonObject> FJsonObject::GetObjectField(const FString& FieldName) const {
    // GetField is asked for objects only, so a field of any other kind reaches AsObject as the
    // null value.
    return GetField(FieldName, EJsonKind::Object)->AsObject();
}

bool FJsonObject::GetBoolField(const FString& FieldName) const { return GetField(FieldName, EJsonKind::None)->AsBool(); }

double FJsonObject::GetNumberField(const FString& FieldName) const {
    return GetField(FieldName, EJsonKind::None)->AsNumber();
}

FString FJsonObject::GetStringField(const FString& FieldName) const {
    return GetField(FieldName, EJsonKind::None)->AsString();
}

// Each TryGet method returns false for a missing or empty field and otherwise leaves the kind
// check to the value's own TryGet call.
bool FJsonObject::TryGetStringField(const FString& FieldName, FString& OutString) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    return Value && Value->IsValid() && (*Value)->TryGetString(OutString);
}

bool FJsonObject::TryGetBoolField(const FString& FieldName, bool& OutBool) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    return Value && Value->IsValid() && (*Value)->TryGetBool(OutBool);
}

bool FJsonObject::TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    return Value && Value->IsValid() && (*Value)->TryGetArray(OutArray);
}

bool FJsonObject::TryGetInt32Field(const FString& FieldName, int32& OutNumber) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    double Number = 0.0;
    if (!Value || !Value->IsValid() || !(*Value)->TryGetNumber(Number)) return false;
    // The range test also refuses NaN, whose conversion to an integer is undefined.
    if (!(Number >= -2147483648.0 && Number <= 2147483647.0)) return false;
    // Rounds half away from zero before truncating: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0
    // and gives -3, and 2.4 becomes 2.9 and gives 2.
    const double Rounded = Number >= 0.0 ? Number + 0.5 : Number - 0.5;
    // 2147483647 + 0.5 truncates back into range; so does -2147483648 - 0.5.
    OutNumber = int32(int64(Rounded));
    return true;
}

bool FJsonObject::TryGetUInt32Field(const FString& FieldName, uint32& OutNumber) const {
    const TSharedPtr<FJsonValue>* Value = Values.Find(FieldName);
    double Number = 0.0;
    if (!Value || !Value->IsValid() || !(*Value)->TryGetNumber(Number)) return false;
    if (!(Number >= 0.0 && Number <= 4294967295.0)) return false;
    // The same rounding applies over the non-negative range: 4294967295.0 plus 0.5 truncates back
    // to 4294967295, and 1.5 gives 2.
    OutNumber = uint32(uint64(Number + 0.5));
    return true;
}

// OutArray is appended to, not cleared. A non-string element stops the scan with false and leaves
// the strings read before it in OutArray.
bool FJsonObject::TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const {
    const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
    if (!TryGetArrayField(FieldName, Array)) return false;
    for (const TSharedPtr<FJsonValue>& Element : *Array) {
        FString Text;
        if (!Element.IsValid() || !Element->TryGetString(Text)) return false;
        OutArray.Add(Text);
    }
    return true;
}
