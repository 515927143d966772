#include "Win32DbgHelp.h"
#include "Win32Files.h"
#include "Win32Library.h"
#include "Win32Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class DbgHelpTest : public ::testing::Test {
protected:
    // SYMOPT_LOAD_LINES lets SymGetLineFromAddr64 report files and lines. The TRUE asks
    // SymInitialize to load the process's modules.
    static void SetUpTestSuite() {
        SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
        ASSERT_TRUE(SymInitialize(GetCurrentProcess(), nullptr, TRUE));
    }
    static void TearDownTestSuite() { SymCleanup(GetCurrentProcess()); }

    // The name is written into the 1024 bytes that follow SYMBOL_INFO, and MaxNameLen announces
    // that room. The result is empty when no symbol covers the address.
    static std::string SymbolName(DWORD64 Address) {
        alignas(SYMBOL_INFO) char Storage[sizeof(SYMBOL_INFO) + 1024] = {};
        auto* Symbol = reinterpret_cast<SYMBOL_INFO*>(Storage);
        Symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        Symbol->MaxNameLen = 1024;
        DWORD64 Displacement = 0;
        return SymFromAddr(GetCurrentProcess(), Address, &Displacement, Symbol) ? std::string(Symbol->Name) : std::string();
    }
};

// Walks the stack from the caller's registers: the program counters, innermost first.
[[gnu::noinline]] std::vector<DWORD64> WalkHere() {
    CONTEXT Context;
    RtlCaptureContext(&Context);
    std::vector<DWORD64> Frames;
    STACKFRAME64 Frame{};
    // Stops at 64 frames or when StackWalk64 fails. A walk that finished leaves AddrPC at 0.
    while (Frames.size() < 64 &&
           StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), nullptr, &Frame, &Context, nullptr,
                       &SymFunctionTableAccess64, &SymGetModuleBase64, nullptr)) {
        Frames.push_back(Frame.AddrPC.Offset);
    }
    EXPECT_EQ(Frame.AddrPC.Offset, 0u);
    return Frames;
}

// The empty asm after the call leaves code to run, so the call cannot become a jump that would
// drop this frame from the walk.
[[gnu::noinline]] std::vector<DWORD64> OuterFrameForWalk() {
    std::vector<DWORD64> Frames = WalkHere();
    asm volatile("" ::: "memory");
    return Frames;
}

} // namespace

TEST_F(DbgHelpTest, AWalkFromCapturedRegistersPassesThroughTheCallersWithNamesFilesAndLines) {
    const std::vector<DWORD64> Frames = OuterFrameForWalk();
    ASSERT_GE(Frames.size(), 3u);
    // The first frame is inside WalkHere, the next its caller.
    EXPECT_NE(SymbolName(Frames[0]).find("WalkHere"), std::string::npos) << SymbolName(Frames[0]);
    EXPECT_NE(SymbolName(Frames[1]).find("OuterFrameForWalk"), std::string::npos) << SymbolName(Frames[1]);

    // The caller frame must map to a line in this file. The innermost frame's module must be the
    // /proc/self/exe path, with its base at or below the address.
    IMAGEHLP_LINE64 Line{};
    Line.SizeOfStruct = sizeof(Line);
    DWORD Displacement = 0;
    ASSERT_TRUE(SymGetLineFromAddr64(GetCurrentProcess(), Frames[1], &Displacement, &Line));
    EXPECT_NE(std::string(Line.FileName).find("DbgHelpTests.cpp"), std::string::npos);
    EXPECT_GT(Line.LineNumber, 0u);

    IMAGEHLP_MODULE64 Module{};
    Module.SizeOfStruct = sizeof(Module);
    ASSERT_TRUE(SymGetModuleInfo64(GetCurrentProcess(), Frames[0], &Module));
    char Executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", Executable, sizeof(Executable) - 1), 0);
    EXPECT_STREQ(Module.ImageName, Executable);
    EXPECT_LE(Module.BaseOfImage, Frames[0]);
    EXPECT_EQ(SymGetModuleBase64(GetCurrentProcess(), Frames[0]), Module.BaseOfImage);
}

// 0x10 lies in no module, so every lookup fails.
TEST_F(DbgHelpTest, AnAddressInNoModuleHasNoSymbolLineOrModule) {
    const DWORD64 Nowhere = 0x10;
    EXPECT_EQ(SymbolName(Nowhere), "");
    IMAGEHLP_LINE64 Line{};
    DWORD Displacement = 0;
    EXPECT_FALSE(SymGetLineFromAddr64(GetCurrentProcess(), Nowhere, &Displacement, &Line));
    IMAGEHLP_MODULE64 Module{};
    EXPECT_FALSE(SymGetModuleInfo64(GetCurrentProcess(), Nowhere, &Module));
}

