/*
 * Exercises the platform miscellany layer against what the system itself reports: stored values
 * and registry queries, the clipboard, environment variables, system error texts, GUIDs, the MAC
 * address, exit requests, COM initialisation, and processor identification and core counts. The
 * stored-value fixture creates a temporary folder and points FENCEWATCH_REGISTRY_DIR below it, so
 * each of its tests writes to a fresh registry. Processor checks take /proc/cpuinfo and the /sys
 * topology files as the reference and skip a field the kernel does not list. Tests that end the
 * process or depend on the first core-count answer run in child processes through death tests.
 */
#include "HAL/PlatformMisc.h"

#include "Containers/String.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Guid.h"
#include "Win32Clipboard.h"
#include "Win32Error.h"
#include "Win32Network.h"
#include "Win32Registry.h"
#include "Win32User.h"

#include "StringTestPrinters.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

using namespace FwTestPrograms;

namespace {

// Keeps the lines of the warning device.
class FWarningCollector : public FFeedbackContext {
public:
    // Keeps each text as one entry and drops verbosity and category, so a test can count how many
    // warnings a call produced.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.Add(FString(Text)); }
    TArray<FString> Lines;
};

// The value of a "key : value" line of /proc/cpuinfo for the first processor.
std::string CpuInfoField(const char* Key) {
    std::ifstream File("/proc/cpuinfo");
    std::string Line;
    while (std::getline(File, Line)) {
        // Prefix match at the line's start, so the first line beginning with the key wins, which
        // is the first processor's; a missing file or key falls through to the empty result that
        // callers treat as unknown.
        if (Line.compare(0, std::strlen(Key), Key) != 0) continue;
        const std::size_t Colon = Line.find(':');
        if (Colon == std::string::npos) continue;
        std::string Value = Line.substr(Colon + 1);
        while (!Value.empty() && Value[0] == ' ') Value.erase(0, 1);
        return Value;
    }
    return std::string();
}

std::string Narrow(const FString& Text) { return ToUtf8ForTest(*Text); }

} // namespace

class PlatformMiscStoredValueTest : public ::testing::Test {
protected:
    // Folder is declared before Registry, so it is constructed first and its Path is ready when
    // the variable is pointed below it; swapping the two members would read an unset path.
    PlatformMiscStoredValueTest() : Registry("FENCEWATCH_REGISTRY_DIR", (Folder.Path + "/registry").c_str()) {}

    FScopedTempFolder Folder;
    FScopedEnvironment Registry;
};

TEST_F(PlatformMiscStoredValueTest, StoredValuesLiveBelowTheUsersSoftwareKey) {
    ASSERT_TRUE(FPlatformMisc::SetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"AccountId", u"abc \u00e9\u20ac"));
    FString Value(u"unchanged");
    ASSERT_TRUE(FPlatformMisc::GetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"AccountId", Value));
    EXPECT_EQ(Value, FString(u"abc \u00e9\u20ac"));

    // Every "/" became a level of keys, and the value is text with its terminator.
    HKEY Key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Cinder Games\\Vortan Engine\\Identifiers", 0, KEY_READ, &Key), ERROR_SUCCESS);
    DWORD Type = 0, Size = 0;
    EXPECT_EQ(RegQueryValueExW(Key, u"AccountId", nullptr, &Type, nullptr, &Size), ERROR_SUCCESS);
    EXPECT_EQ(Type, REG_SZ);
    // Seven UTF-16 units of two bytes each: "abc é€" is six characters plus the terminator, giving
    // 14.
    EXPECT_EQ(Size, 7u * 2u);
    RegCloseKey(Key);

    // An empty text is still a value: its terminator is stored.
    ASSERT_TRUE(FPlatformMisc::SetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"AccountId", u""));
    EXPECT_TRUE(FPlatformMisc::GetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"AccountId", Value));
    EXPECT_TRUE(Value.IsEmpty());
    Value = u"unchanged";
    // Neither a missing value nor a missing key touches the output, which still holds "unchanged"
    // afterwards.
    EXPECT_FALSE(FPlatformMisc::GetStoredValue(u"Cinder Games", u"Vortan Engine/Identifiers", u"Missing", Value));
    EXPECT_FALSE(FPlatformMisc::GetStoredValue(u"Nobody", u"Nothing", u"Missing", Value));
    EXPECT_EQ(Value, FString(u"unchanged"));
}

