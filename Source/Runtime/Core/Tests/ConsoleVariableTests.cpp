// Console variables and commands as registrants and readers see them: set-by priority, parsing
// of values, the game and render copies, reference and bit variables, callbacks and commands.
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTLS.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"
#include "Misc/OutputDevice.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

namespace ConsoleVariableTests {

// Copies FString text into a std::u16string so gtest can compare and print it.
std::u16string Str(const FString& Text) { return std::u16string(*Text); }

// Every test registers its own names, so the process-wide manager never sees a name twice.
class ConsoleVariableTest : public testing::Test {
protected:
    static FConsoleManager& Manager() { return FConsoleManager::Get(); }
};

// Records the calling thread as the game thread for the length of a test, so that other
// threads count as non-game threads.
class ScopedGameThread {
public:
    // Saves the previous game-thread id and known flag before claiming the calling thread.
    ScopedGameThread() : OldId(GGameThreadIdentifier), bOldKnown(GGameThreadKnown) {
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
    }
    // Restores both globals so later tests run with the previous game-thread setup.
    ~ScopedGameThread() {
        GGameThreadIdentifier = OldId;
        GGameThreadKnown = bOldKnown;
    }

private:
    uint32 OldId;
    bool bOldKnown;
};

// Runs Function on a new thread and joins it before returning, so the call is in effect
// synchronous and every write made there is visible to the caller afterwards.
template <typename FunctionType>
void RunOnOtherThread(FunctionType Function) {
    std::thread Thread(Function);
    Thread.join();
}

// GetSetByName reads only the top byte: low bits such as CF_RenderThreadCopy or all of 0x00FFFFFF
// change nothing, and a top byte that names no level gives "<UNKNOWN>".
TEST(ConsoleSetByTest, NamesFollowTheTopByte) {
    struct FCase {
        uint32 FlagsWord;
        const char16_t* Name;
    };
    const FCase Cases[] = {
        {EConsoleSetBy::Constructor, u"Constructor"},
        {EConsoleSetBy::Scalability | CF_RenderThreadCopy, u"Scalability"},
        {EConsoleSetBy::GameSetting, u"GameSetting"},
        {EConsoleSetBy::ProjectSetting, u"ProjectSetting"},
        {EConsoleSetBy::DeviceProfile, u"DeviceProfile"},
        {EConsoleSetBy::SystemSettingsIni, u"SystemSettingsIni"},
        {EConsoleSetBy::ConsoleVariablesIni | CF_IniPlaceholder | CF_Unregistered, u"ConsoleVariablesIni"},
        {EConsoleSetBy::Commandline, u"Commandline"},
        {EConsoleSetBy::Code | 0x00FFFFFFu, u"Code"},
        {EConsoleSetBy::Console, u"Console"},
        {0x0A000000u, u"<UNKNOWN>"},
        {0xFF000000u, u"<UNKNOWN>"},
    };
    for (const FCase& Case : Cases) {
        // Prints the flags word in hex when a case fails.
        EXPECT_EQ(std::u16string(GetSetByName(Case.FlagsWord)), std::u16string(Case.Name)) << std::hex << Case.FlagsWord;
    }
}

// Each case registers a fresh variable, sets 1 at the first level, then tries 2 at the second: an
// equal or higher level wins, a lower one is refused without touching value, flags or callback;
// the Code and Commandline case shows Commandline ranks below Code.
TEST_F(ConsoleVariableTest, LowerLevelNeverOverridesHigherLevel) {
    struct FCase {
        uint32 FirstLevel;
        uint32 SecondLevel;
        bool bSecondAccepted;
    };
    const FCase Cases[] = {
        {EConsoleSetBy::Console, EConsoleSetBy::Scalability, false},
        {EConsoleSetBy::Console, EConsoleSetBy::ConsoleVariablesIni, false},
        {EConsoleSetBy::Console, EConsoleSetBy::Console, true},
        {EConsoleSetBy::ConsoleVariablesIni, EConsoleSetBy::ConsoleVariablesIni, true},
        {EConsoleSetBy::Scalability, EConsoleSetBy::Console, true},
        {EConsoleSetBy::Code, EConsoleSetBy::Commandline, false},
        {EConsoleSetBy::Constructor, EConsoleSetBy::Constructor, true},
    };
    int32 CaseIndex = 0;
    for (const FCase& Case : Cases) {
        const FString Name = FString::Printf(TEXT("test.Priority%d"), CaseIndex++);
        int32 CallbackRuns = 0;
        // These extra flags must come through unchanged whichever set wins.
        IConsoleVariable* Variable =
            Manager().RegisterIntVariable(*Name, 0, TEXT("help"), CF_RenderThreadCopy | CF_ScalabilitySetting);
        Variable->Set(TEXT("1"), Case.FirstLevel);
        // Attached only after the first set, so it counts the second set alone.
        Variable->SetChangeCallback(FConsoleVariableDelegate::CreateLambda([&CallbackRuns](IConsoleVariable*) { ++CallbackRuns; }));
        Variable->Set(TEXT("2"), Case.SecondLevel);

        // A refused set keeps the first level in the flags.
        const uint32 ExpectedLevel = Case.bSecondAccepted ? Case.SecondLevel : Case.FirstLevel;
        EXPECT_EQ(Variable->GetInt(), Case.bSecondAccepted ? 2 : 1) << ToUtf8ForTest(*Name);
        EXPECT_EQ(Variable->GetFlags(), ExpectedLevel | CF_RenderThreadCopy | CF_ScalabilitySetting) << ToUtf8ForTest(*Name);
        EXPECT_EQ(Str(GetSetByName(Variable->GetFlags())), Str(GetSetByName(ExpectedLevel))) << ToUtf8ForTest(*Name);
        EXPECT_EQ(CallbackRuns, Case.bSecondAccepted ? 1 : 0) << ToUtf8ForTest(*Name);
    }
}

// Flag bits in the low part of the set-by word are ORed into the flags next to the existing
// CF_ReadOnly, and the level becomes Code.
TEST_F(ConsoleVariableTest, SetByWordLowBitsJoinTheFlags) {
    IConsoleVariable* Variable = Manager().RegisterIntVariable(TEXT("test.LowBits"), 0, TEXT(""), CF_ReadOnly);
    Variable->Set(TEXT("4"), EConsoleSetBy::Code | CF_RenderThreadCopy);
    EXPECT_EQ(Variable->GetFlags(), EConsoleSetBy::Code | CF_ReadOnly | CF_RenderThreadCopy);
}

// Each kind parses the text its own way and answers the other getters by conversion: ints stop at
// the first non-digit and cut "3.9" to 3, out-of-range ints and floats saturate at INT_MAX or
// INT_MIN, unparsable text becomes 0, and a string variable keeps its text while its number
// getters parse it.
TEST_F(ConsoleVariableTest, ValuesParseAndReadBackAsEachType) {
    struct FCase {
        const char16_t* Kind;
        const char16_t* Text;
        int32 AsInt;
        float AsFloat;
        const char16_t* AsString;
    };
    // INT_MAX read as a float rounds to 2147483648.0f, the float nearest to 2^31 - 1.
    const FCase Cases[] = {
        {u"int", u"abc", 0, 0.0f, u"0"},
        {u"int", u"12xyz", 12, 12.0f, u"12"},
        {u"int", u"  -7", -7, -7.0f, u"-7"},
        {u"int", u"3.9", 3, 3.0f, u"3"},
        {u"int", u"99999999999", INT_MAX, 2147483648.0f, u"2147483647"},
        {u"int", u"-99999999999", INT_MIN, -2147483648.0f, u"-2147483648"},
        {u"float", u"0.5", 0, 0.5f, u"0.5"},
        {u"float", u"-2.75", -2, -2.75f, u"-2.75"},
        {u"float", u"abc", 0, 0.0f, u"0"},
        {u"float", u"1e20", INT_MAX, 1e20f, u"1e+20"},
        {u"float", u"-1e20", INT_MIN, -1e20f, u"-1e+20"},
        {u"string", u"3.7", 3, 3.7f, u"3.7"},
        {u"string", u"hello world", 0, 0.0f, u"hello world"},
        {u"string", u"", 0, 0.0f, u""},
    };
    int32 CaseIndex = 0;
    for (const FCase& Case : Cases) {
        const FString Name = FString::Printf(TEXT("test.Parse%d"), CaseIndex++);
        const std::u16string Kind(Case.Kind);
        // Every kind starts from 99, so a value left unchanged would show.
        IConsoleVariable* Variable = Kind == u"int"     ? Manager().RegisterIntVariable(*Name, 99, TEXT(""), 0)
                                     : Kind == u"float" ? Manager().RegisterFloatVariable(*Name, 99.0f, TEXT(""), 0)
                                                        : Manager().RegisterStringVariable(*Name, TEXT("99"), TEXT(""), 0);
        Variable->Set(Case.Text, EConsoleSetBy::Console);
        EXPECT_EQ(Variable->GetInt(), Case.AsInt) << ToUtf8ForTest(*Name);
        EXPECT_FLOAT_EQ(Variable->GetFloat(), Case.AsFloat) << ToUtf8ForTest(*Name);
        EXPECT_EQ(Str(Variable->GetString()), std::u16string(Case.AsString)) << ToUtf8ForTest(*Name);
    }
}

// A value variable starts with its default in both GameValue and RenderValue, and each As accessor
// answers only for its own kind.
TEST_F(ConsoleVariableTest, DefaultsFillBothCopies) {
    IConsoleVariable* IntVariable = Manager().RegisterIntVariable(TEXT("test.DefaultInt"), 5, TEXT(""), 0);
    IConsoleVariable* FloatVariable = Manager().RegisterFloatVariable(TEXT("test.DefaultFloat"), 1.25f, TEXT(""), 0);
    IConsoleVariable* StringVariable = Manager().RegisterStringVariable(TEXT("test.DefaultString"), TEXT("abc"), TEXT(""), 0);
    ASSERT_NE(IntVariable->AsIntValues(), nullptr);
    ASSERT_NE(FloatVariable->AsFloatValues(), nullptr);
    ASSERT_NE(StringVariable->AsStringValues(), nullptr);
    EXPECT_EQ(IntVariable->AsIntValues()->GameValue, 5);
    EXPECT_EQ(IntVariable->AsIntValues()->RenderValue, 5);
    EXPECT_EQ(FloatVariable->AsFloatValues()->RenderValue, 1.25f);
    EXPECT_EQ(Str(StringVariable->AsStringValues()->RenderValue), u"abc");
    // Each kind answers only its own value pair.
    EXPECT_EQ(IntVariable->AsFloatValues(), nullptr);
    EXPECT_EQ(FloatVariable->AsStringValues(), nullptr);
    EXPECT_EQ(StringVariable->AsIntValues(), nullptr);
    EXPECT_EQ(IntVariable->AsCommand(), nullptr);
    // AsVariable gives back the same object.
    EXPECT_EQ(IntVariable->AsVariable(), IntVariable);
}

// A reference variable keeps no value pair and writes into the registrant's variable; off the game
// thread only its own stored value changes.
TEST_F(ConsoleVariableTest, ReferenceVariablesWriteTheRegistrantsValueOnTheGameThread) {
    // Static so the pointer given at registration stays valid after the test, while the variable
    // stays registered.
    static int32 IntTarget = 7;
    static float FloatTarget = 1.5f;
    IConsoleVariable* IntRef = Manager().RegisterIntVariableRef(TEXT("test.IntRef"), &IntTarget, TEXT(""), 0);
    IConsoleVariable* FloatRef = Manager().RegisterFloatVariableRef(TEXT("test.FloatRef"), &FloatTarget, TEXT(""), 0);
    EXPECT_EQ(IntRef->GetInt(), 7);
    EXPECT_EQ(Str(FloatRef->GetString()), u"1.5");
    // Reference variables have no GameValue and RenderValue pair.
    EXPECT_EQ(IntRef->AsIntValues(), nullptr);
    EXPECT_EQ(FloatRef->AsFloatValues(), nullptr);

    IntRef->Set(TEXT("42"), EConsoleSetBy::Console);
    FloatRef->Set(TEXT("2.25"), EConsoleSetBy::Console);
    EXPECT_EQ(IntTarget, 42);
    EXPECT_EQ(FloatTarget, 2.25f);
    EXPECT_EQ(Str(IntRef->GetString()), u"42");
    // GetInt cuts 2.25 to 2.
    EXPECT_EQ(FloatRef->GetInt(), 2);
    EXPECT_EQ(Str(FloatRef->GetString()), u"2.25");

    // From here the test thread is the game thread, so the thread below is not.
    ScopedGameThread GameThread;
    RunOnOtherThread([&] {
        IntRef->Set(TEXT("9"), EConsoleSetBy::Console);
        FloatRef->Set(TEXT("8.5"), EConsoleSetBy::Console);
    });
    // Only the stored value follows a set made off the game thread; the text of a float
    // reference shows the registrant's variable.
    EXPECT_EQ(IntRef->GetInt(), 9);
    // The registrant's variable keeps 42.
    EXPECT_EQ(IntTarget, 42);
    EXPECT_EQ(FloatRef->GetFloat(), 8.5f);
    EXPECT_EQ(FloatTarget, 2.25f);
    EXPECT_EQ(Str(FloatRef->GetString()), u"2.25");
}

// A bit reference forces the bit to zero for 0, to one for 1, and neither for other values such as
// 2 and 7; it writes one bit of Force0 and Force1 and reads the state back from them.
TEST_F(ConsoleVariableTest, BitReferenceIsTriState) {
    static uint8 Force0[2] = {0, 0};
    // The set bit in byte 1 of Force1 makes the state read back as 1 at registration.
    static uint8 Force1[2] = {0, 0xFF};
    // Bit 9: bit 1 of byte 1. Registration touches neither array.
    IConsoleVariable* Variable =
        Manager().RegisterBitVariableRef(TEXT("test.BitRef"), TEXT("Ignored"), 9, Force0, Force1, TEXT(""), 0);
    // Registration left Force1 as it was.
    EXPECT_EQ(Force1[1], 0xFF);
    EXPECT_EQ(Variable->GetInt(), 1);

    struct FCase {
        const char16_t* Text;
        uint8 Force0Byte;
        uint8 Force1Byte;
        int32 AsInt;
    };
    // For bit 9 the mask is 0x02 in byte 1: "0" sets it in Force0 and clears it in Force1 (0xFF
    // becomes 0xFD), "1" does the reverse, and "2" or "7" clears both and reads back as 2.
    const FCase Cases[] = {
        {u"0", 0x02, 0xFD, 0},
        {u"1", 0x00, 0xFF, 1},
        {u"2", 0x00, 0xFD, 2},
        {u"0", 0x02, 0xFD, 0},
        {u"7", 0x00, 0xFD, 2},
    };
    for (const FCase& Case : Cases) {
        Variable->Set(Case.Text, EConsoleSetBy::Console);
        EXPECT_EQ(Force0[1], Case.Force0Byte);
        EXPECT_EQ(Force1[1], Case.Force1Byte);
        // Byte 0 of both arrays stays untouched.
        EXPECT_EQ(Force0[0], 0);
        EXPECT_EQ(Force1[0], 0);
        EXPECT_EQ(Variable->GetInt(), Case.AsInt);
        EXPECT_EQ(Variable->GetFloat(), float(Case.AsInt));
        EXPECT_EQ(Str(Variable->GetString()), Str(FString::FromInt(Case.AsInt)));
    }
    // Scalability after the last Console set is refused, so the state stays 2 from the "7" case.
    Variable->Set(TEXT("1"), EConsoleSetBy::Scalability);
    EXPECT_EQ(Variable->GetInt(), 2) << "a lower level may not set a bit variable either";
}

// A set off the game thread updates only the game copy: the game thread reads the new value,
// another thread still reads the old one, and GetValueOnAnyThread on the game thread gives the
// game copy.
TEST_F(ConsoleVariableTest, SetOffTheGameThreadReachesOnlyTheGameCopy) {
    IConsoleVariable* Variable = Manager().RegisterIntVariable(TEXT("test.Threads"), 1, TEXT(""), 0);
    IConsoleVariable* StringVariable = Manager().RegisterStringVariable(TEXT("test.ThreadsString"), TEXT("old"), TEXT(""), 0);
    ScopedGameThread GameThread;
    RunOnOtherThread([&] {
        Variable->Set(TEXT("2"), EConsoleSetBy::Console);
        StringVariable->Set(TEXT("new"), EConsoleSetBy::Console);
    });
    EXPECT_EQ(Variable->GetInt(), 2);
    EXPECT_EQ(Str(StringVariable->GetString()), u"new");
    int32 SeenElsewhere = 0;
    FString StringSeenElsewhere;
    RunOnOtherThread([&] {
        SeenElsewhere = Variable->GetInt();
        StringSeenElsewhere = StringVariable->GetString();
    });
    EXPECT_EQ(SeenElsewhere, 1);
    EXPECT_EQ(Str(StringSeenElsewhere), u"old");
    EXPECT_EQ(Variable->AsIntValues()->GetValueOnAnyThread(), 2);

    // A set on the game thread reaches both copies, so another thread sees 3 too.
    Variable->Set(TEXT("3"), EConsoleSetBy::Console);
    RunOnOtherThread([&] { SeenElsewhere = Variable->AsIntValues()->GetValueOnAnyThread(); });
    EXPECT_EQ(SeenElsewhere, 3);
}

// Stands in for the rendering thread: once told to, records what it sees from its own side.
class FRenderThreadStandIn : public FRunnable {
public:
    // Holds the variable to read once bGo is set; the test sets bGo only after its own
    // IsOnRenderThread checks.
    explicit FRenderThreadStandIn(IConsoleVariable* InVariable) : Variable(InVariable) {}
    uint32 Run() override {
        while (!bGo.load()) FPlatformProcess::Sleep(0.0f);
        // Checked on the spawned thread, which RenderingThreadObject names by now.
        bSawItself = IsOnRenderThread();
        SeenValue = Variable->GetInt();
        SeenThroughPair = Variable->AsIntValues()->GetValueOnAnyThread();
        return 0;
    }

