// JSON values: one polymorphic base and one class per kind. Values are held by (not thread-safe)
// shared pointers; a value, and everything it refers to, is used by one thread at a time.
// Conversions between kinds never fail loudly: a TryGet answers false, an As accessor falls back
// to a default.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "JsonTypes.h"
#include "Templates/SharedPointer.h"

class FJsonObject;

class FJsonValue {
public:
    // ---- Virtual operations, in dispatch-table order ----
    // The held object when TryGetObject succeeds, else one shared empty object (never null;
    // callers must not add fields to it).
    virtual TSharedPtr<FJsonObject> AsObject() const;
    virtual bool TryGetNumber(double& OutNumber) const;
    virtual bool TryGetString(FString& OutString) const;
    virtual bool TryGetBool(bool& OutBool) const;
    // OutArray points at the value's own array; valid while the value lives and is unchanged.
    virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
    // OutObject points at the value's own object pointer; valid while the value lives.
    virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const;
    virtual ~FJsonValue() = default;
    // "Null", "String", "Number", "Boolean", "Array" or "Object".
    virtual FString GetKindName() const = 0;

    // ---- Conversions with defaults ----
    // The value's own array, or a shared empty array (never changed) when it has none.
    const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
    bool AsBool() const;
    double AsNumber() const;
    FString AsString() const;

    EJsonKind Kind = EJsonKind::None;

protected:
    explicit FJsonValue(EJsonKind InKind) : Kind(InKind) {}
};

class FJsonNullValue : public FJsonValue {
public:
    FJsonNullValue() : FJsonValue(EJsonKind::Null) {}
    FString GetKindName() const override;
};

class FJsonStringValue : public FJsonValue {
public:
    explicit FJsonStringValue(const FString& InValue) : FJsonValue(EJsonKind::String), Value(InValue) {}
    // A number only when the whole text is numeric ("12", "-1.5"; no exponent).
    bool TryGetNumber(double& OutNumber) const override;
    bool TryGetString(FString& OutString) const override;
    // By the boolean words ("true", "yes", "on", ...) or a non-zero integer.
    bool TryGetBool(bool& OutBool) const override;
    FString GetKindName() const override;

    FString Value;
};

class FJsonNumberValue : public FJsonValue {
public:
    explicit FJsonNumberValue(double InValue) : FJsonValue(EJsonKind::Number), Value(InValue) {}
    bool TryGetNumber(double& OutNumber) const override;
    // "%f" with trailing zeros trimmed to one digit after the point (3 gives "3.0").
    bool TryGetString(FString& OutString) const override;
    bool TryGetBool(bool& OutBool) const override;
    FString GetKindName() const override;

    double Value;
};

class FJsonBooleanValue : public FJsonValue {
public:
    explicit FJsonBooleanValue(bool bInValue) : FJsonValue(EJsonKind::Boolean), bValue(bInValue) {}
    bool TryGetNumber(double& OutNumber) const override;
    bool TryGetString(FString& OutString) const override;
    bool TryGetBool(bool& OutBool) const override;
    FString GetKindName() const override;

    bool bValue;
};

class FJsonArrayValue : public FJsonValue {
public:
    explicit FJsonArrayValue(const TArray<TSharedPtr<FJsonValue>>& InValues)
        : FJsonValue(EJsonKind::Array), Values(InValues) {}
    // Frees nested containers without one stack frame per level.
    ~FJsonArrayValue() override;
    bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const override;
    FString GetKindName() const override;

    TArray<TSharedPtr<FJsonValue>> Values;
};

class FJsonObjectValue : public FJsonValue {
public:
    explicit FJsonObjectValue(const TSharedPtr<FJsonObject>& InObject) : FJsonValue(EJsonKind::Object), Object(InObject) {}
    // Frees nested containers without one stack frame per level.
    ~FJsonObjectValue() override;
    bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const override;
    FString GetKindName() const override;

    TSharedPtr<FJsonObject> Object;
};
