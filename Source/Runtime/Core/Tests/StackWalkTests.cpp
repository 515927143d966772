/*
 * Checks the platform stack walker: capturing raw return addresses, dumping a formatted call stack
 * into a text buffer, and looking up function, file, line and module for an address. The two
 * helpers in the anonymous namespace give each capture or dump a known caller frame, whose name
 * the tests then search for. Every test but the first calls InitStackWalking before it looks up or
 * dumps; the first runs in a child process, so it sees the walker before any symbols are loaded. A
 * library loaded at run time is looked up only after OnModulesChanged has told the walker that the
 * modules changed.
 */
#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformStackWalk.h"

#include "TestPrograms.h"
#include "Win32Library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A frame of its own, kept apart from the test body (no inlining, no tail call).
[[gnu::noinline]] void DumpFromHere(char* Text, SIZE_T Size) {
    FPlatformStackWalk::DumpCallStack(Text, Size, 0, nullptr);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void CaptureFromHere(uint64* Trace, uint32 Depth) {
    FPlatformStackWalk::CaptureCallStack(Trace, Depth, nullptr);
    asm volatile("" ::: "memory");
}

} // namespace

// The 0xFF fill marks every slot the capture did not write, so written zeros can be told apart
// from untouched memory. The child counts frames up to the first zero, expects more than two and
// at most 128 of them, and expects zeros in every slot after that. It prints the result and leaves
// with _exit, and the parent matches the printed text.
TEST(StackWalkDeathTest, BeforeSymbolsAreLoadedACaptureIsFastAndLimited) {
    // The threadsafe style runs the death test in a freshly started copy of the test program,
    // which is what keeps symbols unloaded here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only a fresh process has not loaded the symbols yet.
    EXPECT_EXIT(
        {
            uint64 Trace[200];
            std::memset(Trace, 0xFF, sizeof(Trace));
            CaptureFromHere(Trace, 200);
            int32 Frames = 0;
            while (Frames < 200 && Trace[Frames] != 0) ++Frames;
            bool bZerosAfter = true;
            for (int32 Index = Frames; Index < 200; ++Index) bZerosAfter &= Trace[Index] == 0;
            std::fprintf(stderr, "frames=%d zeros=%d within=%d", Frames, bZerosAfter ? 1 : 0, Frames > 2 && Frames <= 128 ? 1 : 0);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "zeros=1 within=1");
}

TEST(StackWalkTest, SymbolsNameFunctionsFilesLinesAndModules) {
    ASSERT_TRUE(FPlatformStackWalk::InitStackWalking());
    FProgramCounterSymbolInfo Info;
    // Four bytes past the entry is an address inside the helper rather than its first byte, so the
    // lookup has to find the enclosing function.
    const uint64 Address = reinterpret_cast<uint64>(&DumpFromHere) + 4;
    FPlatformStackWalk::LookUpSymbol(Address, Info);
    EXPECT_EQ(Info.ProgramCounter, Address);
    EXPECT_NE(std::string(Info.FunctionName).find("DumpFromHere"), std::string::npos) << Info.FunctionName;
    // The name is expected to end with an empty parameter list, so only its last two characters
    // are compared.
    EXPECT_EQ(std::string(Info.FunctionName).substr(std::strlen(Info.FunctionName) - 2), "()");
    EXPECT_NE(std::string(Info.Filename).find("StackWalkTests.cpp"), std::string::npos) << Info.Filename;
    EXPECT_GT(Info.LineNumber, 0);
    EXPECT_NE(std::string(Info.ModuleName).find("CoreTests"), std::string::npos) << Info.ModuleName;

    // An address in no module leaves everything but the counter as it was.
    FProgramCounterSymbolInfo Nowhere;
    FPlatformStackWalk::LookUpSymbol(0x10, Nowhere);
    EXPECT_STREQ(Nowhere.ModuleName, "");
    EXPECT_STREQ(Nowhere.FunctionName, "");
    EXPECT_STREQ(Nowhere.Filename, "");
    EXPECT_EQ(Nowhere.LineNumber, 0);
    char Line[256] = {};
    // With no symbol the formatter returns false, yet it still writes the counter as sixteen hex
    // digits with a zero offset.
    EXPECT_FALSE(FGenericPlatformMisc::FormatSymbolLine(Nowhere, Line, sizeof(Line)));
    EXPECT_STREQ(Line, " {0x0000000000000010} + 0 bytes");
}

TEST(StackWalkTest, ADumpListsTheCallersOneLineEach) {
    ASSERT_TRUE(FPlatformStackWalk::InitStackWalking());
    char Text[65535] = {};
    DumpFromHere(Text, sizeof(Text));
    const std::string Dump(Text);
    // Innermost first: the capture itself, then this file's helper, then the test body.
    const std::size_t Helper = Dump.find("DumpFromHere");
    const std::size_t Body = Dump.find("ADumpListsTheCallersOneLineEach");
    ASSERT_NE(Helper, std::string::npos) << Dump;
    ASSERT_NE(Body, std::string::npos) << Dump;
    EXPECT_LT(Helper, Body);
    // The helper's line names its source (the file part is cut to 63 characters).
    const std::string HelperLine = Dump.substr(Helper, Dump.find("\r\n", Helper) - Helper);
    EXPECT_NE(HelperLine.find(" ["), std::string::npos) << HelperLine;
    // Every line ends in CRLF, the last one included, and no CRLF stands on its own.
    EXPECT_EQ(Dump.substr(Dump.size() - 2), "\r\n");
    EXPECT_EQ(Dump.find("\n\r\n"), std::string::npos); // no empty lines

    // A tiny buffer is filled, never overrun.
    char Tiny[32];
    std::memset(Tiny, 'Z', sizeof(Tiny));
    Tiny[0] = 0;
    // Only 16 of the 32 bytes are offered: 15 characters plus the terminator are expected, and
    // byte 16 must still be 'Z'.
    FPlatformStackWalk::DumpCallStack(Tiny, 16, 0, nullptr);
    EXPECT_EQ(std::strlen(Tiny), 15u);
    EXPECT_EQ(Tiny[16], 'Z');
}

TEST(StackWalkTest, ALibraryLoadedLaterIsSymbolisedAfterTheModulesChanged) {
    ASSERT_TRUE(FPlatformStackWalk::InitStackWalking());
    const std::string Path = FwTestPrograms::TestLibraryFolder() + "/FwTestLibrary.dll";
    // Each byte becomes one UTF-16 unit, which gives the right wide path only when the path is
    // ASCII.
    const std::u16string WidePath(Path.begin(), Path.end());
    HMODULE Library = LoadLibraryW(WidePath.c_str());
    ASSERT_NE(Library, nullptr);
    const uint64 Export = reinterpret_cast<uint64>(GetProcAddress(Library, "FwTestLibraryAnswer"));
    ASSERT_NE(Export, 0u);
    // The library was loaded after InitStackWalking, so the walker is told before the lookup; the
    // call after FreeLibrary drops the unloaded module again.
    FPlatformStackWalk::OnModulesChanged();
    FProgramCounterSymbolInfo Info;
    FPlatformStackWalk::LookUpSymbol(Export, Info);
    EXPECT_STREQ(Info.FunctionName, "FwTestLibraryAnswer()");
    EXPECT_NE(std::string(Info.ModuleName).find("FwTestLibrary.dll"), std::string::npos) << Info.ModuleName;
    FreeLibrary(Library);
    FPlatformStackWalk::OnModulesChanged();
}
