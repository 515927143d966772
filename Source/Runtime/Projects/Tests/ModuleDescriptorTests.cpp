// Module descriptors: reading and writing their JSON form, which modules this program loads,
// loading a phase's modules and reporting the ones that fail.
#include "DescriptorTestHelpers.h"
#include "JsonWriter.h"
#include "Misc/App.h"
#include "ModuleDescriptor.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

namespace ModuleDescriptorTestsDetail {

// Modules registered for these tests only: three that load and one whose factory fails.
void RegisterModuleDescriptorTestModules() {
    // Registration happens once per process: the module manager keeps what was registered from one
    // test to the next, and several tests call this helper.
    static bool bRegistered = false;
    if (bRegistered) return;
    bRegistered = true;
    FModuleManager& Manager = FModuleManager::Get();
    // MdtAlreadyLoaded is loaded ahead of time by the phase test so that it is skipped there.
    // MdtNoCommandlet serves the commandlet test.
    for (const TCHAR* Name : {u"MdtLoadsA", u"MdtLoadsB", u"MdtLoadsC", u"MdtAlreadyLoaded", u"MdtNoCommandlet"}) {
        Manager.RegisterStaticallyLinkedModule(FName(Name), FInitializeStaticallyLinkedModule::CreateLambda(
                                                                []() -> IModuleInterface* { return new FDefaultModuleImpl(); }));
    }
    // A factory that returns null makes loading this module end with FailedToInitialize rather
    // than NotFound.
    Manager.RegisterStaticallyLinkedModule(FName(u"MdtFailsToStart"), FInitializeStaticallyLinkedModule::CreateLambda(
                                                                        []() -> IModuleInterface* { return nullptr; }));
}

// Runtime and Default are the defaults, so a plain MakeModule(Name) is a module this program loads
// in the Default phase.
FModuleDescriptor MakeModule(const TCHAR* Name, EModuleType Type = EModuleType::Runtime,
                             EModuleLoadingPhase Phase = EModuleLoadingPhase::Default) {
    return FModuleDescriptor(FName(Name), Type, Phase);
}

} // namespace ModuleDescriptorTestsDetail

using namespace ModuleDescriptorTestsDetail;

// Parsing ignores case, and any unknown name gives Max. Asking for the name of Max or of an
// out-of-range value such as -1 gives null rather than text.
TEST(ModuleDescriptorTest, NamesParseIgnoringCase) {
    EXPECT_EQ(ParseModuleType(u"runtime"), EModuleType::Runtime);
    EXPECT_EQ(ParseModuleType(u"RUNTIMENOCOMMANDLET"), EModuleType::RuntimeNoCommandlet);
    EXPECT_EQ(ParseModuleType(u"Program"), EModuleType::Program);
    EXPECT_EQ(ParseModuleType(u"Game"), EModuleType::Max);
    EXPECT_EQ(ParseModuleLoadingPhase(u"postengineinit"), EModuleLoadingPhase::PostEngineInit);
    EXPECT_EQ(ParseModuleLoadingPhase(u"Later"), EModuleLoadingPhase::Max);
    EXPECT_EQ(TextOf(FString(GetModuleLoadingPhaseName(EModuleLoadingPhase::PreLoadingScreen))), u"PreLoadingScreen");
    EXPECT_EQ(GetModuleTypeName(EModuleType::Max), nullptr);
    EXPECT_EQ(GetModuleLoadingPhaseName(EModuleLoadingPhase(-1)), nullptr);
}

