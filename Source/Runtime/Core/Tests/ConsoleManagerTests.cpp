// The console manager: registration and its clashes, lookup, unregistration, the console line,
// variable sinks and the console history file.
#include "HAL/ConsoleManager.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/OutputDevice.h"

#include "ConfigTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ConsoleManagerTests {

// Copies the text of an FString into a std::u16string so gtest can compare and print it; taking
// *Text directly builds only where TCHAR is char16_t.
std::u16string Str(const FString& Text) { return std::u16string(*Text); }

// Every test reaches this one process-wide manager, so names, values and sinks left by one test
// are still there for the later tests in the binary.
FConsoleManager& Manager() { return FConsoleManager::Get(); }

// Keeps every line written to it.
class FCaptureDevice : public FOutputDevice {
public:
    // Keeps each Serialize call as one entry and ignores verbosity and category, so tests can
    // compare the exact sequence of output; a help message arrives as one entry with a newline
    // inside.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        Lines.push_back(std::u16string(Text));
    }
    std::vector<std::u16string> Lines;
};

// Registered by a static initialiser before main runs, as every module does.
IConsoleVariable* const GStaticallyRegistered =
    FConsoleManager::Get().RegisterIntVariable(TEXT("test.Static"), 17, TEXT("Registered before main"), 0);

// The registration in the static initialiser ran before main, so the singleton must already exist
// and hold it; looking up the lowercased name shows that names match regardless of case.
TEST(ConsoleManagerTest, StaticRegistrationCreatesTheManager) {
    ASSERT_NE(FConsoleManager::GetSingleton(), nullptr);
    EXPECT_EQ(Manager().FindConsoleVariable(TEXT("test.static")), GStaticallyRegistered);
    EXPECT_EQ(GStaticallyRegistered->GetInt(), 17);
}

// Checks a variable the manager registers itself: a Set by Code writes the global GIsDumpingMovie,
// while the same change typed as a console line is refused because of CF_Restricted.
TEST(ConsoleManagerTest, DumpingMovieIsRegisteredRestricted) {
    IConsoleVariable* Variable = Manager().FindConsoleVariable(TEXT("r.DumpingMovie"));
    ASSERT_NE(Variable, nullptr);
    EXPECT_EQ(Variable->GetFlags(), uint32(CF_Restricted));
    Variable->Set(TEXT("3"), EConsoleSetBy::Code);
    EXPECT_EQ(GIsDumpingMovie, 3);
    // Restores 0 so that the refused line below shows up as GIsDumpingMovie staying 0.
    Variable->Set(TEXT("0"), EConsoleSetBy::Code);
    FCaptureDevice Device;
    EXPECT_FALSE(Manager().ProcessUserConsoleInput(TEXT("r.DumpingMovie 1"), Device, nullptr));
    EXPECT_EQ(GIsDumpingMovie, 0);
}

