#include "Win32Com.h"
#include "Win32Error.h"
#include "Win32FileAttributes.h"
#include "Win32Network.h"
#include "Win32SystemInfo.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <cstring>

#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(Win32SystemInfo, CoresPartitionTheProcessors) {
    SYSTEM_INFO Info;
    GetSystemInfo(&Info);
    const long Online = sysconf(_SC_NPROCESSORS_ONLN);
    // Hosts with more than 64 online processors report 64.
    EXPECT_EQ(Info.dwNumberOfProcessors, DWORD(Online > 64 ? 64 : Online));
    EXPECT_EQ(Info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(Info.dwAllocationGranularity, 65536u);

    DWORD Length = 0;
    // A null buffer is a size query: it fails with ERROR_INSUFFICIENT_BUFFER and stores the byte
    // count needed, a whole number of 32-byte entries.
    ASSERT_FALSE(GetLogicalProcessorInformation(nullptr, &Length));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(Length % 32, 0u);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> Entries(Length / 32);
    ASSERT_TRUE(GetLogicalProcessorInformation(Entries.data(), &Length));

    ULONG_PTR CoreUnion = 0, PackageUnion = 0;
    DWORD Cores = 0;
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& Entry : Entries) {
        ASSERT_NE(Entry.ProcessorMask, 0u);
        if (Entry.Relationship == RelationProcessorCore) {
            EXPECT_EQ(CoreUnion & Entry.ProcessorMask, 0u) << "a processor belongs to two cores";
            // A core's Flags are set exactly when its mask has more than one bit: mask 0b0110
            // gives 0b0110 & 0b0101 = 0b0100, so Flags must be non-zero, while 0b0100 gives 0.
            EXPECT_EQ(Entry.ProcessorCore.Flags != 0, (Entry.ProcessorMask & (Entry.ProcessorMask - 1)) != 0);
            CoreUnion |= Entry.ProcessorMask;
            ++Cores;
        } else {
            EXPECT_EQ(Entry.Relationship, RelationProcessorPackage);
            PackageUnion |= Entry.ProcessorMask;
        }
    }
    // Cores and packages each cover exactly the active processors.
    EXPECT_EQ(CoreUnion, Info.dwActiveProcessorMask);
    EXPECT_EQ(PackageUnion, Info.dwActiveProcessorMask);
    EXPECT_GE(Cores, 1u);
    EXPECT_LE(Cores, Info.dwNumberOfProcessors);
}

TEST(Win32SystemInfo, TheIdentificationInstructionAnswers) {
    int Registers[4];
    __cpuid(Registers, 0);
    EXPECT_GE(Registers[0], 1) << "highest standard leaf";
    char Vendor[13] = {};
    // The vendor text is read from the registers in the order EBX, EDX, ECX, which are elements 1,
    // 3 and 2.
    std::memcpy(Vendor, &Registers[1], 4);
    std::memcpy(Vendor + 4, &Registers[3], 4);
    std::memcpy(Vendor + 8, &Registers[2], 4);
    for (char Char : std::string(Vendor)) EXPECT_TRUE(Char >= 0x20 && Char < 0x7F);
    // Leaf 0x80000000 reports the highest extended leaf, which can't be below itself.
    __cpuid(Registers, int(0x80000000u));
    EXPECT_GE(unsigned(Registers[0]), 0x80000000u);
}

TEST(Win32Network, AdaptersLeaveOutLoopbackAndReportTheirSize) {
    ULONG Size = 0;
    const ULONG First = GetAdaptersInfo(nullptr, &Size);
    // A host whose only adapter is loopback has nothing to list.
    if (First == ERROR_NO_DATA) GTEST_SKIP() << "no network adapter besides loopback";
    ASSERT_EQ(First, ULONG(ERROR_BUFFER_OVERFLOW));
    ASSERT_EQ(Size % sizeof(IP_ADAPTER_INFO), 0u);
    std::vector<IP_ADAPTER_INFO> Adapters(Size / sizeof(IP_ADAPTER_INFO));
    ASSERT_EQ(GetAdaptersInfo(Adapters.data(), &Size), ULONG(ERROR_SUCCESS));
    int Count = 0;
    // Entries are chained through Next inside the one buffer, and the final count shows that each
    // slot is linked in.
    for (const IP_ADAPTER_INFO* Adapter = Adapters.data(); Adapter; Adapter = Adapter->Next) {
        EXPECT_STRNE(Adapter->AdapterName, "lo");
        EXPECT_LE(Adapter->AddressLength, UINT(MAX_ADAPTER_ADDRESS_LENGTH));
        ++Count;
    }
    EXPECT_EQ(Count, int(Adapters.size()));
}

TEST(Win32Com, InitialisationCountsPerThreadAndGuidsAreRandomVersionFour) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // Initialisation is counted per thread: a second call here gives S_FALSE while a new thread
    // still gets S_OK, and two uninitialise calls are needed before S_OK comes back.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    HRESULT OtherThread = E_FAIL;
    std::thread([&OtherThread] {
        OtherThread = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(OtherThread, S_OK);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();

    std::set<std::vector<std::uint8_t>> Seen;
    for (int Index = 0; Index < 100; ++Index) {
        GUID Guid;
        ASSERT_EQ(CoCreateGuid(&Guid), S_OK);
        // Version 4 puts 4 in the top four bits of Data3 and the variant bits 10 at the top of
        // Data4[0].
        EXPECT_EQ(Guid.Data3 >> 12, 4);
        EXPECT_EQ(Guid.Data4[0] >> 6, 2);
        const std::uint8_t* Bytes = reinterpret_cast<const std::uint8_t*>(&Guid);
        Seen.insert(std::vector<std::uint8_t>(Bytes, Bytes + 16));
    }
    EXPECT_EQ(Seen.size(), 100u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Win32FileAttributes, FoldersFilesAndNothing) {
    FwTestPrograms::FScopedTempFolder Folder;
    std::ofstream(Folder.Path + "/file") << "x";
    std::u16string Path;
    // Backslash separators check that Windows-style paths are mapped onto the host's.
    for (char Char : Folder.Path) Path += char16_t(Char == '/' ? '\\' : Char);
    EXPECT_EQ(GetFileAttributesW(Path.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW((Path + u"\\file").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesW((Path + u"\\missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}