    IConsoleVariable* Variable;
    // Atomic because the test thread sets it while Run polls it; the other fields are read only
    // after WaitForCompletion.
    std::atomic<bool> bGo{false};
    bool bSawItself = false;
    int32 SeenValue = 0;
    int32 SeenThroughPair = 0;
};

// IsOnRenderThread is true on the thread in RenderingThreadObject, on every thread while
// RenderingThreadSuspendCount is nonzero, and on every thread when none is set; that thread reads
// the value the off-game-thread set of 2 did not reach.
TEST_F(ConsoleVariableTest, RenderingThreadIsKnownByItsIdAndReadsTheRenderCopy) {
    IConsoleVariable* Variable = Manager().RegisterIntVariable(TEXT("test.RenderThread"), 1, TEXT(""), 0);
    ScopedGameThread GameThread;
    RunOnOtherThread([&] { Variable->Set(TEXT("2"), EConsoleSetBy::Console); });

    FRenderThreadStandIn Runnable(Variable);
    FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("RenderThreadStandIn"));
    ASSERT_NE(Thread, nullptr);
    // Set before Run passes its wait, so the spawned thread can recognise itself.
    RenderingThreadObject = Thread;
    EXPECT_FALSE(IsOnRenderThread());
    RenderingThreadSuspendCount = 1;
    EXPECT_TRUE(IsOnRenderThread()) << "while suspended every thread may act for it";
    RenderingThreadSuspendCount = 0;
    Runnable.bGo = true;
    // Joins the thread, after which its recorded fields can be read.
    Thread->WaitForCompletion();
    // Cleared before the thread object is deleted, and so that the last check sees no rendering
    // thread.
    RenderingThreadObject = nullptr;
    delete Thread;