// The placeholder holds the name while both finders and the console line ignore it, so the real
// registration later picks up its text "3" as the int 3 and its set-by level, but drops
// CF_IniPlaceholder and CF_Unregistered and takes the new help text.
TEST(ConsoleManagerTest, RegistrationTakesOverAnIniPlaceholder) {
    // What the ini loader does for a ConsoleVariables.ini entry that names no variable yet.
    IConsoleVariable* Placeholder = Manager().RegisterStringVariable(
        TEXT("test.Placeholder"), TEXT("3"), TEXT("IAmNoRealVariable"),
        CF_IniPlaceholder | CF_Unregistered | EConsoleSetBy::ConsoleVariablesIni);
    ASSERT_NE(Placeholder, nullptr);
    EXPECT_EQ(Manager().FindConsoleObject(TEXT("test.Placeholder")), nullptr);
    EXPECT_EQ(Manager().FindConsoleVariable(TEXT("test.Placeholder")), nullptr);
    // The odd casing shows that IsNameRegistered, unlike the finders, sees the placeholder and
    // matches names regardless of case.
    EXPECT_TRUE(Manager().IsNameRegistered(TEXT("TEST.placeholder")));
    FCaptureDevice Device;
    // The line names no visible object, so it returns false.
    EXPECT_FALSE(Manager().ProcessUserConsoleInput(TEXT("test.Placeholder"), Device, nullptr));
    // A placeholder cannot be unregistered: the real registration must still find its value.
    Manager().UnregisterConsoleObject(Placeholder, false);
    EXPECT_TRUE(Manager().IsNameRegistered(TEXT("test.Placeholder")));

    // The default 1 loses to the placeholder's text "3", which the int variable parses when it
    // takes over.
    IConsoleVariable* Real = Manager().RegisterIntVariable(TEXT("test.Placeholder"), 1, TEXT("Real help"), CF_RenderThreadCopy);
    EXPECT_EQ(Real->GetInt(), 3);
    // The flags are the placeholder's set-by level joined with this registration's flags and
    // nothing else.
    EXPECT_EQ(Real->GetFlags(), EConsoleSetBy::ConsoleVariablesIni | CF_RenderThreadCopy);
    EXPECT_EQ(Manager().FindConsoleObject(TEXT("test.Placeholder")), Real);
    EXPECT_EQ(Manager().FindConsoleVariable(TEXT("test.placeholder")), Real);
    EXPECT_EQ(Str(Real->GetHelpText()), u"Real help");
}

// Unregistering with state kept leaves the object in place, so registering the name again returns
// the very same variable with its value and change callback, while flags and help text come from
// the new call.
TEST(ConsoleManagerTest, ReRegistrationKeepsTheUnregisteredVariable) {
    IConsoleVariable* First = Manager().RegisterIntVariable(TEXT("test.Reregister"), 1, TEXT("Old"), CF_ReadOnly);
    int32 CallbackRuns = 0;
    // Counts this Set as 1 and the one after re-registration as 2.
    First->SetChangeCallback(FConsoleVariableDelegate::CreateLambda([&CallbackRuns](IConsoleVariable*) { ++CallbackRuns; }));
    // Goes through despite CF_ReadOnly, giving the value 5 that survives re-registration.
    First->Set(TEXT("5"), EConsoleSetBy::Console);

    Manager().UnregisterConsoleObject(First, true);
    // The whole flags word equals CF_Unregistered, so CF_ReadOnly no longer applies.
    EXPECT_EQ(First->GetFlags(), uint32(CF_Unregistered));
    EXPECT_EQ(Manager().FindConsoleVariable(TEXT("test.Reregister")), nullptr);
    // FindConsoleObject still returns the unregistered object, unlike FindConsoleVariable.
    EXPECT_EQ(Manager().FindConsoleObject(TEXT("test.Reregister")), First);
    EXPECT_TRUE(Manager().IsNameRegistered(TEXT("test.Reregister")));
    FCaptureDevice Device;
    // An unregistered variable cannot be set from the console line, so the line returns false.
    EXPECT_FALSE(Manager().ProcessUserConsoleInput(TEXT("test.Reregister 2"), Device, nullptr));

    // The new flags replace the old ones entirely, and the default 9 is ignored because the kept
    // value 5 wins.
    IConsoleVariable* Second = Manager().RegisterIntVariable(TEXT("test.Reregister"), 9, TEXT("New"), CF_RenderThreadCopy);
    EXPECT_EQ(Second, First);
    EXPECT_EQ(Second->GetInt(), 5);
    EXPECT_EQ(Second->GetFlags(), uint32(CF_RenderThreadCopy));
    EXPECT_EQ(Str(Second->GetHelpText()), u"New");
    Second->Set(TEXT("6"), EConsoleSetBy::Console);
    EXPECT_EQ(CallbackRuns, 2) << "the callback survives re-registration";
}