TEST_F(PlatformMiscStoredValueTest, AFailedStoreIsReportedToTheWarningDevice) {
    std::ofstream(Folder.Path + "/plain") << "a file, not a folder";
    // The variable now names a path below a regular file, so the registry folder cannot be created
    // and the store must fail.
    FScopedEnvironment Blocked("FENCEWATCH_REGISTRY_DIR", (Folder.Path + "/plain/registry").c_str());
    FWarningCollector Collector;
    FFeedbackContext* const Previous = WarningOutputDevice;
    WarningOutputDevice = &Collector;
    EXPECT_FALSE(FPlatformMisc::SetStoredValue(u"Cinder Games", u"Section", u"Key", u"v"));
    // Restored before the assertions below, so a failing ASSERT does not return with the global
    // still pointing at the local collector.
    WarningOutputDevice = Previous;
    ASSERT_EQ(Collector.Lines.Num(), 1);
    const std::string Line = Narrow(Collector.Lines[0]);
    // rfind from position 0 is a starts-with test; the next line also requires system text after
    // the fixed prefix.
    EXPECT_EQ(Line.rfind("FWindowsPlatformMisc::SetStoredValue: ERROR: Could not store value for 'Key'. Error Code 3: ", 0), 0u) << Line;
    EXPECT_GT(Line.size(), std::strlen("FWindowsPlatformMisc::SetStoredValue: ERROR: Could not store value for 'Key'. Error Code 3: ")) << Line;
}

TEST_F(PlatformMiscStoredValueTest, QueryRegKeyFindsAValueInEitherViewAndReadsItAsText) {
    // Writes through the chosen registry view; a null Name creates only the key, with no values in
    // it.
    auto Write = [](REGSAM View, const char16_t* SubKey, const char16_t* Name, const void* Data, DWORD Size, DWORD Type) {
        HKEY Key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, SubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | View, nullptr, &Key, nullptr),
                  ERROR_SUCCESS);
        if (Name) {
            ASSERT_EQ(RegSetValueExW(Key, Name, 0, Type, static_cast<const BYTE*>(Data), Size), ERROR_SUCCESS);
        }
        RegCloseKey(Key);
    };
    // Eight bytes are four UTF-16 units: "abc" and its terminator.
    Write(KEY_WOW64_32KEY, u"Software\\Only32", u"Value", u"abc", 8, REG_SZ);
    Write(KEY_WOW64_64KEY, u"Software\\Only64", u"Value", u"abc", 8, REG_SZ);
    // The 32-bit view's key exists but lacks the value: the 64-bit view answers.
    Write(KEY_WOW64_32KEY, u"Software\\Split", nullptr, nullptr, 0, REG_SZ);
    Write(KEY_WOW64_64KEY, u"Software\\Split", u"Value", u"abc", 8, REG_SZ);
    // Any type reads as characters up to the first zero; data without one still ends.
    Write(KEY_WOW64_64KEY, u"Software\\Binary", u"Value", "a\0b\0", 4, REG_BINARY);
    // Ten bytes are five units, a b 0 c d; reading stops at the zero, so "cd" is dropped.
    Write(KEY_WOW64_64KEY, u"Software\\Cut", u"Value", u"ab\0cd", 10, REG_SZ);

    // The value sits only in the 32-bit view, only in the 64-bit view, or in the 64-bit view
    // beside an empty 32-bit key; each must be found.
    for (const char16_t* SubKey : {u"Software\\Only32", u"Software\\Only64", u"Software\\Split"}) {
        FString Value;
        EXPECT_TRUE(FPlatformMisc::QueryRegKey(HKEY_LOCAL_MACHINE, SubKey, u"Value", Value)) << ToUtf8ForTest(SubKey);
        EXPECT_EQ(Value, FString(u"abc"));
    }
    FString Value;
    EXPECT_TRUE(FPlatformMisc::QueryRegKey(HKEY_LOCAL_MACHINE, u"Software\\Binary", u"Value", Value));
    EXPECT_EQ(Value, FString(u"ab"));
    EXPECT_TRUE(FPlatformMisc::QueryRegKey(HKEY_LOCAL_MACHINE, u"Software\\Cut", u"Value", Value));
    EXPECT_EQ(Value, FString(u"ab"));
    Value = u"unchanged";
    // A missing value and a missing key both return false and leave Value as it was.
    EXPECT_FALSE(FPlatformMisc::QueryRegKey(HKEY_LOCAL_MACHINE, u"Software\\Split", u"Other", Value));
    EXPECT_FALSE(FPlatformMisc::QueryRegKey(HKEY_LOCAL_MACHINE, u"Software\\Missing", u"Value", Value));
    EXPECT_EQ(Value, FString(u"unchanged"));
}