    EXPECT_TRUE(Runnable.bSawItself);
    // Both reads give 1: the set of 2 made off the game thread reached only the game copy.
    EXPECT_EQ(Runnable.SeenValue, 1);
    EXPECT_EQ(Runnable.SeenThroughPair, 1);
    EXPECT_EQ(Variable->GetInt(), 2);
    EXPECT_TRUE(IsOnRenderThread()) << "no rendering thread: every thread may act for it";
}

// A thread whose id is in LoadingScreenThreadId reads and writes as the game thread does.
TEST_F(ConsoleVariableTest, LoadingScreenThreadReadsTheGameCopy) {
    IConsoleVariable* Variable = Manager().RegisterFloatVariable(TEXT("test.LoadingThread"), 1.0f, TEXT(""), 0);
    ScopedGameThread GameThread;
    float Seen = 0.0f;
    RunOnOtherThread([&] {
        // Set and reset on that same thread before the join, so no other test sees the id.
        LoadingScreenThreadId = FPlatformTLS::GetCurrentThreadId();
        Variable->Set(TEXT("4"), EConsoleSetBy::Console);
        Seen = Variable->GetFloat();
        LoadingScreenThreadId = 0;
    });
    // The read on that thread gives the new game value 4.
    EXPECT_EQ(Seen, 4.0f);
    // The loading-screen thread counts as the game thread, so its set reached the render copy.
    EXPECT_EQ(Variable->AsFloatValues()->RenderValue, 4.0f);
}