// Without kept state the entry disappears, so the name can be registered afresh with a new
// default.
TEST(ConsoleManagerTest, UnregisteringWithoutStateRemovesTheObject) {
    IConsoleObject* Command = Manager().RegisterCommand(TEXT("test.Remove"), TEXT(""), FConsoleCommandDelegate(), 0);
    // Passing true here still removes the command entirely.
    Manager().UnregisterConsoleObject(Command, true);
    EXPECT_FALSE(Manager().IsNameRegistered(TEXT("test.Remove"))) << "keep state applies to variables only";

    IConsoleVariable* Variable = Manager().RegisterFloatVariable(TEXT("test.Remove"), 1.0f, TEXT(""), 0);
    Manager().UnregisterConsoleObject(Variable, false);
    EXPECT_FALSE(Manager().IsNameRegistered(TEXT("test.Remove")));
    // A removed object has no name left in the registry, so FindObjectName gives an empty string.
    EXPECT_EQ(Str(Manager().FindObjectName(Variable)), u"");
    // A null object is accepted and has no visible effect.
    Manager().UnregisterConsoleObject(nullptr, false);

    IConsoleVariable* Again = Manager().RegisterFloatVariable(TEXT("test.Remove"), 2.0f, TEXT(""), 0);
    // The fresh registration takes its own default 2.0, not the 1.0 of the removed variable.
    EXPECT_EQ(Again->GetFloat(), 2.0f);
}

// Registering a command again under the same name in other casing replaces its delegate and help,
// yet the registry keeps the spelling of the first registration.
TEST(ConsoleManagerTest, ASecondCommandReplacesTheFirst) {
    int32 FirstRuns = 0;
    int32 SecondRuns = 0;
    Manager().RegisterCommand(TEXT("test.Replace"), TEXT("one"), FConsoleCommandDelegate::CreateLambda([&] { ++FirstRuns; }), 0);
    IConsoleCommand* Second = Manager().RegisterCommand(TEXT("TEST.REPLACE"), TEXT("two"),
                                                        FConsoleCommandDelegate::CreateLambda([&] { ++SecondRuns; }), 0);
    FCaptureDevice Device;
    // True because a bound delegate ran; only the second delegate runs.
    EXPECT_TRUE(Manager().ProcessUserConsoleInput(TEXT("test.replace"), Device, nullptr));
    EXPECT_EQ(FirstRuns, 0);
    EXPECT_EQ(SecondRuns, 1);
    // The lookup returns the object from the second registration.
    EXPECT_EQ(Manager().FindConsoleObject(TEXT("test.Replace")), Second);
    // The registry keeps the name as first registered.
    EXPECT_EQ(Str(Manager().FindObjectName(Second)), u"test.Replace");
}

// Registering a command where a variable holds the name, or the reverse, ends the process with the
// message shown; EXPECT_DEATH matches it as a regular expression against the child's stderr.
TEST(ConsoleManagerDeathTest, KindClashIsFatal) {
    // The threadsafe style re-runs the test binary for the death statement instead of forking this
    // process with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs the test from its start, so this registration is made there too and the
    // clash happens in the child.
    Manager().RegisterIntVariable(TEXT("test.Clash"), 0, TEXT(""), 0);
    EXPECT_DEATH(Manager().RegisterCommand(TEXT("test.Clash"), TEXT(""), FConsoleCommandDelegate(), 0),
                 "Console object named 'test.Clash' can't be replaced with the new one of different type!");
    Manager().RegisterExecCommand(TEXT("test.ClashCommand"), TEXT(""), 0);
    EXPECT_DEATH(Manager().RegisterStringVariable(TEXT("test.ClashCommand"), TEXT(""), TEXT(""), 0),
                 "Console object named 'test.ClashCommand' can't be replaced");
}

