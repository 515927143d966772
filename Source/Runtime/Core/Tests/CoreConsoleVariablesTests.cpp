// Core's console table: what it holds (counts, kinds, defaults, flags and help texts as ini files
// and console users see them) and how console input treats its restricted and read-only rows.
#include "HAL/CoreConsoleVariables.h"
#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariableTable.h"
#include "Misc/OutputDevice.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CoreConsoleVariablesTests {

// Wraps TCHAR text in a std::u16string so EXPECT_EQ compares the characters rather than two
// pointers, and a failure prints both texts.
std::u16string Str(const TCHAR* Text) { return std::u16string(Text); }

// Records each text that reaches it as one entry, ignoring verbosity and category, so a test can
// check exactly what console input printed, including that it printed nothing.
class FCaptureDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        Lines.push_back(std::u16string(Text));
    }
    // Entries are kept in arrival order, one per Serialize call, so a single text with embedded
    // newlines stays one entry.
    std::vector<std::u16string> Lines;
};

} // namespace CoreConsoleVariablesTests

using namespace CoreConsoleVariablesTests;

TEST(CoreConsoleVariables, EveryRowIsRegisteredWithItsFlagsAndHelp) {
    const FConsoleVariableTable& Table = GetCoreConsoleVariables();
    int32 Variables = 0, Scalability = 0, Strings = 0;
    // Row Index of the table pairs with Table.GetVariable(Index), which is what the pointer
    // comparison below relies on.
    for (int32 Index = 0; Index < Table.Num(); ++Index) {
        const FConsoleVariableRow& Row = Table.GetRow(Index);
        const std::string Label = ToUtf8ForTest(Row.Name);
        // One registration per name: what the manager holds under the name is this row's object.
        IConsoleObject* Object = FConsoleManager::Get().FindConsoleObject(Row.Name);
        ASSERT_NE(Object, nullptr) << Label;
        EXPECT_EQ(Object, Table.GetVariable(Index)) << Label;
        EXPECT_EQ(Str(Object->GetHelpText()), Str(Row.Help)) << Label;
        ++Variables;
        // Rows are counted by kind and by the scalability bit so that the totals checked after the
        // loop catch a row whose kind or flags changed.
        Strings += Row.Kind == EConsoleVariableKind::String ? 1 : 0;
        Scalability += (Row.Flags & CF_ScalabilitySetting) ? 1 : 0;
        // Low bits as registered; the set-by byte of a variable nobody has set is "Constructor".
        EXPECT_EQ(Object->GetFlags() & 0xFFu, Row.Flags) << Label;
        EXPECT_EQ(Object->GetFlags() & EConsoleSetBy::Mask, EConsoleSetBy::Constructor) << Label;
    }
    // Variables grows once per row, so 70 is Table.Num(); adding or removing a row changes it.
    EXPECT_EQ(Variables, 70);
    const FConsoleCommandTable& Commands = GetCoreConsoleCommands();
    // ASSERT rather than EXPECT: with a different count the loop below would check the wrong rows.
    ASSERT_EQ(Commands.Num(), 2);
    for (int32 Index = 0; Index < Commands.Num(); ++Index) {
        IConsoleObject* Object = FConsoleManager::Get().FindConsoleObject(Commands.GetRow(Index).Name);
        ASSERT_NE(Object, nullptr);
        // The command table's own lookup by name must give the same object the manager holds, so
        // there is one registration per command.
        EXPECT_EQ(Object, Commands.Find(Commands.GetRow(Index).Name));
        EXPECT_EQ(Str(Object->GetHelpText()), Str(Commands.GetRow(Index).Help));
    }
    // Of the 70 rows, 34 carry CF_ScalabilitySetting among their registered flags.
    EXPECT_EQ(Scalability, 34);
    EXPECT_EQ(Strings, 2);
}

