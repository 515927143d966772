#include "HAL/ConsoleVariableTable.h"

#include "HAL/ConsoleManager.h"
#include "Misc/OutputDevice.h"

#include <gtest/gtest.h>

namespace {
int32 GBoundInt = 7;
float GBoundFloat = 2.5f;

const FConsoleVariableRow GTestRows[] = {
    {u"test.table.Int", EConsoleVariableKind::Int, u"400", 0, u"An int."},
    {u"test.table.Float", EConsoleVariableKind::Float, u"100.0", CF_ReadOnly, u"A float."},
    {u"test.table.String", EConsoleVariableKind::String, u"Default", 0, u"A string."},
    {u"test.table.IntRef", EConsoleVariableKind::IntRef, nullptr, 0, u"Bound int.", &GBoundInt},
    {u"test.table.FloatRef", EConsoleVariableKind::FloatRef, nullptr, 0, u"Bound float.", &GBoundFloat},
};
} // namespace

TEST(ConsoleVariableTable, RegistersEveryRowWithItsDefaultAndKeepsValuesAcrossReRegistration) {
    {
        FConsoleVariableTable Table(GTestRows);
        ASSERT_EQ(Table.Num(), 5);
        FConsoleManager& Manager = FConsoleManager::Get();
        EXPECT_EQ(Manager.FindConsoleVariable(u"test.table.Int")->GetInt(), 400);
        EXPECT_FLOAT_EQ(Manager.FindConsoleVariable(u"test.table.Float")->GetFloat(), 100.0f);
        EXPECT_EQ(Manager.FindConsoleVariable(u"test.table.Float")->GetFlags() & CF_ReadOnly, uint32(CF_ReadOnly));
        EXPECT_EQ(Manager.FindConsoleVariable(u"test.table.String")->GetString(), FString(u"Default"));
        EXPECT_EQ(Table.Find(u"TEST.TABLE.INTREF")->GetInt(), 7);
        EXPECT_STREQ(reinterpret_cast<const char*>(Table.Find(u"test.table.IntRef")->GetHelpText()),
                     reinterpret_cast<const char*>(u"Bound int."));

        Table.Find(u"test.table.IntRef")->Set(u"9", EConsoleSetBy::Console);
        EXPECT_EQ(GBoundInt, 9);
        Table.Find(u"test.table.Int")->Set(u"12", EConsoleSetBy::Console);
        EXPECT_EQ(Table.Find(u"test.table.Missing"), nullptr);
    }
    // Destroying the table unregisters with the state kept; a new registration takes the value back.
    EXPECT_EQ(FConsoleManager::Get().FindConsoleVariable(u"test.table.Int"), nullptr);
    FConsoleVariableTable Again(GTestRows);
    EXPECT_EQ(Again.Find(u"test.table.Int")->GetInt(), 12);
}

namespace {
int32 GPlainRuns = 0;
TArray<FString> GLastArgs;
UWorld* GLastWorld = nullptr;
void RunPlain() { ++GPlainRuns; }
void RunWithArgs(const TArray<FString>& Args) { GLastArgs = Args; }
void RunWithWorld(UWorld* World) { GLastWorld = World; }

const FConsoleCommandRow GTestCommands[] = {
    {u"test.table.Plain", &RunPlain, 0, u"Plain."},
    {u"test.table.Args", &RunWithArgs, 0, u"With arguments."},
    {u"test.table.World", &RunWithWorld, 0, u"With the world."},
};

class FDiscardDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};
} // namespace

TEST(ConsoleVariableTable, CommandRowsRunTheirFunctionWithTheShapeTheyDeclareUntilTheTableGoes) {
    FDiscardDevice Device;
    UWorld* const World = reinterpret_cast<UWorld*>(&Device);
    FConsoleManager& Manager = FConsoleManager::Get();
    {
        FConsoleCommandTable Table(GTestCommands);
        ASSERT_EQ(Table.Num(), 3);
        EXPECT_TRUE(Manager.ProcessUserConsoleInput(u"test.table.plain", Device, nullptr));
        EXPECT_EQ(GPlainRuns, 1);
        EXPECT_TRUE(Manager.ProcessUserConsoleInput(u"test.table.Args 0.5 two", Device, nullptr));
        ASSERT_EQ(GLastArgs.Num(), 2);
        EXPECT_EQ(GLastArgs[1], FString(u"two"));
        EXPECT_TRUE(Manager.ProcessUserConsoleInput(u"test.table.World", Device, World));
        EXPECT_EQ(GLastWorld, World);
        EXPECT_EQ(Table.Find(u"TEST.TABLE.ARGS"), Manager.FindConsoleObject(u"test.table.Args")->AsCommand());
        EXPECT_STREQ(reinterpret_cast<const char*>(Table.Find(u"test.table.Plain")->GetHelpText()),
                     reinterpret_cast<const char*>(u"Plain."));
    }
    EXPECT_EQ(Manager.FindConsoleObject(u"test.table.Plain"), nullptr);
    EXPECT_FALSE(Manager.ProcessUserConsoleInput(u"test.table.plain", Device, nullptr));
    EXPECT_EQ(GPlainRuns, 1);
}

namespace {
int32 GSinkRuns = 0;
void CountSinkRun() { ++GSinkRuns; }
} // namespace

TEST(ConsoleVariableTable, SinkRegistrationRunsTheSinkAfterChangesUntilItGoes) {
    FConsoleManager& Manager = FConsoleManager::Get();
    IConsoleVariable* Variable = Manager.RegisterIntVariable(u"test.table.SinkTrigger", 0, u"", 0);
    {
        FConsoleVariableSinkRegistration Sink(FConsoleCommandDelegate::CreateStatic(&CountSinkRun));
        Variable->Set(u"1", EConsoleSetBy::Console);
        Manager.CallVariableSinks();
        EXPECT_EQ(GSinkRuns, 1);
    }
    Variable->Set(u"2", EConsoleSetBy::Console);
    Manager.CallVariableSinks();
    EXPECT_EQ(GSinkRuns, 1);
}