// ForEachConsoleObject matches the prefix regardless of case and visits placeholders that the
// finders hide.
TEST(ConsoleManagerTest, ForEachVisitsByPrefixIgnoringCase) {
    Manager().RegisterIntVariable(TEXT("visit.Alpha"), 0, TEXT(""), 0);
    Manager().RegisterCommand(TEXT("Visit.Beta"), TEXT(""), FConsoleCommandDelegate(), 0);
    // A placeholder, hidden from lookup, yet still visited by prefix.
    Manager().RegisterStringVariable(TEXT("visit.Gamma"), TEXT(""), TEXT(""), CF_IniPlaceholder | CF_Unregistered);
    // "visitor." does not start with "visit.", so the dot in the prefix keeps this name out.
    Manager().RegisterIntVariable(TEXT("visitor.Other"), 0, TEXT(""), 0);
    std::vector<std::u16string> Seen;
    Manager().ForEachConsoleObject(FConsoleObjectVisitor::CreateLambda([&Seen](const TCHAR* Name, IConsoleObject* Object) {
                                       EXPECT_NE(Object, nullptr);
                                       Seen.push_back(Name);
                                   }),
                                   TEXT("VISIT."));
    // Comparing whole vectors also fixes the order in which these three names are visited.
    EXPECT_EQ(Seen, (std::vector<std::u16string>{u"visit.Alpha", u"Visit.Beta", u"visit.Gamma"}));

    // An empty prefix matches every name: the four registered here plus test.Static and whatever
    // earlier tests left, so only a lower bound can be checked.
    int32 All = 0;
    Manager().ForEachConsoleObject(FConsoleObjectVisitor::CreateLambda([&All](const TCHAR*, IConsoleObject*) { ++All; }),
                                   TEXT(""));
    EXPECT_GE(All, 5);
}

// Registers once for the whole suite; since the manager is process-wide, a value set by one test
// stays for the next.
class ConsoleInputTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Manager().RegisterIntVariable(TEXT("input.Int"), 0, TEXT("Int help"), 0);
        Manager().RegisterIntVariable(TEXT("input.ReadOnly"), 4, TEXT("Fixed"), CF_ReadOnly);
        Manager().RegisterStringVariable(TEXT("input.Str"), TEXT("start"), TEXT("Str help"), 0);
        // CF_Restricted: the console line refuses to set it.
        Manager().RegisterIntVariable(TEXT("input.Restricted"), 0, TEXT(""), CF_Restricted);
        // Replaces LastArgs with each argument of the current line, so tests read what the last
        // line passed.
        Manager().RegisterCommand(TEXT("input.Cmd"), TEXT("Cmd help"),
                                  FConsoleCommandWithArgsDelegate::CreateLambda([](const TArray<FString>& Args) {
                                      LastArgs.clear();
                                      for (const FString& Arg : Args) LastArgs.push_back(Str(Arg));
                                  }),
                                  0);
        // An exec command has no delegate here; a line that would run it returns false, while "?"
        // still prints its help.
        Manager().RegisterExecCommand(TEXT("input.Exec"), TEXT("Exec help"), 0);
    }

    // Static so the captureless lambda can write it; inline lets it be defined inside the class.
    static inline std::vector<std::u16string> LastArgs;
};