// Functions are found by name in the loaded psapi.DLL. Two entries are too few, so Needed exceeds
// the array. The first module spans WalkHere, and an 8-byte buffer holds 7 name characters.
TEST(ProcessStatusTest, TheModuleListIsReachedByNameAndDescribesTheExecutableFirst) {
    HMODULE Library = LoadLibraryW(u"C:\\Windows\\System32\\psapi.DLL");
    ASSERT_NE(Library, nullptr);
    using FEnumModules = BOOL (*)(HANDLE, HMODULE*, DWORD, LPDWORD);
    using FModuleInformation = BOOL (*)(HANDLE, HMODULE, LPMODULEINFO, DWORD);
    using FModuleName = DWORD (*)(HANDLE, HMODULE, CHAR*, DWORD);
    auto EnumModules = reinterpret_cast<FEnumModules>(GetProcAddress(Library, "EnumProcessModules"));
    auto Information = reinterpret_cast<FModuleInformation>(GetProcAddress(Library, "GetModuleInformation"));
    auto BaseName = reinterpret_cast<FModuleName>(GetProcAddress(Library, "GetModuleBaseNameA"));
    ASSERT_TRUE(EnumModules && Information && BaseName);
    EXPECT_EQ(GetProcAddress(Library, "NoSuchFunction"), nullptr);

    HMODULE Modules[2] = {};
    DWORD Needed = 0;
    ASSERT_TRUE(EnumModules(GetCurrentProcess(), Modules, sizeof(Modules), &Needed));
    EXPECT_GT(Needed, sizeof(Modules)); // the executable, the C library, ...
    MODULEINFO Info{};
    ASSERT_TRUE(Information(GetCurrentProcess(), Modules[0], &Info, sizeof(Info)));
    const auto Here = reinterpret_cast<std::uintptr_t>(&WalkHere);
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(Info.lpBaseOfDll), Here);
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(Info.lpBaseOfDll) + Info.SizeOfImage, Here);
    char Name[8] = {};
    EXPECT_EQ(BaseName(GetCurrentProcess(), Modules[0], Name, sizeof(Name)), 7u); // "Win32Te", cut
    EXPECT_STREQ(Name, "Win32Te");
    EXPECT_NE(GetTimestampForLoadedLibrary(GetModuleHandleW(nullptr)), 0u);
    EXPECT_EQ(GetTimestampForLoadedLibrary(GetModuleHandleW(nullptr)), GetTimestampForLoadedLibrary(Modules[0]));
    HMODULE FromAddress = nullptr;
    EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WalkHere), &FromAddress));
    EXPECT_EQ(FromAddress, Modules[0]);
    EXPECT_TRUE(FreeLibrary(Library));
}

TEST(MiniDumpTest, TheDumpHoldsTheExceptionTheStackTheModulesAndTheUserStream) {
    char Folder[] = "/tmp/fwdumpXXXXXX";
    ASSERT_NE(mkdtemp(Folder), nullptr);
    const std::string Path = std::string(Folder) + "/Test.dmp";
    const std::u16string WidePath(Path.begin(), Path.end());
    HANDLE File = CreateFileW(WidePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);

    CONTEXT Context;
    RtlCaptureContext(&Context);
    EXCEPTION_RECORD Record{};
    Record.ExceptionCode = 0xC0000005u;
    Record.NumberParameters = 2;
    Record.ExceptionInformation[0] = 1;
    Record.ExceptionInformation[1] = 0x10;
    EXCEPTION_POINTERS Pointers{&Record, &Context};
    MINIDUMP_EXCEPTION_INFORMATION Exception{77, &Pointers, FALSE};
    char UserText[] = "user data";
    MINIDUMP_USER_STREAM User{0x10000, sizeof(UserText), UserText};
    MINIDUMP_USER_STREAM_INFORMATION Users{1, &User};
    ASSERT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), File, MiniDumpNormal, &Exception, &Users, nullptr));
    CloseHandle(File);

    // Layout: an 8-byte magic, a 32-bit 1, and the stream count 5.
    std::ifstream Stream(Path, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    ASSERT_GE(Bytes.size(), 16u);
    EXPECT_EQ(Bytes.substr(0, 8), std::string("FWMDMP\0\0", 8));
    auto U32 = [&](std::size_t At) {
        std::uint32_t Value;
        std::memcpy(&Value, Bytes.data() + At, 4);
        return Value;
    };
    EXPECT_EQ(U32(8), 1u);
    ASSERT_EQ(U32(12), 5u);
    std::vector<std::uint32_t> Types;
    std::size_t At = 16;
    // Each stream has an 8-byte type and size, then Size bytes, so stepping by 8 + Size must end
    // exactly at the file's end. Type 1 holds thread 77 at body offset 4, type 2 the exception
    // code, type 3 at least two 8-byte frames, and the user stream its text.
    for (int Index = 0; Index < 5 && At + 8 <= Bytes.size(); ++Index) {
        const std::uint32_t Type = U32(At), Size = U32(At + 4);
        Types.push_back(Type);
        if (Type == 1) EXPECT_EQ(U32(At + 12), 77u);
        if (Type == 2) EXPECT_EQ(U32(At + 8), 0xC0000005u);
        if (Type == 3) EXPECT_GE(Size, 16u); // at least two frames
        if (Type == 0x10000) EXPECT_EQ(Bytes.substr(At + 8, Size), std::string(UserText, sizeof(UserText)));
        At += 8 + Size;
    }
    EXPECT_EQ(Types, (std::vector<std::uint32_t>{1, 2, 3, 4, 0x10000}));
    EXPECT_EQ(At, Bytes.size());
    unlink(Path.c_str());
    rmdir(Folder);
}