TEST(CoreConsoleVariables, SampleDefaultsFlagsAndHelpTexts) {
    const FConsoleVariableTable& Table = GetCoreConsoleVariables();
    struct FIntCase {
        const TCHAR* Name;
        int32 Default;
        uint32 Flags;
    };
    // These defaults are read from variables left unset; the console-input test puts its one
    // change back so that they hold in any test order.
    const FIntCase IntCases[] = {
        {u"r.RenderTargetPoolMin", 400, CF_RenderThreadCopy | CF_ScalabilitySetting},
        {u"r.FullScreenMode", 1, CF_ScalabilitySetting},
        {u"r.Shadow.MaxResolution", 2048, CF_RenderThreadCopy | CF_ScalabilitySetting},
        {u"r.AllowStaticLighting", 1, CF_ReadOnly | CF_RenderThreadCopy},
        {u"r.GenerateLandscapeGIData", 1, CF_Default},
        {u"Compat.MAX_GPUSKIN_BONES", 256, CF_ReadOnly},
        {u"n.VerifyPeer", 1, CF_ReadOnly},
        {u"t.IdleWhenNotForeground", 0, CF_Restricted},
        {u"net.Montage.Debug", 0, CF_Restricted},
    };
    for (const FIntCase& Case : IntCases) {
        IConsoleVariable* Variable = Table.Find(Case.Name);
        ASSERT_NE(Variable, nullptr) << ToUtf8ForTest(Case.Name);
        // A non-null AsIntValues shows the row really is an int, so GetInt is not converting from
        // another kind.
        ASSERT_NE(Variable->AsIntValues(), nullptr) << ToUtf8ForTest(Case.Name);
        EXPECT_EQ(Variable->GetInt(), Case.Default) << ToUtf8ForTest(Case.Name);
        // Masking with 0xFF keeps only the registered flags and drops the set-by bits, which
        // change when a variable is set.
        EXPECT_EQ(Variable->GetFlags() & 0xFFu, Case.Flags) << ToUtf8ForTest(Case.Name);
    }
    // Floats, not ints rounded: 0.05 would read as 0.
    ASSERT_NE(Table.Find(u"r.ScreenPercentage")->AsFloatValues(), nullptr);
    EXPECT_FLOAT_EQ(Table.Find(u"r.ScreenPercentage")->GetFloat(), 100.0f);
    EXPECT_FLOAT_EQ(Table.Find(u"r.Shadow.DistanceFieldPenumbraSize")->GetFloat(), 0.05f);
    EXPECT_FLOAT_EQ(Table.Find(u"r.AmbientOcclusionStaticFraction")->GetFloat(), -1.0f);
    // A string row whose default is the empty text.
    ASSERT_NE(Table.Find(u"net.PackageMap.DebugObject")->AsStringValues(), nullptr);
    EXPECT_TRUE(Table.Find(u"net.PackageMap.DebugObject")->GetString().IsEmpty());

    // Help texts keep their escapes and their typos: the pool's help names 200 MB, the fringe
    // quality's ends in a bare "n".
    EXPECT_EQ(Str(Table.Find(u"r.RenderTargetPoolMin")->GetHelpText()),
              Str(u"If the render target pool size (in MB) is below this number there is no deallocation of "
                  u"rendertargetsDefault is 200 MB."));
    EXPECT_EQ(Str(Table.Find(u"r.SceneColorFringeQuality")->GetHelpText()),
              Str(u" 0: off but best for performance\n 1: 3 texture samples (default)n"));
    // Compared whole, so each \n in the registered help must stay a newline.
    EXPECT_EQ(Str(Table.Find(u"r.TonemapperHDR")->GetHelpText()),
              Str(u"Make tonemapper work with HDR display.\nRequires 'r.TonemapperPhoto 1'.\n1: standard dynamic range\n"
                  u"#: high dynamic range (#=2 for 1 stop more, #=4 for 2 stops more, #=8 for 3 stops more and so on"));
    EXPECT_EQ(Str(Table.Find(u"n.VerifyPeer")->GetHelpText()),
              Str(u"Sets libcurl's CURL_OPT_SSL_VERIFYPEER option to verify authenticity of the peer's certificate.\n"
                  u"  0 = disable (allows self-signed certificates)\n  1 = enable [default]"));
}

TEST(CoreConsoleVariables, ConsoleInputCannotReachCheatsNorSetReadOnlyRows) {
    FConsoleManager& Manager = FConsoleManager::Get();
    // Two attempts to set restricted rows and one bare query, which would otherwise print a value.
    for (const TCHAR* Line : {u"t.IdleWhenNotForeground 1", u"net.Montage.Debug 1", u"net.Montage.Debug"}) {
        FCaptureDevice Device;
        // False with nothing printed: console input treats restricted rows as if no such name were
        // registered.
        EXPECT_FALSE(Manager.ProcessUserConsoleInput(Line, Device, nullptr)) << ToUtf8ForTest(Line);
        EXPECT_TRUE(Device.Lines.empty()) << ToUtf8ForTest(Line);
    }
    // The attempted set left the default in place.
    EXPECT_EQ(Manager.FindConsoleVariable(u"t.IdleWhenNotForeground")->GetInt(), 0);

    FCaptureDevice Device;
    // A read-only row is found, so the input counts as handled (true), but only the error line is
    // printed and the value stays 256.
    EXPECT_TRUE(Manager.ProcessUserConsoleInput(u"Compat.MAX_GPUSKIN_BONES 64", Device, nullptr));
    EXPECT_EQ(Device.Lines, std::vector<std::u16string>{u"Error: Compat.MAX_GPUSKIN_BONES is read only!"});
    EXPECT_EQ(Manager.FindConsoleVariable(u"Compat.MAX_GPUSKIN_BONES")->GetInt(), 256);

    // Code and ini files still reach them.
    IConsoleVariable* Idle = Manager.FindConsoleVariable(u"t.IdleWhenNotForeground");
    // A set by Code passes where console input was refused.
    Idle->Set(u"1", EConsoleSetBy::Code);
    EXPECT_EQ(Idle->GetInt(), 1);
    // Restores the default that the sample-defaults test expects.
    Idle->Set(u"0", EConsoleSetBy::Code);
}

TEST(CoreConsoleVariables, CommandsTakeTheLineAsArguments) {
    FCaptureDevice Device;
    // "TestParallelFor" ignores its arguments and prints nothing; a help request prints the help.
    EXPECT_TRUE(FConsoleManager::Get().ProcessUserConsoleInput(u"TestParallelFor ?", Device, nullptr));
    // The help arrives as one entry with an embedded newline, not as two lines.
    EXPECT_EQ(Device.Lines, std::vector<std::u16string>{u"HELP for 'TestParallelFor':\nSimple test of ParallelFor."});
}
