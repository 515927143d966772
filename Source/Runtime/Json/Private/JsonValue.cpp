#include "JsonValue.h"

#include "JsonObject.h"
#include "Misc/CString.h"

TSharedPtr<FJsonObject> FJsonValue::AsObject() const {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    return TryGetObject(Object) ? *Object : TSharedPtr<FJsonObject>();
}

bool FJsonValue::TryGetNumber(double& OutNumber) const { return false; }
bool FJsonValue::TryGetString(FString& OutString) const { return false; }
bool FJsonValue::TryGetBool(bool& OutBool) const { return false; }
bool FJsonValue::TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { return false; }
bool FJsonValue::TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const { return false; }

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const {
    static const TArray<TSharedPtr<FJsonValue>> EmptyArray;
    const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
    return TryGetArray(Array) ? *Array : EmptyArray;
}

bool FJsonValue::AsBool() const {
    bool bValue = false;
    return TryGetBool(bValue) ? bValue : false;
}

double FJsonValue::AsNumber() const {
    double Number = 0.0;
    return TryGetNumber(Number) ? Number : 0.0;
}

FString FJsonValue::AsString() const {
    FString Text;
    return TryGetString(Text) ? Text : FString();
}

FString FJsonNullValue::GetKindName() const { return FString(u"Null"); }

bool FJsonStringValue::TryGetNumber(double& OutNumber) const {
    if (!Value.IsNumeric()) return false;
    OutNumber = FCString::Atod(*Value);
    return true;
}

bool FJsonStringValue::TryGetString(FString& OutString) const {
    OutString = Value;
    return true;
}

bool FJsonStringValue::TryGetBool(bool& OutBool) const {
    OutBool = FCString::ToBool(*Value);
    return true;
}

FString FJsonStringValue::GetKindName() const { return FString(u"String"); }

bool FJsonNumberValue::TryGetNumber(double& OutNumber) const {
    OutNumber = Value;
    return true;
}

bool FJsonNumberValue::TryGetString(FString& OutString) const {
    OutString = FString::FromFloat(Value);
    return true;
}

bool FJsonNumberValue::TryGetBool(bool& OutBool) const {
    OutBool = Value != 0.0;
    return true;
}

FString FJsonNumberValue::GetKindName() const { return FString(u"Number"); }

bool FJsonBooleanValue::TryGetNumber(double& OutNumber) const {
    OutNumber = bValue ? 1.0 : 0.0;
    return true;
}

bool FJsonBooleanValue::TryGetString(FString& OutString) const {
    OutString = bValue ? FString(u"true") : FString(u"false");
    return true;
}

bool FJsonBooleanValue::TryGetBool(bool& OutBool) const {
    OutBool = bValue;
    return true;
}

FString FJsonBooleanValue::GetKindName() const { return FString(u"Boolean"); }

bool FJsonArrayValue::TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const {
    OutArray = &Values;
    return true;
}

FString FJsonArrayValue::GetKindName() const { return FString(u"Array"); }

bool FJsonObjectValue::TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const {
    OutObject = &Object;
    return true;
}

FString FJsonObjectValue::GetKindName() const { return FString(u"Object"); }
