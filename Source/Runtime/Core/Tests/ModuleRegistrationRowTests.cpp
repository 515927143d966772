// Module registrations as rows: the module object answers as its row says, starts once per load,
// and Core registers itself this way.
#include "Modules/ModuleManager.h"
#include "Modules/ModuleRegistrationRow.h"

#include <gtest/gtest.h>

namespace ModuleRegistrationRowTests {

// Counts calls of the probe row's start function; it lives for the whole test process, so the
// count covers every load made by any test.
int32 GStartups = 0;

// The flags false, true, true are what the first test reads back as dynamic unloading, automatic
// shutdown and game module.
const FModuleRegistrationRow GProbeRow = {u"ModuleTestRow", false, true, true, [] { ++GStartups; }};
// Registering at namespace scope happens before any test runs, which is why the first check
// expects the module unloaded.
FModuleRowRegistrant GProbeRegistrant(GProbeRow);

} // namespace ModuleRegistrationRowTests

using namespace ModuleRegistrationRowTests;

TEST(ModuleRegistrationRow, LoadingTwiceMakesOneObjectAndStartsItOnce) {
    FModuleManager& Manager = FModuleManager::Get();
    const FName Name(u"ModuleTestRow");
    EXPECT_FALSE(Manager.IsModuleLoaded(Name)) << "registering loads nothing";
    // Two loads in a row must return one object and call the start function once, so GStartups
    // reaches exactly 1.
    const FModulePtr First = Manager.LoadModule(Name);
    const FModulePtr Second = Manager.LoadModule(Name);
    ASSERT_TRUE(First.IsValid());
    EXPECT_EQ(First.Get(), Second.Get());
    EXPECT_EQ(GStartups, 1);
    EXPECT_FALSE(First->SupportsDynamicUnloading());
    EXPECT_TRUE(First->SupportsAutomaticShutdown());
    EXPECT_TRUE(First->IsGameModule());
}

TEST(ModuleRegistrationRow, CoreCannotBeUnloadedButShutsDownAtExit) {
    IModuleInterface* Core = FModuleManager::LoadModuleAndGet(FName(u"Core"));
    // A null pointer means no module was found under the name Core.
    ASSERT_NE(Core, nullptr);
    EXPECT_FALSE(Core->SupportsDynamicUnloading());
    EXPECT_TRUE(Core->SupportsAutomaticShutdown());
    EXPECT_FALSE(Core->IsGameModule());
}
