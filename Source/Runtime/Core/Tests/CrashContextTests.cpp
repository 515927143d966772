/*
 * Tests how a symbol line is formatted, the build configuration names, the adapter address text
 * and its digest, the machine identifier and machine GUID, and building and saving the crash
 * context XML document. MakeSymbol builds the frames that FormatSymbolLine is fed, and
 * ElementNamesInOrder reduces a built document to its element names for the order check. Results
 * that depend on process-wide state (the cached machine identifier, the command line, the captured
 * static info) are checked in death-test children. Each child writes a short verdict to standard
 * error and leaves with _exit(0), and the parent matches that text. FScopedRegistry gives each
 * test a temporary registry store.
 */
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Guid.h"
#include "Windows/WindowsPlatformCrashContext.h"

#include "CrashTestHelpers.h"
#include "StringTestPrinters.h"
#include "Win32Error.h"
#include "Win32Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

using namespace CrashTest;

namespace {

// Copies each text with strcpy into the fixed arrays of FProgramCounterSymbolInfo, so every string
// passed here must fit its field, terminator included.
FProgramCounterSymbolInfo MakeSymbol(const char* Module, const char* Function, const char* File, int32 Line, int32 Displacement,
                                     uint64 ProgramCounter) {
    FProgramCounterSymbolInfo Info;
    std::strcpy(Info.ModuleName, Module);
    std::strcpy(Info.FunctionName, Function);
    std::strcpy(Info.Filename, File);
    Info.LineNumber = Line;
    Info.SymbolDisplacement = Displacement;
    Info.ProgramCounter = ProgramCounter;
    return Info;
}

// Collects the name of each opening tag in document order. Closing tags (with '/') and the XML
// declaration (with '?') do not match the pattern, so "<A>\r\n<B.C>1</B.C>\r\n</A>" gives {"A",
// "B.C"}.
std::vector<std::string> ElementNamesInOrder(const std::string& Document) {
    std::vector<std::string> Names;
    const std::regex Opening("<([A-Za-z0-9.]+)>");
    for (auto It = std::sregex_iterator(Document.begin(), Document.end(), Opening); It != std::sregex_iterator(); ++It) {
        Names.push_back((*It)[1]);
    }
    return Names;
}

} // namespace

TEST(SymbolLineTest, FramesAreWrittenAsModuleFunctionCounterAndSource) {
    struct FCase {
        FProgramCounterSymbolInfo Info;
        const char* Expected;
        bool bResult;
    };
    // The module is cut to the name after its last separator, of either kind. The counter is
    // always 16 hex digits, and an empty function drops the "!". The expected result is true
    // exactly in the cases that have a function name.
    const FCase Cases[] = {
        {MakeSymbol("C:\\Game\\Binaries\\Game.exe", "Tick()", "Game.cpp", 42, 7, 0x1234),
         "Game.exe!Tick() {0x0000000000001234} + 7 bytes [Game.cpp:42]", true},
        {MakeSymbol("/usr/lib/libc.so.6", "", "", 0, 0, 0xabcdef), "libc.so.6 {0x0000000000abcdef} + 0 bytes", false},
        {MakeSymbol("", "", "", 0, 0, 0x10), " {0x0000000000000010} + 0 bytes", false},
        // No line: no file part.
        {MakeSymbol("Game.exe", "F()", "Game.cpp", 0, 0, 1), "Game.exe!F() {0x0000000000000001} + 0 bytes", true},
        // The file part is cut to 63 characters.
        {MakeSymbol("m", "f()", "/a/very/long/path/to/some/source/file/that/goes/on/and/on/Name.cpp", 12, 0, 2),
         "m!f() {0x0000000000000002} + 0 bytes [/a/very/long/path/to/some/source/file/that/goes/on/and/on/Nam", true},
    };
    for (const FCase& Case : Cases) {
        // Output starts with "prefix:", so each expectation also checks that FormatSymbolLine
        // appends after the existing text instead of overwriting it.
        char Output[2048] = "prefix:";
        EXPECT_EQ(FGenericPlatformMisc::FormatSymbolLine(Case.Info, Output, sizeof(Output)), Case.bResult);
        EXPECT_EQ(std::string(Output), std::string("prefix:") + Case.Expected);
    }
    // The output is never written beyond its size.
    char Small[16] = "ab";
    // A sentinel just past the size handed to the call; it must survive the write.
    Small[15] = 'Z';
    FGenericPlatformMisc::FormatSymbolLine(Cases[0].Info, Small, 15);
    // With size 15 and "ab" already in place, only 12 characters fit before the terminator (2 + 12
    // + 1 = 15), so the line is cut after its 12th character.
    EXPECT_EQ(std::string(Small), "ab" + std::string(Cases[0].Expected).substr(0, 12));
    EXPECT_EQ(Small[15], 'Z');
    // A null output gives false; this call is not given a buffer to write into.
    EXPECT_FALSE(FGenericPlatformMisc::FormatSymbolLine(Cases[0].Info, nullptr, 10));
}