// Each case reads into a fresh descriptor and compares the failure text exactly. A name that is
// not a string, or a type that is not a string, counts as missing. A string that is not one of the
// six type names, or an unknown phase string, gets the "unrecognized" text.
TEST(ModuleDescriptorTest, ReadsEntriesAndReportsTheFirstBadField) {
    struct FCase {
        const TCHAR* Json;
        bool bOk;
        const TCHAR* Failure;
    };
    const FCase Cases[] = {
        {u"{\"Name\": \"A\", \"Type\": \"RUNTIME\"}", true, u""},
        {u"{\"Type\": \"Runtime\"}", false, u"Found a 'Module' entry with a missing 'Name' field"},
        {u"{\"Name\": 5, \"Type\": \"Runtime\"}", false, u"Found a 'Module' entry with a missing 'Name' field"},
        {u"{\"Name\": \"A\"}", false, u"Found Module entry 'A' with a missing 'Type' field"},
        {u"{\"Name\": \"A\", \"Type\": true}", false, u"Found Module entry 'A' with a missing 'Type' field"},
        {u"{\"Name\": \"A\", \"Type\": \"Game\"}", false, u"Module entry 'A' specified an unrecognized module Type 'Game'"},
        {u"{\"Name\": \"A\", \"Type\": \"Runtime\", \"LoadingPhase\": \"Soon\"}", false,
         u"Module entry 'A' specified an unrecognized module LoadingPhase 'Soon'"},
    };
    for (const FCase& Case : Cases) {
        FModuleDescriptor Descriptor;
        FText Failure;
        const TSharedPtr<FJsonObject> Object = ParseJsonObjectForTest(Case.Json);
        ASSERT_TRUE(Object.IsValid());
        // The case's JSON is printed with a failing expectation so that the failing case can be
        // found.
        EXPECT_EQ(Descriptor.Read(*Object, Failure), Case.bOk) << ToUtf8ForTest(Case.Json);
        EXPECT_EQ(TextOf(Failure), Case.Failure) << ToUtf8ForTest(Case.Json);
    }

    // A phase that is not a string is ignored; list elements give their text.
    FModuleDescriptor Descriptor;
    FText Failure;
    // LoadingPhase 3 is a number rather than a string, so it is ignored and Default stays. The
    // list elements become text: 2 becomes "2.0", true becomes "true", and {} becomes "". A
    // BlacklistPlatforms given as a string rather than an array gives no entries.
    const TSharedPtr<FJsonObject> Object = ParseJsonObjectForTest(
        u"{\"Name\": \"A\", \"Type\": \"Editor\", \"LoadingPhase\": 3, \"WhitelistPlatforms\": [\"Win64\", 2, true, {}],"
        u" \"BlacklistPlatforms\": \"Win64\", \"AdditionalDependencies\": [\"Core\"]}");
    ASSERT_TRUE(Descriptor.Read(*Object, Failure));
    EXPECT_EQ(Descriptor.Type, EModuleType::Editor);
    EXPECT_EQ(Descriptor.LoadingPhase, EModuleLoadingPhase::Default);
    ASSERT_EQ(Descriptor.WhitelistPlatforms.Num(), 4);
    EXPECT_EQ(TextOf(Descriptor.WhitelistPlatforms[1]), u"2.0");
    EXPECT_EQ(TextOf(Descriptor.WhitelistPlatforms[2]), u"true");
    EXPECT_EQ(TextOf(Descriptor.WhitelistPlatforms[3]), u"");
    EXPECT_EQ(Descriptor.BlacklistPlatforms.Num(), 0);
    EXPECT_EQ(Descriptor.AdditionalDependencies.Num(), 1);
}

// In the array, "B" is not an object and fails with the invalid-contents text, and C fails on its
// type. A and D are still read, so two modules come back along with false.
TEST(ModuleDescriptorTest, ArrayReadGoesOnPastBadEntries) {
    const TSharedPtr<FJsonObject> Object = ParseJsonObjectForTest(
        u"{\"Modules\": [{\"Name\": \"A\", \"Type\": \"Runtime\"}, \"B\", {\"Name\": \"C\", \"Type\": \"Game\"},"
        u" {\"Name\": \"D\", \"Type\": \"Developer\", \"LoadingPhase\": \"PreDefault\"}], \"NotArray\": {}}");
    ASSERT_TRUE(Object.IsValid());
    TArray<FModuleDescriptor> Modules;
    FText Failure;
    EXPECT_FALSE(FModuleDescriptor::ReadArray(*Object, u"Modules", Modules, Failure));
    ASSERT_EQ(Modules.Num(), 2);
    EXPECT_EQ(TextOf(Modules[0].Name.ToString()), u"A");
    EXPECT_EQ(TextOf(Modules[1].Name.ToString()), u"D");
    EXPECT_EQ(Modules[1].LoadingPhase, EModuleLoadingPhase::PreDefault);
    // The last failure is the one kept.
    EXPECT_EQ(TextOf(Failure), u"Module entry 'C' specified an unrecognized module Type 'Game'");

    TArray<FModuleDescriptor> None;
    const TSharedPtr<FJsonObject> OnlyString = ParseJsonObjectForTest(u"{\"Modules\": [\"B\"]}");
    // A lone string element is enough to give false with the invalid-contents text, and it adds no
    // module.
    EXPECT_FALSE(FModuleDescriptor::ReadArray(*OnlyString, u"Modules", None, Failure));
    EXPECT_EQ(TextOf(Failure), u"The 'Modules' array has invalid contents and was not able to be loaded.");
    // A field that is an object rather than an array gives true, and so does a missing field.
    // Neither adds anything to None.
    EXPECT_TRUE(FModuleDescriptor::ReadArray(*Object, u"NotArray", None, Failure));
    EXPECT_TRUE(FModuleDescriptor::ReadArray(*Object, u"Missing", None, Failure));
    EXPECT_EQ(None.Num(), 0);
}