// Cases run in order against shared state: input.Int is 5 and later 12 after earlier lines, so
// later cases expect those values.
TEST_F(ConsoleInputTest, LinesAgainstVariablesAndCommands) {
    // bResult is what ProcessUserConsoleInput returns and Output the exact lines captured for the
    // line.
    struct FCase {
        const char16_t* Line;
        bool bResult;
        std::vector<std::u16string> Output;
        const char16_t* VariableName; // read back after the line, or null
        const char16_t* Value;
    };
    // A bare name prints the value and its last set-by level after six spaces, while a set echoes
    // only the new value; "12xyz" parses as 12, a lone quote is stored as it is, a pair of quotes
    // means the empty string, and a leading space or a tab after the name leaves the line
    // unmatched and input.Int at 12.
    const std::vector<FCase> Cases = {
        {u"input.Int", true, {u"input.Int = \"0\"      LastSetBy: Constructor"}, nullptr, nullptr},
        {u"INPUT.INT 5", true, {u"input.Int = \"5\""}, u"input.Int", u"5"},
        {u"input.Int", true, {u"input.Int = \"5\"      LastSetBy: Console"}, nullptr, nullptr},
        {u"input.Int   12xyz  ", true, {u"input.Int = \"12\""}, u"input.Int", u"12"},
        {u"input.Int ?", true, {u"HELP for 'input.Int':\nInt help", u"input.Int = \"12\"      LastSetBy: Console"}, nullptr, nullptr},
        {u"input.ReadOnly ?", true, {u"HELP for 'input.ReadOnly'(ReadOnly):\nFixed", u"input.ReadOnly = \"4\"      LastSetBy: Constructor"}, nullptr, nullptr},
        {u"input.ReadOnly 5", true, {u"Error: input.ReadOnly is read only!"}, u"input.ReadOnly", u"4"},
        {u"input.Str a b", true, {u"input.Str = \"a b\""}, u"input.Str", u"a b"},
        {u"input.Str \"  padded  \"", true, {u"input.Str = \"  padded  \""}, u"input.Str", u"  padded  "},
        {u"input.Str \"", true, {u"input.Str = \"\"\""}, u"input.Str", u"\""},
        {u"input.Str \"\"", true, {u"input.Str = \"\""}, u"input.Str", u""},
        {u" input.Int 7", false, {}, u"input.Int", u"12"},
        {u"input.Int\t7", false, {}, u"input.Int", u"12"},
        {u"", false, {}, nullptr, nullptr},
        {u"input.Unknown 1", false, {}, nullptr, nullptr},
        {u"input.Restricted 1", false, {}, u"input.Restricted", u"0"},
        {u"input.Cmd ?", true, {u"HELP for 'input.Cmd':\nCmd help"}, nullptr, nullptr},
        {u"input.Exec ?", true, {u"HELP for 'input.Exec':\nExec help"}, nullptr, nullptr},
        {u"input.Exec now", false, {}, nullptr, nullptr},
    };
    for (const FCase& Case : Cases) {
        // A fresh device per case, so Output holds only this line's output.
        FCaptureDevice Device;
        // Names the case in every failure message.
        const std::string Label = ToUtf8ForTest(Case.Line);
        EXPECT_EQ(Manager().ProcessUserConsoleInput(Case.Line, Device, nullptr), Case.bResult) << Label;
        EXPECT_EQ(Device.Lines, Case.Output) << Label;
        if (Case.VariableName) {
            IConsoleVariable* Variable = Manager().FindConsoleVariable(Case.VariableName);
            ASSERT_NE(Variable, nullptr) << Label;
            EXPECT_EQ(Str(Variable->GetString()), std::u16string(Case.Value)) << Label;
        }
    }
}

// Arguments split at runs of spaces, tabs, CR and LF, trailing space adds no empty argument, and
// "?" followed by more words reaches the delegate as an ordinary argument.
TEST_F(ConsoleInputTest, CommandArgumentsSplitAtWhiteSpace) {
    FCaptureDevice Device;
    EXPECT_TRUE(Manager().ProcessUserConsoleInput(TEXT("input.Cmd  one\ttwo \r\nthree  "), Device, nullptr));
    EXPECT_EQ(LastArgs, (std::vector<std::u16string>{u"one", u"two", u"three"}));
    EXPECT_TRUE(Manager().ProcessUserConsoleInput(TEXT("input.Cmd ? more"), Device, nullptr));
    EXPECT_EQ(LastArgs, (std::vector<std::u16string>{u"?", u"more"})) << "only a lone ? asks for help";
    // The command prints nothing, and neither line was taken as a help request.
    EXPECT_TRUE(Device.Lines.empty());
}