TEST(BuildConfigurationTest, NamesAndUnknownValues) {
    EXPECT_EQ(std::u16string(FGenericPlatformMisc::GetBuildConfigurationName(EBuildConfigurations::Shipping)), std::u16string(u"Shipping"));
    EXPECT_EQ(std::u16string(FGenericPlatformMisc::GetBuildConfigurationName(EBuildConfigurations::DebugGame)), std::u16string(u"DebugGame"));
    // 9 names no enumerator, so the name falls back to "Unknown".
    EXPECT_EQ(std::u16string(FGenericPlatformMisc::GetBuildConfigurationName(EBuildConfigurations::Type(9))), std::u16string(u"Unknown"));
}

TEST(MacAddressTest, TheAddressTextAndItsDigest) {
    const FString Address = FPlatformMisc::GetMacAddressString();
    const FString Digest = FPlatformMisc::GetHashedMacAddressString();
    // The address is lowercase hex pairs with no separators; the pattern also accepts an empty
    // address.
    EXPECT_TRUE(std::regex_match(ToUtf8ForTest(*Address), std::regex("([0-9a-f]{2})*")));
    // The digest is always exactly 32 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(ToUtf8ForTest(*Digest), std::regex("[0-9a-f]{32}")));
    if (Address.IsEmpty()) { EXPECT_EQ(Digest, FString(u"d41d8cd98f00b204e9800998ecf8427e")); }
}

