// The concrete console objects the console manager builds: variables over their own value pair,
// over a registrant's int or float, or over a registrant's pair of force-0/force-1 bit arrays;
// and the command kinds. Registrants never see these types, only IConsoleVariable and
// IConsoleCommand.
#pragma once

#include "HAL/IConsoleManager.h"

#include <type_traits>

namespace ConsoleDetail {
// The console manager's render propagation callback (null while no rendering thread runs) and
// its variables-changed mark, which every accepted Set of a value variable sets.
IConsoleRenderPropagation* GetRenderPropagation();
void MarkVariablesChanged();

// Truncation toward zero that saturates instead of overflowing: values beyond the int32 range
// give its nearest end and NaN gives 0.
int32 TruncToInt32(float Value);
} // namespace ConsoleDetail

// Help text and flags word, shared by every console object.
template <class InterfaceType>
class TConsoleObject : public InterfaceType {
public:
    TConsoleObject(const TCHAR* InHelp, uint32 InFlags) : Help(InHelp), Flags(InFlags) {}

    const TCHAR* GetHelpText() const override { return *Help; }
    void SetHelpText(const TCHAR* Value) override {
        if (Value != *Help) Help = Value;
    }
    uint32 GetFlags() const override { return Flags; }
    void SetFlags(uint32 Value) override { Flags = Value; }
    void Release() override { delete this; }

protected:
    FString Help;
    uint32 Flags;
};

class FConsoleVariableBase : public TConsoleObject<IConsoleVariable> {
public:
    using TConsoleObject::TConsoleObject;

    IConsoleVariable* AsVariable() override { return this; }
    void SetChangeCallback(const FConsoleVariableDelegate& Callback) override { OnChangedCallback = Callback; }

protected:
    // Whether a set at the level in SetBy's top byte may change the variable: a lower level than
    // the current one may not, an equal or higher one may.
    bool CanSetBy(uint32 SetBy) const { return (SetBy & EConsoleSetBy::Mask) >= (Flags & EConsoleSetBy::Mask); }
    // The tail of every accepted set: the caller's level replaces the current one (its low bits
    // are added to the flags), then the change callback runs.
    void FinishSet(uint32 SetBy);

    FConsoleVariableDelegate OnChangedCallback;
};

// Value pair of int32; parses with _wtoi.
class FConsoleVariableInt final : public FConsoleVariableBase {
public:
    FConsoleVariableInt(int32 DefaultValue, const TCHAR* InHelp, uint32 InFlags);
    void Set(const TCHAR* Value, uint32 SetBy) override;
    int32 GetInt() const override { return Data.GetValueOnAnyThread(); }
    float GetFloat() const override { return float(Data.GetValueOnAnyThread()); }
    FString GetString() const override;
    TConsoleVariableData<int32>* AsIntValues() override { return &Data; }

private:
    TConsoleVariableData<int32> Data;
};

// Value pair of float; parses with _wtof.
class FConsoleVariableFloat final : public FConsoleVariableBase {
public:
    FConsoleVariableFloat(float DefaultValue, const TCHAR* InHelp, uint32 InFlags);
    void Set(const TCHAR* Value, uint32 SetBy) override;
    int32 GetInt() const override { return ConsoleDetail::TruncToInt32(Data.GetValueOnAnyThread()); }
    float GetFloat() const override { return Data.GetValueOnAnyThread(); }
    FString GetString() const override;
    TConsoleVariableData<float>* AsFloatValues() override { return &Data; }

private:
    TConsoleVariableData<float> Data;
};

// Value pair of text, stored as given.
class FConsoleVariableString final : public FConsoleVariableBase {
public:
    FConsoleVariableString(const FString& DefaultValue, const TCHAR* InHelp, uint32 InFlags);
    void Set(const TCHAR* Value, uint32 SetBy) override;
    int32 GetInt() const override;
    float GetFloat() const override;
    FString GetString() const override { return Data.GetValueOnAnyThread(); }
    TConsoleVariableData<FString>* AsStringValues() override { return &Data; }

private:
    TConsoleVariableData<FString> Data;
};