// A line sets at Console level, so a later Scalability set is refused, and the line runs the
// registered sinks itself with no call to CallVariableSinks.
TEST_F(ConsoleInputTest, ConsoleSetOutranksLowerLevelsAndRunsSinks) {
    IConsoleVariable* Variable = Manager().RegisterIntVariable(TEXT("input.Priority"), 0, TEXT(""), 0);
    int32 SinkRuns = 0;
    const FConsoleCommandDelegate Sink = FConsoleCommandDelegate::CreateLambda([&SinkRuns] { ++SinkRuns; });
    // Unregistering by this same delegate finds the registration again.
    Manager().RegisterVariableSink(Sink);
    FCaptureDevice Device;
    ASSERT_TRUE(Manager().ProcessUserConsoleInput(TEXT("input.Priority 8"), Device, nullptr));
    EXPECT_EQ(SinkRuns, 1);
    Variable->Set(TEXT("1"), EConsoleSetBy::Scalability);
    EXPECT_EQ(Variable->GetInt(), 8);
    // Exactly one registration of this delegate is removed, leaving no sink behind for later
    // tests.
    EXPECT_EQ(Manager().UnregisterVariableSink(Sink), 1);
}

// After any change, each CallVariableSinks runs every registered sink once in registration order,
// and a delegate registered twice runs twice.
TEST(ConsoleSinkTest, SinksRunOncePerBatchInOrder) {
    IConsoleVariable* Variable = Manager().RegisterIntVariable(TEXT("sink.Var"), 0, TEXT(""), 0);
    std::vector<int32> Order;
    const FConsoleCommandDelegate First = FConsoleCommandDelegate::CreateLambda([&Order] { Order.push_back(1); });
    const FConsoleCommandDelegate Second = FConsoleCommandDelegate::CreateLambda([&Order] { Order.push_back(2); });
    Manager().RegisterVariableSink(First);
    const FDelegateHandle SecondHandle = Manager().RegisterVariableSinkHandle(Second);
    // The same delegate again: it runs once per registration.
    Manager().RegisterVariableSink(First);
    // The handle returned is the delegate's own handle.
    EXPECT_EQ(SecondHandle, Second.GetHandle());

    // Runs sinks for changes still pending from registration and earlier tests, so the empty check
    // below means something.
    Manager().CallVariableSinks();
    Order.clear();
    Manager().CallVariableSinks();
    EXPECT_TRUE(Order.empty()) << "nothing changed since the last call";

    // Two changes before one call still make each sink run only once.
    Variable->Set(TEXT("1"), EConsoleSetBy::Console);
    Variable->Set(TEXT("2"), EConsoleSetBy::Console);
    Manager().CallVariableSinks();
    // 1, 2, 1 is the registration order First, Second, First.
    EXPECT_EQ(Order, (std::vector<int32>{1, 2, 1}));

    // Copies share the binding: unregistering by the delegate removes both registrations of it.
    EXPECT_EQ(Manager().UnregisterVariableSink(FConsoleCommandDelegate(First)), 2);
    EXPECT_EQ(Manager().UnregisterVariableSinkHandle(SecondHandle), 1);
    // The handle no longer matches anything, so the count is 0.
    EXPECT_EQ(Manager().UnregisterVariableSinkHandle(SecondHandle), 0);
    // An unbound delegate yields an empty handle but is still registered, as the count of 1 on the
    // next line shows.
    EXPECT_EQ(Manager().RegisterVariableSinkHandle(FConsoleCommandDelegate()), FDelegateHandle());
    EXPECT_EQ(Manager().UnregisterVariableSink(FConsoleCommandDelegate()), 1) << "unbound removes the unbound sinks";

    Order.clear();
    // With every sink removed, a change runs nothing.
    Variable->Set(TEXT("3"), EConsoleSetBy::Console);
    Manager().CallVariableSinks();
    EXPECT_TRUE(Order.empty());
}