// The machine identifier is cached for the process: each case runs in a child of its own.
class MachineIdDeathTest : public ::testing::Test {
protected:
    // The threadsafe style re-runs the test binary for each child, so every EXPECT_EXIT body
    // starts without the parent's cached machine identifier.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// All three children share the one registry folder, because the child inherits the environment
// variable that Registry sets. The first child finds nothing and creates a value; the second
// overwrites it with text that does not parse and expects a fresh valid identifier; the third
// stores lowercase hex.
TEST_F(MachineIdDeathTest, IsCreatedOnceStoredAndReadBackByTheNextProcess) {
    FScopedRegistry Registry;
    // First process: creates and stores it.
    EXPECT_EXIT(
        {
            const FGuid Id = FPlatformMisc::GetMachineId();
            FString Stored;
            FPlatformMisc::GetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"MachineId", Stored);
            const bool bOk = Id.IsValid() && Stored == Id.ToString() && FPlatformMisc::GetMachineId() == Id;
            std::fprintf(stderr, "%s", bOk ? "created" : "wrong");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^created$");
    // An unparsable value is replaced; a valid one is read as it is.
    EXPECT_EXIT(
        {
            FPlatformMisc::SetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"MachineId", u"not a guid");
            const FGuid Id = FPlatformMisc::GetMachineId();
            FString Stored;
            FPlatformMisc::GetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"MachineId", Stored);
            std::fprintf(stderr, "%s", Id.IsValid() && Stored == Id.ToString() ? "replaced" : "wrong");
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^replaced$");
    // A stored value of 32 hex digits in mixed case is read as it is and written back by ToString
    // in uppercase, so the expected text is the same digits, all capitals.
    EXPECT_EXIT(
        {
            FPlatformMisc::SetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"MachineId",
                                          u"0123456789ABCDEF0123456789abcdef");
            std::fprintf(stderr, "%s", ToUtf8ForTest(*FPlatformMisc::GetMachineId().ToString()).c_str());
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^0123456789ABCDEF0123456789ABCDEF$");
}

// The value is written only through the 32-bit view (KEY_WOW64_32KEY), so GetMachineGuid passes
// only if it looks there.
TEST(MachineGuidTest, IsTheInstallationsValueReadFromThe32BitViewFirst) {
    FScopedRegistry Registry;
    HKEY Key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Cryptography", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE | KEY_WOW64_32KEY, nullptr, &Key, nullptr),
              ERROR_SUCCESS);
    const char16_t Value[] = u"6f1e3a2b-0000-4c4c-8d8d-1234567890ab";
    // sizeof(Value) includes the terminating null character, so the stored REG_SZ data is
    // terminated.
    ASSERT_EQ(RegSetValueExW(Key, u"MachineGuid", 0, REG_SZ, reinterpret_cast<const BYTE*>(Value), sizeof(Value)), ERROR_SUCCESS);
    RegCloseKey(Key);
    EXPECT_EQ(FPlatformMisc::GetMachineGuid(), FString(Value));
}

class CrashContextDocumentDeathTest : public ::testing::Test {
protected:
    // The same re-run style as MachineIdDeathTest, for the same reason: the document reads
    // process-wide values.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

namespace {
// Run in a child: the command line and the captured values are process-wide.
void CheckTheDocumentInAChild() {
    // The command line holds '&', '<', '>' and double quotes, so the escaping check below can see
    // which characters are replaced.
    FCommandLine::Set(u"-map=A&B <House> \"x\"");
    // The error history keeps its CR LF pairs; it must appear unchanged inside ErrorMessage.
    FCString::Strcpy(ErrorHistory, 16384, u"Fatal error!\r\n\r\n");
    // The static info has to be captured before BuildDocument, which reads it.
    FGenericCrashContext::CaptureStaticInfo();
    FWindowsPlatformCrashContext Context;
    Context.BuildDocument();
    const std::string Document = ToUtf8ForTest(*Context.GetDocument());
    // Gathers a short tag for each failed check; an empty list is printed as "[]", which is what
    // the parent expects.
    std::string Problems;
    const std::vector<std::string> Expected = {
        "FGenericCrashContext", "RuntimeProperties", "Version", "ProcessId", "IsInternalBuild", "IsPerforceBuild",
        "IsSourceDistribution", "GameName", "ExecutableName", "BuildConfiguration", "PlatformName", "PlatformNameIni",
        "EngineMode", "EngineVersion", "CommandLine", "LanguageLCID", "DefaultLocale", "IsVT4Release", "UserName",
        "BaseDir", "RootDir", "MachineId", "CinderAccountId", "CallStack", "SourceContext", "UserDescription",
        "ErrorMessage", "MiscNumberOfCores", "MiscNumberOfCoresIncludingHyperthreads", "MiscIs64bitOperatingSystem",
        "MiscCPUVendor", "MiscCPUBrand", "MiscPrimaryGPUBrand", "MiscOSVersionMajor", "MiscOSVersionMinor",
        "MemoryStatsTotalPhysical", "MemoryStatsTotalVirtual", "MemoryStatsPageSize", "MemoryStatsTotalPhysicalGB",
        "PlatformProperties", "Platform.IsRunningWindows"};
    // On a mismatch the actual names are appended, so the parent's failure message shows the order
    // that was produced.
    if (ElementNamesInOrder(Document) != Expected) {
        Problems += "order:";
        for (const std::string& Name : ElementNamesInOrder(Document)) Problems += Name + ",";
    }
    // rfind with position 0 is a prefix test: the document must begin with the declaration and the
    // root element, each ended by CR LF.
    if (Document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FGenericCrashContext>\r\n", 0) != 0) Problems += "head;";
    // Ampersand and angle brackets are escaped, while double quotes stay as they are.
    if (Document.find("<CommandLine>-map=A&amp;B &lt;House&gt; \"x\"</CommandLine>\r\n") == std::string::npos) Problems += "escape;";
    if (Document.find("<GameName>Fencewatch</GameName>\r\n<ExecutableName>CoreTests</ExecutableName>") == std::string::npos) Problems += "names;";
    if (Document.find("<BuildConfiguration>Shipping</BuildConfiguration>\r\n<PlatformName>WindowsNoEditor</PlatformName>\r\n"
                      "<PlatformNameIni>Windows</PlatformNameIni>\r\n<EngineMode>Game</EngineMode>") == std::string::npos)
        Problems += "platform;";
    // The identifier is written as 32 uppercase hex digits with no dashes.
    if (!std::regex_search(Document, std::regex("<MachineId>[0-9A-F]{32}</MachineId>"))) Problems += "machine;";
    if (Document.find("<ErrorMessage>Fatal error!\r\n\r\n</ErrorMessage>") == std::string::npos) Problems += "error;";
    // The adapter's brand comes from the platform's display query (the generic brand without one).
    const std::string Brand = ToUtf8ForTest(*FPlatformMisc::GetPrimaryGPUBrand());
    // The document has to match whatever brand the platform query gives, and an empty brand counts
    // as a failure.
    if (Brand.empty() || Document.find("<MiscPrimaryGPUBrand>" + Brand + "</MiscPrimaryGPUBrand>") == std::string::npos)
        Problems += "gpu;";
    if (Document.find("<PlatformProperties>\r\n<Platform.IsRunningWindows>1</Platform.IsRunningWindows>\r\n"
                      "</PlatformProperties>\r\n</FGenericCrashContext>\r\n") == std::string::npos)
        Problems += "tail;";
    // Every line ends in CR LF.
    for (std::size_t At = Document.find('\n'); At != std::string::npos; At = Document.find('\n', At + 1)) {
        // The At == 0 test keeps a newline at the very start from reading Document[-1].
        if (At == 0 || Document[At - 1] != '\r') {
            Problems += "lf;";
            break;
        }
    }
    // A second build appends a second whole document.
    Context.BuildDocument();
    // A second BuildDocument appends to the existing text instead of starting over, so the result
    // is the first document twice.
    if (ToUtf8ForTest(*Context.GetDocument()) != Document + Document) Problems += "twice;";
    // The crash name is a fixed prefix and the platform, followed by 32 uppercase hex digits.
    if (!std::regex_match(ToUtf8ForTest(*FGenericCrashContext::GetCrashName()), std::regex("VT4CC-Windows-[0-9A-F]{32}")))
        Problems += "crashname;";
    std::fprintf(stderr, "[%s]", Problems.c_str());
    // _exit ends the child at once, so the verdict just printed stays the last text on standard
    // error.
    _exit(0);
}

} // namespace

TEST_F(CrashContextDocumentDeathTest, HoldsEveryElementInOrderEscapedWithCrLfLineEnds) {
    FScopedRegistry Registry;
    // The display query behind the adapter's brand may report on standard error first.
    EXPECT_EXIT(CheckTheDocumentInAChild(), ::testing::ExitedWithCode(0), "\\[\\]$");
}

TEST(CrashContextSaveTest, SavesTheDocumentAsUtf8WithoutAByteOrderMark) {
    FScopedRegistry Registry;
    // Only Folder exists; "Deeper/Crash" does not, so the save must create the missing folders.
    const std::string Path = Registry.Folder + "/Deeper/Crash/CrashContext.runtime-xml";
    FWindowsPlatformCrashContext Context;
    ASSERT_TRUE(Context.SaveDocument(FString(Path.c_str())));
    const std::string Bytes = ReadWholeFile(Path);
    // The file bytes equal the document's UTF-8 form, and the next check shows they start straight
    // with "<?xml", so there is no byte order mark.
    EXPECT_EQ(Bytes, ToUtf8ForTest(*Context.GetDocument()));
    EXPECT_EQ(Bytes.rfind("<?xml", 0), 0u);
}