// Over a registrant's int32, which plays the part of the render copy: a set on the game thread
// reaches it at once (or through the propagation callback), a set elsewhere only the stored value.
class FConsoleVariableIntRef final : public FConsoleVariableBase {
public:
    FConsoleVariableIntRef(int32* InRefValue, const TCHAR* InHelp, uint32 InFlags);
    void Set(const TCHAR* Value, uint32 SetBy) override;
    int32 GetInt() const override { return StoredValue; }
    float GetFloat() const override { return float(StoredValue); }
    FString GetString() const override;

private:
    int32* RefValue;
    int32 StoredValue;
};

// Over a registrant's float, as FConsoleVariableIntRef. Its text is the registrant's float.
class FConsoleVariableFloatRef final : public FConsoleVariableBase {
public:
    FConsoleVariableFloatRef(float* InRefValue, const TCHAR* InHelp, uint32 InFlags);
    void Set(const TCHAR* Value, uint32 SetBy) override;
    int32 GetInt() const override { return ConsoleDetail::TruncToInt32(StoredValue); }
    float GetFloat() const override { return StoredValue; }
    FString GetString() const override;

private:
    float* RefValue;
    float StoredValue;
};

// A tri-state over one bit of two registrant byte arrays: 0 sets the force-0 bit, 1 the force-1
// bit, anything else clears both (2, "not forced"). Bit b is bit b mod 8 of byte b div 8.
class FConsoleVariableBitRef final : public FConsoleVariableBase {
public:
    FConsoleVariableBitRef(uint8* InForce0MaskPtr, uint8* InForce1MaskPtr, uint32 InBitNumber, const TCHAR* InHelp,
                           uint32 InFlags);
    void Set(const TCHAR* Value, uint32 SetBy) override;
    int32 GetInt() const override;
    float GetFloat() const override { return float(GetInt()); }
    FString GetString() const override;

private:
    uint8* Force0MaskPtr;
    uint8* Force1MaskPtr;
    uint32 BitNumber;
};

class FConsoleCommandBase : public TConsoleObject<IConsoleCommand> {
public:
    using TConsoleObject::TConsoleObject;

    IConsoleCommand* AsCommand() override { return this; }
};

// A command with a callback of one of the registration shapes. The callback receives what its
// shape takes of the arguments, the world and the output device.
template <typename DelegateType>
class TConsoleCommand final : public FConsoleCommandBase {
public:
    TConsoleCommand(const DelegateType& InDelegate, const TCHAR* InHelp, uint32 InFlags)
        : FConsoleCommandBase(InHelp, InFlags), Delegate(InDelegate) {}

    bool Execute(TArray<FString> Args, UWorld* InWorld, FOutputDevice& OutputDevice) override {
        if constexpr (std::is_same_v<DelegateType, FConsoleCommandWithArgsDelegate>) {
            return Delegate.ExecuteIfBound(Args);
        } else if constexpr (std::is_same_v<DelegateType, FConsoleCommandWithWorldDelegate>) {
            return Delegate.ExecuteIfBound(InWorld);
        } else if constexpr (std::is_same_v<DelegateType, FConsoleCommandWithWorldAndArgsDelegate>) {
            return Delegate.ExecuteIfBound(Args, InWorld);
        } else if constexpr (std::is_same_v<DelegateType, FConsoleCommandWithOutputDeviceDelegate>) {
            return Delegate.ExecuteIfBound(OutputDevice);
        } else {
            static_assert(std::is_same_v<DelegateType, FConsoleCommandDelegate>, "Not a console command shape");
            return Delegate.ExecuteIfBound();
        }
    }

private:
    DelegateType Delegate;
};

// A name with help and a place in the registry whose lines the program's other command
// handlers run.
class FConsoleExecCommand final : public FConsoleCommandBase {
public:
    using FConsoleCommandBase::FConsoleCommandBase;

    bool Execute(TArray<FString> Args, UWorld* InWorld, FOutputDevice& OutputDevice) override { return false; }
};