// The history is loaded once per process, so its whole story is one test. The file lives in
// the generated config directory.
using ConsoleHistoryTest = ConfigTest::FTempDirTest;

// Reads a history file placed in the generated config directory, caps it at 65 entries, and saves
// the file after each added entry until -nowrite is on the command line.
TEST_F(ConsoleHistoryTest, LoadsCapsAndSavesTheHistoryFile) {
    const std::string Path = this->GeneratedPath("ConsoleHistory.ini");
    // Only the [ConsoleHistory] section counts; the History key matches regardless of case, other
    // keys are skipped, and the quoted value loses its quotes.
    ConfigTest::WriteBytes(Path, "[Other]\r\nHistory=not this\r\n[ConsoleHistory]\r\nHistory=first\r\nhistory=second\r\n"
                                 "Other=skip\r\nHistory=\" quoted\"\r\n");

    TArray<FString> History;
    Manager().GetConsoleHistory(History);
    ASSERT_EQ(History.Num(), 3);
    EXPECT_EQ(Str(History[0]), u"first");
    EXPECT_EQ(Str(History[1]), u"second");
    // The leading space inside the quotes is kept.
    EXPECT_EQ(Str(History[2]), u" quoted");

    // 3 + 62 = 65 entries: the cap is reached without dropping anything.
    for (int32 Index = 0; Index < 62; ++Index) Manager().AddConsoleHistoryEntry(*FString::Printf(TEXT("cmd %d"), Index));
    // GetConsoleHistory replaces the array's contents, so the count is the history's size, not a
    // sum.
    Manager().GetConsoleHistory(History);
    ASSERT_EQ(History.Num(), 65);
    EXPECT_EQ(Str(History[0]), u"first");
    // The 66th line pushes out the oldest; duplicates stay.
    Manager().AddConsoleHistoryEntry(TEXT("cmd 61"));
    Manager().GetConsoleHistory(History);
    ASSERT_EQ(History.Num(), 65);
    // "first" was dropped to make room.
    EXPECT_EQ(Str(History[0]), u"second");
    EXPECT_EQ(Str(History[63]), u"cmd 61");
    EXPECT_EQ(Str(History[64]), u"cmd 61");

    // The saved file holds only the section, quotes the value with a leading space again, keeps
    // both "cmd 61" lines and ends with two extra blank lines.
    std::string Expected = "[ConsoleHistory]\r\nHistory=second\r\nHistory=\" quoted\"\r\n";
    for (int32 Index = 0; Index < 62; ++Index) Expected += "History=cmd " + std::to_string(Index) + "\r\n";
    Expected += "History=cmd 61\r\n\r\n\r\n";
    EXPECT_EQ(ConfigTest::ReadBytes(Path), Expected);

    // Lines that ini text would otherwise cut or reinterpret come back as they were typed;
    // "nowrite" on the command line leaves the file alone.
    Manager().AddConsoleHistoryEntry(TEXT("open http://host/map // note"));
    // Parses the saved file with the ini reader instead of comparing bytes.
    FConfigFile Reread;
    ProcessIniContents(ConfigTest::Str(Path), ConfigTest::Str(Path), &Reread, false, false);
    EXPECT_EQ(ConfigTest::Values(Reread, TEXT("ConsoleHistory"), TEXT("History")).back(), u"open http://host/map // note");
    FCommandLine::Set(u"-nowrite");
    Manager().AddConsoleHistoryEntry(TEXT("not saved"));
    Manager().GetConsoleHistory(History);
    // At the cap, "not saved" took the last slot in memory.
    EXPECT_EQ(Str(History[64]), u"not saved");
    // The file holds nothing of that entry.
    EXPECT_EQ(ConfigTest::ReadBytes(Path).find("not saved"), std::string::npos);
}

} // namespace ConsoleManagerTests
