/*
 * FConsoleVariableTable registers one console object per row of a static array with the
 * process-wide manager when built, and unregisters them when destroyed. A row gives name, kind,
 * default text, flags and help, plus a bound variable for the Ref kinds and a callable for command
 * rows. The tests check defaults, lookup through the table regardless of case, writes through
 * bound variables, values that carry over from one table to the next, and command rows that run
 * from the console line and vanish with their table.
 */
#include "HAL/ConsoleVariableTable.h"

#include "HAL/ConsoleManager.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

namespace {
// Bound by the IntRef row: its 7 is what the variable reads at registration, and a later Set
// writes 9 into it.
int32 GBoundInt = 7;
// Bound by the FloatRef row.
float GBoundFloat = 2.5f;

// Ref rows carry no default text; the bound variable's current value is what they start with.
const FConsoleVariableRow GTestRows[] = {
    {u"test.table.Int", EConsoleVariableKind::Int, u"400", 0, u"An int."},
    {u"test.table.Float", EConsoleVariableKind::Float, u"100.0", CF_ReadOnly, u"A float."},
    {u"test.table.String", EConsoleVariableKind::String, u"Default", 0, u"A string."},
    {u"test.table.IntRef", EConsoleVariableKind::IntRef, nullptr, 0, u"Bound int.", &GBoundInt},
    {u"test.table.FloatRef", EConsoleVariableKind::FloatRef, nullptr, 0, u"Bound float.", &GBoundFloat},
};

// Written by the command row's callable with the arguments of the last line that ran it.
TArray<FString> GCommandArgs;
const FConsoleVariableRow GCommandRows[] = {
    {u"test.table.Command", EConsoleVariableKind::CommandWithArgs, nullptr, 0, u"A command.", nullptr,
     [](const TArray<FString>& Args) { GCommandArgs = Args; }},
};

// Discards output; these tests check only return values and effects.
class FNullDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};
} // namespace

TEST(ConsoleVariableTable, RegistersEveryRowWithItsDefaultAndKeepsValuesAcrossReRegistration) {
    {
        FConsoleVariableTable Table(GTestRows);
        // Num counts the rows, here five.
        ASSERT_EQ(Table.Num(), 5);
        FConsoleManager& Manager = FConsoleManager::Get();
        EXPECT_EQ(Manager.FindConsoleVariable(u"test.table.Int")->GetInt(), 400);
        EXPECT_FLOAT_EQ(Manager.FindConsoleVariable(u"test.table.Float")->GetFloat(), 100.0f);
        EXPECT_EQ(Manager.FindConsoleVariable(u"test.table.Float")->GetFlags() & CF_ReadOnly, uint32(CF_ReadOnly));
        EXPECT_EQ(Manager.FindConsoleVariable(u"test.table.String")->GetString(), FString(u"Default"));
        // Find on the table matches names regardless of case and returns the row's variable.
        EXPECT_EQ(Table.Find(u"TEST.TABLE.INTREF")->GetInt(), 7);
        EXPECT_STREQ(reinterpret_cast<const char*>(Table.Find(u"test.table.IntRef")->GetHelpText()),
                     reinterpret_cast<const char*>(u"Bound int."));

        // A Console-level set through the table writes into the bound GBoundInt.
        Table.Find(u"test.table.IntRef")->Set(u"9", EConsoleSetBy::Console);
        EXPECT_EQ(GBoundInt, 9);
        // This 12 must survive the table's destruction.
        Table.Find(u"test.table.Int")->Set(u"12", EConsoleSetBy::Console);
        // An unknown name gives null.
        EXPECT_EQ(Table.Find(u"test.table.Missing"), nullptr);
    }
    // Destroying the table unregisters with the state kept; a new registration takes the value back.
    EXPECT_EQ(FConsoleManager::Get().FindConsoleVariable(u"test.table.Int"), nullptr);
    FConsoleVariableTable Again(GTestRows);
    // The new table's Int row finds the kept 12 instead of its default 400.
    EXPECT_EQ(Again.Find(u"test.table.Int")->GetInt(), 12);
}

TEST(ConsoleVariableTable, CommandRowsRunWithTheLineAndAreRemovedWithTheTable) {
    FNullDevice Device;
    {
        FConsoleVariableTable Table(GCommandRows);
        // A command row has no variable, so GetVariable and Find give null while GetObject still
        // holds the command.
        EXPECT_EQ(Table.GetVariable(0), nullptr);
        EXPECT_EQ(Table.Find(u"test.table.Command"), nullptr);
        ASSERT_NE(Table.GetObject(0)->AsCommand(), nullptr);
        // "a delay=5" splits only at the space, so "=" stays inside the second argument.
        EXPECT_TRUE(FConsoleManager::Get().ProcessUserConsoleInput(u"test.table.Command a delay=5", Device, nullptr));
        ASSERT_EQ(GCommandArgs.Num(), 2);
        EXPECT_EQ(GCommandArgs[1], FString(u"delay=5"));
    }
    // Unlike variables, command rows leave nothing behind, not even the name, and the line no
    // longer finds them.
    EXPECT_FALSE(FConsoleManager::Get().IsNameRegistered(u"test.table.Command"));
    EXPECT_FALSE(FConsoleManager::Get().ProcessUserConsoleInput(u"test.table.Command", Device, nullptr));
}