// The writer indents with tabs and ends lines with CRLF. The Whitelist, Blacklist and
// AdditionalDependencies lists are left out while they are empty.
TEST(ModuleDescriptorTest, WritesOnlyTheListsThatHaveEntries) {
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    MakeModule(u"Plain", EModuleType::RuntimeNoCommandlet, EModuleLoadingPhase::PostConfigInit).Write(*Writer);
    Writer->Close();
    EXPECT_EQ(TextOf(Text),
              u"{\r\n\t\"Name\": \"Plain\",\r\n\t\"Type\": \"RuntimeNoCommandlet\",\r\n\t\"LoadingPhase\": \"PostConfigInit\"\r\n}");

    // This round trip checks that a written descriptor reads back the same. The empty whitelist
    // stays empty after the read, and the other lists keep their single entries.
    FModuleDescriptor Full = MakeModule(u"Full", EModuleType::Program, EModuleLoadingPhase::PostEngineInit);
    Full.BlacklistPlatforms.Add(FString(u"Mac"));
    Full.AdditionalDependencies.Add(FString(u"Core"));
    FString FullText;
    const TSharedRef<FJsonTextWriter> FullWriter = FJsonTextWriter::CreateForString(FullText);
    Full.Write(*FullWriter);
    FullWriter->Close();
    FModuleDescriptor Back;
    FText Failure;
    ASSERT_TRUE(Back.Read(*ParseJsonObjectForTest(*FullText), Failure));
    EXPECT_EQ(Back.Name, Full.Name);
    EXPECT_EQ(Back.Type, EModuleType::Program);
    EXPECT_EQ(Back.LoadingPhase, EModuleLoadingPhase::PostEngineInit);
    EXPECT_EQ(Back.WhitelistPlatforms.Num(), 0);
    ASSERT_EQ(Back.BlacklistPlatforms.Num(), 1);
    EXPECT_EQ(TextOf(Back.AdditionalDependencies[0]), u"Core");
}

// Only Runtime and RuntimeNoCommandlet modules are loaded. The platform lists compare "Win64"
// ignoring case, so a whitelist of "WIN64" passes and a blacklist of "win64" excludes the module.
TEST(ModuleDescriptorTest, OnlyRuntimeModulesForThisPlatformAreLoaded) {
    struct FCase {
        EModuleType Type;
        const TCHAR* Whitelist;
        const TCHAR* Blacklist;
        bool bLoaded;
    };
    const FCase Cases[] = {
        {EModuleType::Runtime, nullptr, nullptr, true},
        {EModuleType::RuntimeNoCommandlet, nullptr, nullptr, true},
        {EModuleType::Developer, nullptr, nullptr, false},
        {EModuleType::Editor, nullptr, nullptr, false},
        {EModuleType::EditorNoCommandlet, nullptr, nullptr, false},
        {EModuleType::Program, nullptr, nullptr, false},
        {EModuleType::Runtime, u"Mac", nullptr, false},
        {EModuleType::Runtime, u"WIN64", nullptr, true},
        {EModuleType::Runtime, nullptr, u"win64", false},
        {EModuleType::Runtime, nullptr, u"Mac", true},
    };
    for (const FCase& Case : Cases) {
        FModuleDescriptor Module = MakeModule(u"M", Case.Type);
        if (Case.Whitelist) Module.WhitelistPlatforms.Add(FString(Case.Whitelist));
        if (Case.Blacklist) Module.BlacklistPlatforms.Add(FString(Case.Blacklist));
        EXPECT_EQ(Module.IsLoadedInCurrentConfiguration(), Case.bLoaded) << int32(Case.Type);
    }
}

