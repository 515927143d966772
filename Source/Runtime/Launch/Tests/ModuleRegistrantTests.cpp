// The core modules linked into the program register themselves before main, each once, with the
// answers the module manager asks for.
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

TEST(ModuleRegistrantsDeathTest, CoreModulesAnswerTheManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* Name;
        bool bSupportsDynamicUnloading;
        bool bSupportsAutomaticShutdown;
        bool bIsGameModule;
    };
    const FCase Cases[] = {
        {u"Launch", true, true, false},  {u"Core", false, true, false}, {u"CoreUObject", true, true, false},
        {u"Projects", true, true, false}, {u"Json", false, true, false},
    };
    // In a child: loading CoreUObject starts the object system's module for the rest of the process.
    EXPECT_EXIT(
        {
            int32 Failures = 0;
            for (int32 Index = 0; Index < int32(std::size(Cases)); ++Index) {
                const FCase& Case = Cases[Index];
                FModuleManager& Manager = FModuleManager::Get();
                TArray<FName> Found;
                Manager.FindModules(Case.Name, Found);
                IModuleInterface* Module = FModuleManager::LoadModuleAndGet(FName(Case.Name));
                // Loading again keeps the first object.
                const bool bOk = Found.Num() == 1 && Module != nullptr &&
                                 Manager.LoadModule(FName(Case.Name)).Get() == Module &&
                                 Module->SupportsDynamicUnloading() == Case.bSupportsDynamicUnloading &&
                                 Module->SupportsAutomaticShutdown() == Case.bSupportsAutomaticShutdown &&
                                 Module->IsGameModule() == Case.bIsGameModule;
                if (!bOk) {
                    std::fprintf(stderr, "module row %d is wrong\n", Index);
                    ++Failures;
                }
            }
            std::exit(Failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