TEST(PlatformMiscClipboard, TextRoundTripsAndEightBitTextIsWidened) {
    // The text mixes Latin-1 letters, a symbol inside the Basic Multilingual Plane and a character
    // outside it, which UTF-16 stores as a surrogate pair.
    FPlatformMisc::ClipboardCopy(u"h\u00e9llo w\u00f6rld \u20ac \U0001F600");
    FString Pasted;
    FPlatformMisc::ClipboardPaste(Pasted);
    EXPECT_EQ(Pasted, FString(u"h\u00e9llo w\u00f6rld \u20ac \U0001F600"));

    // Another program's 8-bit text only.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Five bytes hold the four characters and their terminator; byte \xE9 is expected to come back
    // as '?', while \x7F is kept.
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(Memory), "a\xE9z\x7F", 5);
    GlobalUnlock(Memory);
    ASSERT_NE(SetClipboardData(CF_TEXT, Memory), nullptr);
    CloseClipboard();
    FPlatformMisc::ClipboardPaste(Pasted);
    EXPECT_EQ(Pasted, FString(u"a?z\x7F"));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    // An empty clipboard clears the output rather than leaving the old text.
    Pasted = u"stale";
    FPlatformMisc::ClipboardPaste(Pasted);
    EXPECT_TRUE(Pasted.IsEmpty());
}

TEST(PlatformMiscClipboard, AClipboardHeldElsewhereIsSkipped) {
    FPlatformMisc::ClipboardCopy(u"before");
    // Handshake: 0 while the helper starts, 1 once it holds the clipboard, -1 if it could not open
    // it, and 2 to let it close and finish.
    std::atomic<int> Step{0};
    std::thread Holder([&Step] {
        if (OpenClipboard(nullptr)) Step = 1;
        else Step = -1;
        while (Step.load() != 2) std::this_thread::yield();
        CloseClipboard();
    });
    while (Step.load() == 0) std::this_thread::yield();
    ASSERT_EQ(Step.load(), 1);
    // While another thread holds it a copy is skipped and a paste gives nothing.
    FPlatformMisc::ClipboardCopy(u"skipped");
    FString Pasted(u"stale");
    FPlatformMisc::ClipboardPaste(Pasted);
    EXPECT_TRUE(Pasted.IsEmpty());
    Step = 2;
    Holder.join();
    // The earlier text is still there, so the skipped copy never reached the clipboard.
    FPlatformMisc::ClipboardPaste(Pasted);
    EXPECT_EQ(Pasted, FString(u"before"));
}

TEST(PlatformMiscEnvironment, VariablesFillTheBufferOrLeaveItEmpty) {
    FScopedEnvironment Variable("FW_MISC_VARIABLE", "value");
    TCHAR Buffer[16];
    EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(u"FW_MISC_VARIABLE", Buffer, 16), 5u);
    EXPECT_EQ(FString(Buffer), FString(u"value"));
    FCString::Strcpy(Buffer, 16, u"garbage");
    // With room for only three units the call returns 6, the five characters plus the terminator
    // the buffer would need, and it empties the buffer.
    EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(u"FW_MISC_VARIABLE", Buffer, 3), 6u);
    EXPECT_EQ(Buffer[0], 0) << "a value that does not fit leaves the empty text";
    FCString::Strcpy(Buffer, 16, u"garbage");
    EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable(u"FW_MISC_NO_SUCH_VARIABLE", Buffer, 16), 0u);
    EXPECT_EQ(Buffer[0], 0);
}