// This test expects the failures to come out in the order the modules appear in the array.
TEST(ModuleDescriptorTest, LoadsThePhaseAndRecordsFailuresInOrder) {
    RegisterModuleDescriptorTestModules();
    FModuleManager& Manager = FModuleManager::Get();
    // Because MdtAlreadyLoaded is loaded before the call, the phase load skips it instead of
    // loading it again or counting it as a failure.
    Manager.LoadModule(FName(u"MdtAlreadyLoaded"));

    TArray<FModuleDescriptor> Modules;
    Modules.Add(MakeModule(u"MdtLoadsA"));
    Modules.Add(MakeModule(u"MdtMissingModule"));
    Modules.Add(MakeModule(u"MdtLoadsB", EModuleType::Runtime, EModuleLoadingPhase::PostDefault));
    Modules.Add(MakeModule(u"MdtFailsToStart"));
    Modules.Add(MakeModule(u"MdtEditorOnly", EModuleType::Editor));
    Modules.Add(MakeModule(u"MdtAlreadyLoaded"));
    FModuleDescriptor OtherPlatform = MakeModule(u"MdtLoadsC");
    OtherPlatform.WhitelistPlatforms.Add(FString(u"Mac"));
    Modules.Add(OtherPlatform);

    TMap<FName, EModuleLoadResult> Failures;
    // In the Default phase, A loads and MdtMissingModule is not found. B waits for PostDefault,
    // MdtFailsToStart fails to initialize, the Editor module is not for this program,
    // MdtAlreadyLoaded is already loaded, and C is limited to Mac. That leaves exactly two
    // failures.
    LoadModulesForPhase(EModuleLoadingPhase::Default, Modules, Failures);
    EXPECT_TRUE(Manager.IsModuleLoaded(FName(u"MdtLoadsA")));
    EXPECT_FALSE(Manager.IsModuleLoaded(FName(u"MdtLoadsB")));
    EXPECT_FALSE(Manager.IsModuleLoaded(FName(u"MdtLoadsC")));
    ASSERT_EQ(Failures.Num(), 2);
    auto It = Failures.CreateConstIterator();
    EXPECT_EQ(It.Key(), FName(u"MdtMissingModule"));
    EXPECT_EQ(It.Value(), EModuleLoadResult::NotFound);
    ++It;
    EXPECT_EQ(It.Key(), FName(u"MdtFailsToStart"));
    EXPECT_EQ(It.Value(), EModuleLoadResult::FailedToInitialize);

    // Only B belongs to PostDefault, and the modules already handled are not touched again, so
    // this call adds no failures.
    Failures.Empty();
    LoadModulesForPhase(EModuleLoadingPhase::PostDefault, Modules, Failures);
    EXPECT_TRUE(Manager.IsModuleLoaded(FName(u"MdtLoadsB")));
    EXPECT_EQ(Failures.Num(), 0);
}

TEST(ModuleDescriptorTest, CommandletsSkipRuntimeNoCommandletModules) {
    RegisterModuleDescriptorTestModules();
    TArray<FModuleDescriptor> Modules;
    Modules.Add(MakeModule(u"MdtNoCommandlet", EModuleType::RuntimeNoCommandlet));
    TMap<FName, EModuleLoadResult> Failures;
    const bool bWasCommandlet = GIsRunningCommandlet;
    // The global commandlet flag is saved and restored around the call so that later tests see its
    // earlier value.
    GIsRunningCommandlet = true;
    LoadModulesForPhase(EModuleLoadingPhase::Default, Modules, Failures);
    GIsRunningCommandlet = bWasCommandlet;
    EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(u"MdtNoCommandlet")));
    // Once the flag is cleared, the same RuntimeNoCommandlet module loads. A module skipped for a
    // commandlet is never recorded as a failure.
    LoadModulesForPhase(EModuleLoadingPhase::Default, Modules, Failures);
    EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(u"MdtNoCommandlet")));
    EXPECT_EQ(Failures.Num(), 0);
}

TEST(ModuleDescriptorTest, UpToDateCheckNamesTheStaleModulesItWouldLoad) {
    // This program carries no module files, so every checked module is stale.
    TArray<FModuleDescriptor> Modules;
    Modules.Add(MakeModule(u"MdtStaleA"));
    Modules.Add(MakeModule(u"MdtEditorNotChecked", EModuleType::Editor));
    Modules.Add(MakeModule(u"MdtStaleB", EModuleType::RuntimeNoCommandlet));
    TArray<FString> FileNames;
    // With bGameModules true, the names are the clean file names of game modules. The Editor
    // module is not one this program loads, so it is not checked, which leaves two names.
    EXPECT_FALSE(CheckModulesUpToDate(Modules, true, FileNames));
    ASSERT_EQ(FileNames.Num(), 2);
    EXPECT_EQ(TextOf(FileNames[0]), TextOf(FModuleManager::GetCleanModuleFilename(FName(u"MdtStaleA"), true)));
    EXPECT_EQ(TextOf(FileNames[1]), TextOf(FModuleManager::GetCleanModuleFilename(FName(u"MdtStaleB"), true)));

    TArray<FModuleDescriptor> NothingToCheck;
    NothingToCheck.Add(MakeModule(u"MdtEditorNotChecked", EModuleType::Editor));
    // A list with nothing to check gives true. OutFileNames is only appended to and never cleared,
    // so the two earlier names remain.
    EXPECT_TRUE(CheckModulesUpToDate(NothingToCheck, false, FileNames));
    EXPECT_EQ(FileNames.Num(), 2);
}
