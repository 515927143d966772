#include "HAL/IConsoleManager.h"

#include <gtest/gtest.h>

namespace {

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
        EXPECT_EQ(std::u16string(GetSetByName(Case.FlagsWord)), std::u16string(Case.Name)) << std::hex << Case.FlagsWord;
    }
}

} // namespace