TEST(PlatformMiscErrors, SystemTextsAreCutAtTheirLineBreak) {
    TCHAR Buffer[256];
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FPlatformMisc::GetLastError(), uint32(ERROR_FILE_NOT_FOUND));
    // A code of 0 formats the last error set above, so the text must match the one for
    // ERROR_FILE_NOT_FOUND.
    const FString LastError(FPlatformMisc::FormatSystemError(Buffer, 256, 0));
    EXPECT_FALSE(LastError.IsEmpty());
    EXPECT_FALSE(LastError.Contains(u"\r") || LastError.Contains(u"\n"));
    EXPECT_EQ(FString(FPlatformMisc::FormatSystemError(Buffer, 256, ERROR_FILE_NOT_FOUND)), LastError);
    EXPECT_NE(FString(FPlatformMisc::FormatSystemError(Buffer, 256, ERROR_ACCESS_DENIED)), LastError);
    // A code the system has no text for returns Buffer itself, emptied.
    EXPECT_EQ(FPlatformMisc::FormatSystemError(Buffer, 256, 0xDEAD), Buffer);
    EXPECT_EQ(Buffer[0], 0);
    // A four-unit buffer is too small for the text, so the result is empty.
    EXPECT_EQ(FPlatformMisc::FormatSystemError(Buffer, 4, ERROR_FILE_NOT_FOUND)[0], 0) << "a text that does not fit";
}

TEST(PlatformMiscIdentifiers, GuidsComeFromTheSystemsGenerator) {
    std::set<std::string> Seen;
    for (int32 Index = 0; Index < 50; ++Index) {
        FGuid Guid;
        FPlatformMisc::CreateGuid(Guid);
        EXPECT_TRUE(Guid.IsValid());
        // The generator's version 4 sits in the top bits of the third 16-bit field.
        EXPECT_EQ(Guid.B >> 28, 4u);
        Seen.insert(Narrow(Guid.ToString()));
    }
    EXPECT_EQ(Seen.size(), 50u);
    EXPECT_EQ(FGuid::NewGuid().B >> 28, 4u) << "NewGuid goes through the platform";
}

TEST(PlatformMiscIdentifiers, TheMacAddressIsTheFirstAdapterAddress) {
    const TArray<uint8> Address = FPlatformMisc::GetMacAddress();
    std::vector<uint8> Expected;
    ULONG Size = 0;
    // The first call only learns the size needed; if it reports anything but
    // ERROR_BUFFER_OVERFLOW, Expected stays empty and so must the returned address.
    if (GetAdaptersInfo(nullptr, &Size) == ERROR_BUFFER_OVERFLOW) {
        std::vector<IP_ADAPTER_INFO> Adapters(Size / sizeof(IP_ADAPTER_INFO));
        ASSERT_EQ(GetAdaptersInfo(Adapters.data(), &Size), ULONG(ERROR_SUCCESS));
        // Walks the adapter list through Next and takes the first adapter with a nonempty address.
        for (const IP_ADAPTER_INFO* Adapter = Adapters.data(); Adapter; Adapter = Adapter->Next) {
            if (Adapter->AddressLength == 0) continue;
            Expected.assign(Adapter->Address, Adapter->Address + Adapter->AddressLength);
            break;
        }
    }
    EXPECT_EQ(std::vector<uint8>(Address.GetData(), Address.GetData() + Address.Num()), Expected);
}

TEST(PlatformMiscExit, AnOrdinaryExitRequestPostsQuitAndReturns) {
    MSG Msg;
    // Drains pending messages so the peek below sees the WM_QUIT that RequestExit posts.
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    bRequestingExit = false;
    FPlatformMisc::RequestExit(false);
    EXPECT_TRUE(bRequestingExit);
    ASSERT_TRUE(PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_QUIT);
    EXPECT_EQ(Msg.wParam, 0u);
    bRequestingExit = false;
}