// Records what it is asked to store instead of storing it, as the rendering thread's queue
// would until the command runs.
class FRecordingPropagation : public IConsoleRenderPropagation {
public:
    // Each setter records the destination and the value and stores nothing, so the render copies
    // keep their old values while the test inspects the request.
    void SetString(FString* Dest, const FString& NewValue) override {
        StringDest = Dest;
        StringValue = NewValue;
    }
    void SetFloat(float* Dest, float NewValue) override {
        FloatDest = Dest;
        FloatValue = NewValue;
    }
    void SetInt(int32* Dest, int32 NewValue) override {
        IntDest = Dest;
        IntValue = NewValue;
    }

    FString* StringDest = nullptr;
    FString StringValue;
    float* FloatDest = nullptr;
    float FloatValue = 0.0f;
    int32* IntDest = nullptr;
    int32 IntValue = 0;
};

// With a propagation installed, sets of CF_RenderThreadCopy variables hand their render copy, or
// for a reference the registrant's variable, to the callback; variables without the flag, and
// every variable once it is removed, write their render copy directly.
TEST_F(ConsoleVariableTest, RenderThreadCopyGoesThroughThePropagationCallback) {
    // Static so the pointer stays valid after the test.
    static int32 RefTarget = 0;
    IConsoleVariable* Int = Manager().RegisterIntVariable(TEXT("test.PropInt"), 0, TEXT(""), CF_RenderThreadCopy);
    IConsoleVariable* Float = Manager().RegisterFloatVariable(TEXT("test.PropFloat"), 0.0f, TEXT(""), CF_RenderThreadCopy);
    IConsoleVariable* String = Manager().RegisterStringVariable(TEXT("test.PropString"), TEXT(""), TEXT(""), CF_RenderThreadCopy);
    IConsoleVariable* Ref = Manager().RegisterIntVariableRef(TEXT("test.PropRef"), &RefTarget, TEXT(""), CF_RenderThreadCopy);
    IConsoleVariable* Plain = Manager().RegisterIntVariable(TEXT("test.PropPlain"), 0, TEXT(""), 0);

    FRecordingPropagation Propagation;
    Manager().SetRenderPropagation(1234, &Propagation);
    Int->Set(TEXT("5"), EConsoleSetBy::Console);
    // Checked before the reference set below overwrites IntDest and IntValue.
    EXPECT_EQ(Propagation.IntDest, &Int->AsIntValues()->RenderValue);
    EXPECT_EQ(Propagation.IntValue, 5);
    Ref->Set(TEXT("6"), EConsoleSetBy::Console);
    // For a reference the destination is the registrant's own variable.
    EXPECT_EQ(Propagation.IntDest, &RefTarget);
    EXPECT_EQ(Propagation.IntValue, 6);
    Float->Set(TEXT("1.5"), EConsoleSetBy::Console);
    String->Set(TEXT("abc"), EConsoleSetBy::Console);
    Plain->Set(TEXT("7"), EConsoleSetBy::Console);
    // Removes the propagation, so later sets write directly again.
    Manager().SetRenderPropagation(0, nullptr);

    EXPECT_EQ(RefTarget, 0) << "stored by the rendering thread, not directly";
    EXPECT_EQ(Propagation.FloatDest, &Float->AsFloatValues()->RenderValue);
    EXPECT_EQ(Propagation.FloatValue, 1.5f);
    // The float render copy is still 0 because the callback stored nothing.
    EXPECT_EQ(Float->AsFloatValues()->RenderValue, 0.0f);
    EXPECT_EQ(Propagation.StringDest, &String->AsStringValues()->RenderValue);
    EXPECT_EQ(Str(Propagation.StringValue), u"abc");
    EXPECT_EQ(Int->AsIntValues()->RenderValue, 0);
    EXPECT_EQ(Int->AsIntValues()->GameValue, 5);
    // Without the flag the render copy is written directly.
    EXPECT_EQ(Plain->AsIntValues()->RenderValue, 7);

    // With the rendering thread gone, flagged variables are written directly again.
    Int->Set(TEXT("8"), EConsoleSetBy::Console);
    // With the propagation removed, the flagged variable writes 8 into its render copy itself.
    EXPECT_EQ(Int->AsIntValues()->RenderValue, 8);
}

