/*
 * Tests the Windows external-profiler connectors. Each connector loads a profiling tool's library,
 * looks up its entry points and registers as a modular feature under the name ExternalProfiler.
 * The fixture pushes a folder of test libraries onto the library search path for each test and
 * pops it afterwards. CallsOf reads a log exported by a loaded library to show which entry points
 * were called, in order. The counts show a connector staying registered until it is destroyed,
 * even when Initialize fails.
 */
#include "Features/ModularFeatureRegistry.h"
#include "HAL/PlatformProcess.h"
#include "Windows/WindowsExternalProfilers.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ExternalProfilerTests {

// Counts connectors registered under the feature name; the tests expect 0 or 1.
int32 RegisteredConnectors() {
    return FModularFeatureRegistry::Get().GetFeatureCount(FExternalProfiler::GetFeatureName());
}

// Puts the folder of the tools' stand-in libraries on the library search path for the test.
class ExternalProfilerTest : public ::testing::Test {
protected:
    // Pushed in SetUp and popped in TearDown, so the folder is on the search path only during
    // fixture tests.
    void SetUp() override { FPlatformProcess::PushDllDirectory(Folder.c_str()); }
    void TearDown() override { FPlatformProcess::PopDllDirectory(Folder.c_str()); }

    const std::u16string Folder = FwTestPrograms::Wide(FwTestPrograms::TestProgramsFolder() + "/Profilers");

    // What the library's exports were called with so far.
    static std::string CallsOf(const TCHAR* Library) {
        // '<not loaded>' and '<no log>' tell a library that could not be opened apart from one
        // without the log export.
        void* Handle = FPlatformProcess::GetDllHandle(Library);
        if (!Handle) return "<not loaded>";
        using FCallsFunction = const char* (*)();
        auto Calls = reinterpret_cast<FCallsFunction>(FPlatformProcess::GetDllExport(Handle, TEXT("FwProfilerCalls")));
        std::string Result = Calls ? Calls() : "<no log>";
        FPlatformProcess::FreeDllHandle(Handle);
        return Result;
    }
};

TEST(ExternalProfilerStartupTest, NoToolInstalledLeavesNoConnectorRegistered) {
    // The tools' libraries are nowhere on the start-up search path.
    EXPECT_EQ(RegisteredConnectors(), 0);
    EXPECT_EQ(FExternalProfiler::GetFeatureName(), FName(TEXT("ExternalProfiler")));
}

TEST_F(ExternalProfilerTest, AQtimeConnectorStaysRegisteredAndSwitchesProfiling) {
    // Held in a unique_ptr so reset() can destroy it mid-test and show the registry count drop to
    // 0.
    auto Connector = std::make_unique<FAQtimeExternalProfiler>();
    ASSERT_TRUE(Connector->Initialize());
    ASSERT_EQ(RegisteredConnectors(), 1);
    FExternalProfiler* Registered =
        FModularFeatureRegistry::Get().GetFeatures<FExternalProfiler>(FExternalProfiler::GetFeatureName())[0];
    EXPECT_EQ(Registered, Connector.get());
    EXPECT_EQ(FString(Registered->GetProfilerName()), FString(TEXT("AQtime")));

    Registered->PauseProfiler();
    Registered->ResumeProfiler();
    // PauseProfiler calls Enable(0) and ResumeProfiler calls Enable(-1), logged in call order.
    EXPECT_EQ(CallsOf(TEXT("aqProf.dll")), "Enable(0);Enable(-1);");

    Connector.reset();
    EXPECT_EQ(RegisteredConnectors(), 0);
}

TEST_F(ExternalProfilerTest, VTuneFallsBackToTheSecondLibraryAndTheDecoratedNames) {
    // Only "VtuneApi32e.dll" exists, exporting only "_VTPause@0" and "_VTResume@0".
    auto Connector = std::make_unique<FVTuneExternalProfiler>();
    ASSERT_TRUE(Connector->Initialize());
    EXPECT_EQ(RegisteredConnectors(), 1);
    EXPECT_EQ(FString(Connector->GetProfilerName()), FString(TEXT("VTune")));
    Connector->PauseProfiler();
    Connector->ResumeProfiler();
    // Both calls reached the decorated exports of the second library.
    EXPECT_EQ(CallsOf(TEXT("VtuneApi32e.dll")), "Pause;Resume;");
}

TEST_F(ExternalProfilerTest, LibraryMissingAnEntryPointIsRefused) {
    // This "VSPerf120.dll" exports StopProfile but not StartProfile.
    auto Connector = std::make_unique<FVSPerfExternalProfiler>();
    EXPECT_FALSE(Connector->Initialize());
    // Registered until the failed connector is destroyed, as start-up does.
    EXPECT_EQ(RegisteredConnectors(), 1);
    Connector.reset();
    EXPECT_EQ(RegisteredConnectors(), 0);
}

// No fixture here, so the test library folder is not on the search path and every Initialize must
// fail.
TEST(ExternalProfilerMissingTest, ConnectorWithoutItsLibraryFailsToInitialize) {
    FAQtimeExternalProfiler AQtime;
    FVSPerfExternalProfiler VSPerf;
    FVTuneExternalProfiler VTune;
    EXPECT_FALSE(AQtime.Initialize());
    EXPECT_FALSE(VSPerf.Initialize());
    EXPECT_FALSE(VTune.Initialize());
}

} // namespace ExternalProfilerTests
