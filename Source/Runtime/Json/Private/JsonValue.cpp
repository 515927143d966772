#include "JsonValue.h"

#include "JsonObject.h"
#include "Misc/CString.h"

namespace JsonValueDetail {

// Moves the values a container is the last owner of into Pending, leaving it empty, so that
// destroying it goes no deeper. Shared containers are left alone: someone else still uses them.
void TakeChildren(FJsonValue& Value, TArray<TSharedPtr<FJsonValue>>& Pending) {
    if (Value.Kind == EJsonKind::Array) {
        TArray<TSharedPtr<FJsonValue>>& Values = static_cast<FJsonArrayValue&>(Value).Values;
        for (TSharedPtr<FJsonValue>& Child : Values) Pending.Add(std::move(Child));
        Values.Empty();
    } else if (Value.Kind == EJsonKind::Object) {
        TSharedPtr<FJsonObject>& Object = static_cast<FJsonObjectValue&>(Value).Object;
        if (!Object.IsValid() || Object.GetSharedReferenceCount() != 1) return;
        for (auto& Pair : Object->Values) Pending.Add(std::move(Pair.Value));
        Object->Values.Empty();
    }
}

// Releases the values in Pending level by level: a value held only here gives up its children
// before it is destroyed, so every destructor meets empty containers. A document parsed without
// recursion (any depth) must be freed without recursion too.
void ReleaseIteratively(TArray<TSharedPtr<FJsonValue>>& Pending) {
    while (Pending.Num() > 0) {
        TSharedPtr<FJsonValue> Value = Pending.Pop(false);
        if (Value.IsValid() && Value.GetSharedReferenceCount() == 1) TakeChildren(*Value, Pending);
    }
}

} // namespace JsonValueDetail

FJsonArrayValue::~FJsonArrayValue() {
    TArray<TSharedPtr<FJsonValue>> Pending;
    JsonValueDetail::TakeChildren(*this, Pending);
    JsonValueDetail::ReleaseIteratively(Pending);
}

FJsonObjectValue::~FJsonObjectValue() {
    TArray<TSharedPtr<FJsonValue>> Pending;
    JsonValueDetail::TakeChildren(*this, Pending);
    JsonValueDetail::ReleaseIteratively(Pending);
}

namespace JsonValueDetail {
// What a value that holds no object answers for its object: made before main, released at exit.
const TSharedPtr<FJsonObject> GEmptyJsonObject = MakeShared<FJsonObject>();
} // namespace JsonValueDetail

TSharedPtr<FJsonObject> FJsonValue::AsObject() const {
    const TSharedPtr<FJsonObject>* Object = nullptr;
    return TryGetObject(Object) ? *Object : JsonValueDetail::GEmptyJsonObject;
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