// The callback receives the variable after the change, so it sees the new value and the flags with
// the new set-by level; an unbound delegate put in its place stops the calls.
TEST_F(ConsoleVariableTest, ChangeCallbackSeesTheNewValueAndLevel) {
    IConsoleVariable* Variable = Manager().RegisterStringVariable(TEXT("test.Callback"), TEXT("a"), TEXT(""), 0);
    FString SeenValue;
    uint32 SeenFlags = 0;
    IConsoleVariable* SeenVariable = nullptr;
    Variable->SetChangeCallback(FConsoleVariableDelegate::CreateLambda([&](IConsoleVariable* Changed) {
        SeenVariable = Changed;
        SeenValue = Changed->GetString();
        SeenFlags = Changed->GetFlags();
    }));
    Variable->Set(TEXT("b"), EConsoleSetBy::DeviceProfile);
    EXPECT_EQ(SeenVariable, Variable);
    EXPECT_EQ(Str(SeenValue), u"b");
    // Registered with no flags, so the flags word is the level alone.
    EXPECT_EQ(SeenFlags, EConsoleSetBy::DeviceProfile);

    Variable->SetChangeCallback(FConsoleVariableDelegate());
    Variable->Set(TEXT("c"), EConsoleSetBy::Console);
    EXPECT_EQ(Str(SeenValue), u"b") << "an unbound callback runs nothing";
}