TEST(PlatformMiscExit, AForcedExitEndsTheProcessWithTheCriticalErrorsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A forced exit ends the process with code 0, or with 3 when bCriticalErrorInProgress was set
    // in the child first.
    EXPECT_EXIT(FPlatformMisc::RequestExit(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            bCriticalErrorInProgress = true;
            FPlatformMisc::RequestExit(true);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(PlatformMiscCom, InitialisingTwiceIsStillSuccess) {
    EXPECT_TRUE(FPlatformMisc::CoInitialize());
    // A second initialisation on the same thread still reports success, and each one is balanced
    // by an uninitialise.
    EXPECT_TRUE(FPlatformMisc::CoInitialize());
    FPlatformMisc::CoUninitialize();
    FPlatformMisc::CoUninitialize();
}

TEST(PlatformMiscProcessor, IdentificationMatchesWhatTheKernelReads) {
    const FProcessorInfo& Info = FPlatformMisc::GetProcessorInfo();
    EXPECT_TRUE(Info.bHasCPUID);
    EXPECT_EQ(Info.Vendor.Len(), 12);
    const std::string Vendor = CpuInfoField("vendor_id");
    if (!Vendor.empty()) {
        EXPECT_EQ(Narrow(FPlatformMisc::GetCPUVendor()), Vendor);
    }
    // Up to 48 printable characters, leading blanks kept as the processor gives them.
    const FString Brand = FPlatformMisc::GetCPUBrand();
    EXPECT_LE(Brand.Len(), 48);
    for (TCHAR Char : Brand) EXPECT_TRUE(Char >= 0x20 && Char < 0x7F) << int(Char);
    const std::string Family = CpuInfoField("cpu family");
    if (!Family.empty()) {
        // Family from CPUID: base family in bits 8 to 11, with the extended family in bits 20 to
        // 27 added only when the base is 0xF; for example, base 0xF and extended 0x08 give 23.
        const uint32 BaseFamily = (Info.CPUInfo >> 8) & 0xF;
        const uint32 FullFamily = BaseFamily == 0xF ? BaseFamily + ((Info.CPUInfo >> 20) & 0xFF) : BaseFamily;
        EXPECT_EQ(FullFamily, uint32(std::stoul(Family)));
    }
    const int32 LineSize = FPlatformMisc::GetCacheLineSize();
    EXPECT_TRUE(LineSize >= 16 && LineSize <= 256 && (LineSize & (LineSize - 1)) == 0) << LineSize;
}

TEST(PlatformMiscProcessor, CoreCountsFollowTheTopologyAndTheHyperthreadingSwitch) {
    const long Online = sysconf(_SC_NPROCESSORS_ONLN);
    // The count includes hyperthreads and is capped at 64, so 96 online processors would give 64.
    EXPECT_EQ(FPlatformMisc::NumberOfCoresIncludingHyperthreads(), int32(Online > 64 ? 64 : Online));

    // Physical cores: distinct (package, core) pairs of the kernel's topology.
    std::set<std::pair<int, int>> Cores;
    for (long Processor = 0; Processor < Online && Processor < 64; ++Processor) {
        const std::string Base = "/sys/devices/system/cpu/cpu" + std::to_string(Processor) + "/topology/";
        int Package = -1, Core = -1;
        std::ifstream(Base + "physical_package_id") >> Package;
        std::ifstream(Base + "core_id") >> Core;
        // Processors sharing a package and core id count once; a processor without a core id gets
        // the unique key -1 - index, so it counts as its own core.
        Cores.insert({Package, Core < 0 ? -1 - int(Processor) : Core});
    }

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Fresh processes: the first answer after the command line is set is kept.
    const int32 Physical = int32(Cores.size());
    // The child asks once before any command line is set and expects the physical count. After
    // -usehyperthreading it expects the logical count, and that answer is kept even once the
    // switch is removed. std::_Exit reports the outcome as the exit code.
    EXPECT_EXIT(
        {
            const int32 BeforeCommandLine = FPlatformMisc::NumberOfCores();
            FCommandLine::Set(u"-windowed -usehyperthreading");
            const int32 WithSwitch = FPlatformMisc::NumberOfCores();
            FCommandLine::Set(u"-windowed");
            std::_Exit(BeforeCommandLine == Physical && WithSwitch == FPlatformMisc::NumberOfCoresIncludingHyperthreads() &&
                               FPlatformMisc::NumberOfCores() == WithSwitch
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A token that merely resembles the switch, with a slash prefix and an extra letter, is
    // expected not to enable hyperthreading, so the physical count comes back.
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"/usehyperthreadingx");
            std::_Exit(FPlatformMisc::NumberOfCores() == Physical ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
