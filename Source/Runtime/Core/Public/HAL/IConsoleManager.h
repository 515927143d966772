// Console objects: the program's named run-time settings (variables) and named actions
// (commands), as callers see them. Objects are created and owned by the console manager
// (HAL/ConsoleManager.h); pointers it hands out stay valid for the life of the process unless
// the object is unregistered without keeping its state. Objects take no lock: the game thread
// writes, every thread may read the copy that belongs to it.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"

class UWorld;
class FOutputDevice;
class IConsoleVariable;
class IConsoleCommand;
class IConsoleObject;

// Called after a variable accepted a set, with that variable.
using FConsoleVariableDelegate = TDelegate<void(IConsoleVariable*)>;
// Command callbacks, one per shape a command can be registered with; the plain shape is also
// the shape of variable sinks.
using FConsoleCommandDelegate = TDelegate<void()>;
using FConsoleCommandWithArgsDelegate = TDelegate<void(const TArray<FString>&)>;
using FConsoleCommandWithWorldDelegate = TDelegate<void(UWorld*)>;
using FConsoleCommandWithWorldAndArgsDelegate = TDelegate<void(const TArray<FString>&, UWorld*)>;
using FConsoleCommandWithOutputDeviceDelegate = TDelegate<void(FOutputDevice&)>;
// Visits one registered object with the name it is registered under.
using FConsoleObjectVisitor = TDelegate<void(const TCHAR*, IConsoleObject*)>;

// Also declared in HAL/ThreadingBase.h; repeated here so that value reads need no heavier header.
bool IsOnGameThread();

// The 32-bit flags word of a console object: flag bits in the low 24 bits, the set-by level
// (EConsoleSetBy) in the top byte.
enum EConsoleVariableFlags : uint32 {
    CF_Default = 0x0,
    // Typed console input refuses the object; the ini setting loader skips it.
    CF_Restricted = 0x1,
    // Console input shows the value but refuses to set it.
    CF_ReadOnly = 0x4,
    // Unregistered, kept so that its value survives a re-registration; variable lookup hides it.
    CF_Unregistered = 0x8,
    // Made from an ini value before the real object was registered; object lookup hides it and
    // registering the real object takes over its value.
    CF_IniPlaceholder = 0x10,
    // Changes reach the render copy through the render propagation callback, i.e. on the
    // rendering thread.
    CF_RenderThreadCopy = 0x20,
    // Carried for registrants; no behaviour in the console system.
    CF_ScalabilitySetting = 0x40,
    CF_ScalabilityGroup = 0x80,
};

// Set-by levels, already shifted into the top byte so that each is a set-by word. A set at a
// lower level than the one that last set the variable is ignored.
namespace EConsoleSetBy {
// Plain constants rather than an enum, so that they combine with the flag bits without casts.
inline constexpr uint32 Constructor = 0x00000000u;
inline constexpr uint32 Scalability = 0x01000000u;
inline constexpr uint32 GameSetting = 0x02000000u;
inline constexpr uint32 ProjectSetting = 0x03000000u;
inline constexpr uint32 DeviceProfile = 0x04000000u;
inline constexpr uint32 SystemSettingsIni = 0x05000000u;
inline constexpr uint32 ConsoleVariablesIni = 0x06000000u;
inline constexpr uint32 Commandline = 0x07000000u;
inline constexpr uint32 Code = 0x08000000u;
inline constexpr uint32 Console = 0x09000000u;
// The bits of a flags word that hold the level.
inline constexpr uint32 Mask = 0xFF000000u;
} // namespace EConsoleSetBy

// The name console output prints for the set-by level in the top byte of FlagsWord
// ("Constructor" ... "Console"), or "<UNKNOWN>". Static text.
const TCHAR* GetSetByName(uint32 FlagsWord);

// The two copies of a variable's value: the game copy, read and written by the game thread
// (and the loading-screen thread), then the render copy, read by every other thread. Callers on
// hot paths keep the address from AsIntValues and friends and read it without a virtual call.
template <typename T>
struct TConsoleVariableData {
    T GameValue;
    T RenderValue;

    // The copy of the calling thread: the game copy before the game thread is known and on the
    // game or loading-screen thread, else the render copy.
    FORCEINLINE const T& GetValueOnAnyThread() const { return IsOnGameThread() ? GameValue : RenderValue; }
};

// What every console object answers.
class IConsoleObject {
public:
    virtual ~IConsoleObject() = default;

    // Never null: "" when there is no help. Valid until the help text changes.
    virtual const TCHAR* GetHelpText() const = 0;
    // Passing the object's own current text is allowed and changes nothing.
    virtual void SetHelpText(const TCHAR* Value) = 0;
    virtual uint32 GetFlags() const = 0;
    // Replaces the whole word, set-by level included.
    virtual void SetFlags(uint32 Value) = 0;

    // The variable view, or null for commands.
    virtual IConsoleVariable* AsVariable() { return nullptr; }
    // The value pair of an int, float or string variable; null for every other object.
    virtual TConsoleVariableData<int32>* AsIntValues() { return nullptr; }
    virtual TConsoleVariableData<float>* AsFloatValues() { return nullptr; }
    virtual TConsoleVariableData<FString>* AsStringValues() { return nullptr; }
    // The command view, or null for variables.
    virtual IConsoleCommand* AsCommand() { return nullptr; }

    // Deletes the object. Only the console manager calls it, when it replaces or removes one.
    virtual void Release() = 0;
};

// A console variable: a value set from text and read back as int, float or text.
class IConsoleVariable : public IConsoleObject {
public:
    // Parses Value into the variable unless the top byte of SetBy (the set-by level) is lower
    // than the variable's current one; low bits of SetBy are added to the flags. Callers pass a
    // bare level, e.g. EConsoleSetBy::Console.
    virtual void Set(const TCHAR* Value, uint32 SetBy) = 0;
    // The integer as "%d" through the text form, so every variable kind parses it the same way.
    void Set(int32 Value, uint32 SetBy);
    // The value of the calling thread's copy (see TConsoleVariableData).
    virtual int32 GetInt() const = 0;
    virtual float GetFloat() const = 0;
    virtual FString GetString() const = 0;
    // Replaces the callback run after every accepted set (a copy of Callback is kept).
    virtual void SetChangeCallback(const FConsoleVariableDelegate& Callback) = 0;
};

// A console command: a named action run with the arguments typed after its name.
class IConsoleCommand : public IConsoleObject {
public:
    // Returns true when the command's callback ran; false tells the console line processor that
    // the line was not handled here and goes on to the program's other command handlers.
    virtual bool Execute(TArray<FString> Args, UWorld* InWorld, FOutputDevice& OutputDevice) = 0;
};

// Registered by the rendering thread with the console manager while it runs. Each operation
// stores a value into a render copy (or a registrant's variable) on the rendering thread, so
// that the write is ordered with the rendering thread's own reads. Called on the game thread.
class IConsoleRenderPropagation {
public:
    virtual void SetString(FString* Dest, const FString& NewValue) = 0;
    virtual void SetFloat(float* Dest, float NewValue) = 0;
    virtual void SetInt(int32* Dest, int32 NewValue) = 0;

protected:
    // The rendering thread owns the object; the console manager only borrows it.
    ~IConsoleRenderPropagation() = default;
};