// A null help text reads back as an empty string, and setting the help from the variable's own
// current text keeps it intact.
TEST_F(ConsoleVariableTest, HelpTextIsNeverNull) {
    IConsoleVariable* NoHelp = Manager().RegisterIntVariable(TEXT("test.NoHelp"), 0, nullptr, 0);
    ASSERT_NE(NoHelp->GetHelpText(), nullptr);
    EXPECT_EQ(Str(NoHelp->GetHelpText()), u"");

    IConsoleVariable* WithHelp = Manager().RegisterIntVariable(TEXT("test.WithHelp"), 0, TEXT("Some help"), 0);
    // Passes the very pointer GetHelpText returned, so the setter receives its own current text.
    WithHelp->SetHelpText(WithHelp->GetHelpText());
    EXPECT_EQ(Str(WithHelp->GetHelpText()), u"Some help");
    WithHelp->SetHelpText(TEXT("Other"));
    EXPECT_EQ(Str(WithHelp->GetHelpText()), u"Other");
}

// Discards whatever the commands write.
class FNullDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

// Execute calls the delegate with the parts of arguments, world and device that its signature
// takes, and returns true when it ran.
TEST_F(ConsoleVariableTest, CommandsPassWhatTheirShapeTakes) {
    FNullDevice Device;
    // Only compared by identity here; no delegate reads through it.
    UWorld* const World = reinterpret_cast<UWorld*>(0x1000);
    const TArray<FString> Args = {FString(TEXT("a")), FString(TEXT("b"))};

    int32 PlainRuns = 0;
    TArray<FString> SeenArgs;
    UWorld* SeenWorld = nullptr;
    FOutputDevice* SeenDevice = nullptr;
    IConsoleCommand* Plain = Manager().RegisterCommand(
        TEXT("test.CmdPlain"), TEXT(""), FConsoleCommandDelegate::CreateLambda([&] { ++PlainRuns; }), 0);
    IConsoleCommand* WithArgs = Manager().RegisterCommand(
        TEXT("test.CmdArgs"), TEXT(""),
        FConsoleCommandWithArgsDelegate::CreateLambda([&](const TArray<FString>& In) { SeenArgs = In; }), 0);
    IConsoleCommand* WithWorld = Manager().RegisterCommand(
        TEXT("test.CmdWorld"), TEXT(""), FConsoleCommandWithWorldDelegate::CreateLambda([&](UWorld* In) { SeenWorld = In; }), 0);
    IConsoleCommand* WithBoth = Manager().RegisterCommand(
        TEXT("test.CmdBoth"), TEXT(""), FConsoleCommandWithWorldAndArgsDelegate::CreateLambda([&](const TArray<FString>& InArgs, UWorld* In) {
            SeenArgs = InArgs;
            SeenWorld = In;
        }),
        0);
    IConsoleCommand* WithDevice = Manager().RegisterCommand(
        TEXT("test.CmdDevice"), TEXT(""),
        FConsoleCommandWithOutputDeviceDelegate::CreateLambda([&](FOutputDevice& In) { SeenDevice = &In; }), 0);

    EXPECT_TRUE(Plain->Execute(Args, World, Device));
    EXPECT_EQ(PlainRuns, 1);
    EXPECT_TRUE(WithArgs->Execute(Args, World, Device));
    ASSERT_EQ(SeenArgs.Num(), 2);
    EXPECT_EQ(Str(SeenArgs[1]), u"b");
    EXPECT_TRUE(WithWorld->Execute(Args, World, Device));
    EXPECT_EQ(SeenWorld, World);
    // Cleared so the next call has to fill both again.
    SeenArgs.Empty();
    SeenWorld = nullptr;
    EXPECT_TRUE(WithBoth->Execute(Args, World, Device));
    EXPECT_EQ(SeenArgs.Num(), 2);
    EXPECT_EQ(SeenWorld, World);
    // The device shape ignores the null world and receives the device.
    EXPECT_TRUE(WithDevice->Execute(Args, nullptr, Device));
    EXPECT_EQ(SeenDevice, &Device);
    // A command answers null to the variable accessors.
    EXPECT_EQ(Plain->AsVariable(), nullptr);
    EXPECT_EQ(Plain->AsIntValues(), nullptr);
}

// Execute returns false when there is nothing to call, as with an unbound delegate or an exec
// command, whose help text is still kept.
TEST_F(ConsoleVariableTest, CommandsThatCannotRunReportFalse) {
    FNullDevice Device;
    IConsoleCommand* Unbound = Manager().RegisterCommand(TEXT("test.CmdUnbound"), TEXT(""), FConsoleCommandDelegate(), 0);
    IConsoleCommand* Exec = Manager().RegisterExecCommand(TEXT("test.CmdExec"), TEXT("Handled elsewhere"), 0);
    EXPECT_FALSE(Unbound->Execute(TArray<FString>(), nullptr, Device));
    EXPECT_FALSE(Exec->Execute(TArray<FString>(), nullptr, Device));
    EXPECT_EQ(Str(Exec->GetHelpText()), u"Handled elsewhere");
}

// An accepted value Set marks variables as changed for the next CallVariableSinks, while a bit
// variable's Set and a refused set do not.
TEST_F(ConsoleVariableTest, ValueSetsMarkVariablesChangedButBitSetsDoNot) {
    static uint8 Force0[1] = {0};
    static uint8 Force1[1] = {0};
    IConsoleVariable* Value = Manager().RegisterIntVariable(TEXT("test.Mark"), 0, TEXT(""), 0);
    IConsoleVariable* Bit = Manager().RegisterBitVariableRef(TEXT("test.MarkBit"), TEXT(""), 0, Force0, Force1, TEXT(""), 0);
    int32 SinkRuns = 0;
    const FDelegateHandle Handle =
        Manager().RegisterVariableSinkHandle(FConsoleCommandDelegate::CreateLambda([&SinkRuns] { ++SinkRuns; }));

    // Runs sinks for anything still marked, so the count starts clean.
    Manager().CallVariableSinks();
    SinkRuns = 0;
    Bit->Set(TEXT("1"), EConsoleSetBy::Console);
    Manager().CallVariableSinks();
    EXPECT_EQ(SinkRuns, 0);
    Value->Set(TEXT("1"), EConsoleSetBy::Console);
    Manager().CallVariableSinks();
    EXPECT_EQ(SinkRuns, 1);
    // Constructor ranks below the earlier Console set, so the value stays 1.
    Value->Set(TEXT("2"), EConsoleSetBy::Constructor);
    Manager().CallVariableSinks();
    EXPECT_EQ(SinkRuns, 1) << "a refused set changes nothing";
    // Removes the sink so later tests are not affected.
    EXPECT_EQ(Manager().UnregisterVariableSinkHandle(Handle), 1);
}

} // namespace ConsoleVariableTests
