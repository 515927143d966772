/*
 * Checks the registry functions against a file-backed store: keys and names without case, access
 * rights, any text or bytes in values, sharing between processes and threads, damaged or
 * unwritable stores, the 32-bit view of machine software, and a machine identifier that is read
 * but never stored. Each test gets its own temporary folder, named to the store through an
 * environment variable for the fixture's life. SetText and GetText wrap the create-or-open, the
 * set or two-step query, and the close, returning the status of the first call that fails. The
 * store lives in Registry.txt, with Registry.lock beside it.
 */
#include "Win32Error.h"
#include "Win32Registry.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace FwTestPrograms;

// Every test works on a store of its own in a temporary folder.
class RegistryTest : public ::testing::Test {
protected:
    // Folder is declared before Store, so its path exists when the variable is set; Store is
    // destroyed first, restoring the variable before the folder goes.
    RegistryTest() : Store("FENCEWATCH_REGISTRY_DIR", Folder.Path.c_str()) {}

    std::string StoreFile() const { return Folder.Path + "/Registry.txt"; }
    std::string ReadFile(const std::string& Path) const {
        std::ifstream File(Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& Path, const std::string& Text) const { std::ofstream(Path, std::ios::binary) << Text; }
    // Lists the folder's entries, skipping names that start with a dot, which drops "." and "..".
    std::set<std::string> FolderEntries() const {
        std::set<std::string> Names;
        if (DIR* Dir = opendir(Folder.Path.c_str())) {
            while (dirent* Entry = readdir(Dir)) {
                if (Entry->d_name[0] != '.') Names.insert(Entry->d_name);
            }
            closedir(Dir);
        }
        return Names;
    }

    FScopedTempFolder Folder;
    FScopedEnvironment Store;
};

namespace {

// Writes a text value (terminator included, as the engine stores them).
LSTATUS SetText(HKEY Root, const char16_t* SubKey, const char16_t* Name, const std::u16string& Text, REGSAM View = 0) {
    HKEY Key = nullptr;
    LSTATUS Result = RegCreateKeyExW(Root, SubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | View, nullptr, &Key, nullptr);
    if (Result != ERROR_SUCCESS) return Result;
    // The size counts the terminator in 2-byte units, so "x" takes (1+1)*2 = 4 bytes.
    Result = RegSetValueExW(Key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Text.c_str()), DWORD((Text.size() + 1) * 2));
    RegCloseKey(Key);
    return Result;
}

// Reads a text value; the status of the first failing call.
LSTATUS GetText(HKEY Root, const char16_t* SubKey, const char16_t* Name, std::u16string& Out, REGSAM View = 0) {
    HKEY Key = nullptr;
    LSTATUS Result = RegOpenKeyExW(Root, SubKey, 0, KEY_READ | View, &Key);
    if (Result != ERROR_SUCCESS) return Result;
    DWORD Size = 0;
    // The first query only measures; the second reads into a buffer of Size/2 characters.
    Result = RegQueryValueExW(Key, Name, nullptr, nullptr, nullptr, &Size);
    if (Result == ERROR_SUCCESS) {
        std::u16string Data(Size / 2, u'\0');
        Result = RegQueryValueExW(Key, Name, nullptr, nullptr, reinterpret_cast<BYTE*>(Data.data()), &Size);
        // c_str() cuts at the first terminator, so the stored one is dropped: the 8 bytes of "abc"
        // become 3 characters.
        Out = Data.c_str();
    }
    RegCloseKey(Key);
    return Result;
}

} // namespace

TEST_F(RegistryTest, ValuesRoundTripIgnoringCaseAndLandInOneFileReplacedWhole) {
    DWORD Disposition = 0;
    HKEY Key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Cinder Games\\Vortan Engine\\Identifiers", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, &Disposition),
              ERROR_SUCCESS);
    // None of the path existed, so the key and its parents are created.
    EXPECT_EQ(Disposition, REG_CREATED_NEW_KEY);
    const std::u16string Text = u"abc";
    // 8 bytes are "abc" and its terminator, 4 characters of 2 bytes each.
    ASSERT_EQ(RegSetValueExW(Key, u"AccountId", 0, REG_SZ, reinterpret_cast<const BYTE*>(Text.c_str()), 8), ERROR_SUCCESS);
    RegCloseKey(Key);

    HKEY Read = nullptr;
    // The path, and the value name below, differ only in case from what was written.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\CINDER GAMES\\vortan engine\\identifiers", 0, KEY_READ, &Read), ERROR_SUCCESS);
    DWORD Type = 0, Size = 0;
    ASSERT_EQ(RegQueryValueExW(Read, u"accountid", nullptr, &Type, nullptr, &Size), ERROR_SUCCESS);
    EXPECT_EQ(Type, REG_SZ);
    EXPECT_EQ(Size, 8u);
    char16_t Small[2];
    DWORD SmallSize = sizeof(Small);
    // A 4-byte buffer is too small for 8 bytes; the call fails with ERROR_MORE_DATA and reports
    // the size needed.
    EXPECT_EQ(RegQueryValueExW(Read, u"AccountId", nullptr, nullptr, reinterpret_cast<BYTE*>(Small), &SmallSize), ERROR_MORE_DATA);
    EXPECT_EQ(SmallSize, 8u);
    EXPECT_EQ(RegQueryValueExW(Read, u"Missing", nullptr, nullptr, nullptr, &Size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(Read);

    // Parents were made; a second create opens; a key nobody made does not open.
    HKEY Parent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Cinder Games", 0, KEY_READ, &Parent), ERROR_SUCCESS);
    RegCloseKey(Parent);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Cinder Games", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &Parent, &Disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(Disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(Parent);
    // Starts non-null, so the check below proves a failed open writes null.
    HKEY Missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &Missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Missing, nullptr);

    // The whole store is one file with no temporary left behind.
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"Registry.lock", "Registry.txt"}));
    // The file begins with its header line and format number, which rfind from 0 finds at offset
    // 0.
    EXPECT_EQ(ReadFile(StoreFile()).rfind("FencewatchRegistry 1\n", 0), 0u);
}

TEST_F(RegistryTest, KeysOpenedForReadingRefuseWrites) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Fw", u"Name", u"x"), ERROR_SUCCESS);
    HKEY Key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Fw", 0, KEY_READ, &Key), ERROR_SUCCESS);
    const BYTE Data[2] = {1, 0};
    // A key opened with KEY_READ refuses writes with ERROR_ACCESS_DENIED, and the value stays as
    // it was.
    EXPECT_EQ(RegSetValueExW(Key, u"Name", 0, REG_SZ, Data, 2), ERROR_ACCESS_DENIED);
    RegCloseKey(Key);
    std::u16string Text;
    ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\Fw", u"Name", Text), ERROR_SUCCESS);
    EXPECT_EQ(Text, u"x");
}

TEST_F(RegistryTest, AnyTextAndBytesSurviveTheFile) {
    // Names with a tab, a line break, a percent sign, non-ASCII characters and one beyond 16 bits,
    // plus the empty default name; each value adds a CR LF.
    const std::u16string Names[] = {u"tab\there", u"line\nbreak", u"100% sure", u"caf\u00e9 \U0001F600", u""};
    for (const std::u16string& Name : Names) {
        // The key name itself holds a tab and a percent sequence, which must be stored as written,
        // not read as an escape.
        ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Odd\tKey %41", Name.c_str(), Name + u"\r\nvalue"), ERROR_SUCCESS);
    }
    for (const std::u16string& Name : Names) {
        std::u16string Text;
        ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\Odd\tKey %41", Name.c_str(), Text), ERROR_SUCCESS);
        EXPECT_EQ(Text, Name + u"\r\nvalue");
    }

    HKEY Key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bytes", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &Key,
                              nullptr),
              ERROR_SUCCESS);
    // Zero, 255, line break, tab and percent bytes must all survive the file.
    const BYTE Bytes[] = {0, 255, 10, 9, 0, '%'};
    ASSERT_EQ(RegSetValueExW(Key, u"Blob", 0, REG_BINARY, Bytes, sizeof(Bytes)), ERROR_SUCCESS);
    BYTE Back[16] = {};
    DWORD Size = sizeof(Back), Type = 0;
    ASSERT_EQ(RegQueryValueExW(Key, u"Blob", nullptr, &Type, Back, &Size), ERROR_SUCCESS);
    EXPECT_EQ(Type, REG_BINARY);
    ASSERT_EQ(Size, sizeof(Bytes));
    EXPECT_EQ(std::vector<BYTE>(Back, Back + Size), std::vector<BYTE>(Bytes, Bytes + sizeof(Bytes)));
    RegCloseKey(Key);
}

TEST_F(RegistryTest, AValueWrittenByAnotherProcessIsReadHere) {
    // A forked child shares this test's store folder (a re-run child would make its own).
    const std::string PreviousStyle = GTEST_FLAG_GET(death_test_style);
    // The fast style forks without running the program again, so the child writes to this test's
    // folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child ends with _exit, without unwinding, and reports the write's status as its exit
    // code.
    EXPECT_EXIT(
        {
            const LSTATUS Result = SetText(HKEY_CURRENT_USER, u"Software\\Cinder Games\\Runs", u"Previous", u"written by the child");
            _exit(Result == ERROR_SUCCESS ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Restores the style for later death tests.
    GTEST_FLAG_SET(death_test_style, PreviousStyle);
    std::u16string Text;
    // The parent reads the child's value back from the shared file.
    ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\Cinder Games\\Runs", u"Previous", Text), ERROR_SUCCESS);
    EXPECT_EQ(Text, u"written by the child");
}

TEST_F(RegistryTest, ADamagedStoreIsReportedKeptAsideAndReplaced) {
    // Each text is a store the reader must reject; the empty one counts as damaged too.
    const std::string Damaged[] = {
        "not a store\n",
        "FencewatchRegistry 1",                                 // cut before its line break
        "FencewatchRegistry 1\nV\tHKCU\tSoftware\tx\t1\tZZ\n", // bad hex
        "FencewatchRegistry 1\nK\tHKXX\tSoftware\n",           // unknown root
        "FencewatchRegistry 1\nK\tHKCU\tSoftware\\%4\n",       // cut escape
        "",
    };
    for (const std::string& Text : Damaged) {
        SCOPED_TRACE(Text);
        WriteFile(StoreFile(), Text);
        ::testing::internal::CaptureStderr();
        std::u16string Value = u"untouched";
        // A damaged store reads as empty: the value is not found, and Value is not written.
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, u"Software", u"x", Value), ERROR_FILE_NOT_FOUND);
        const std::string Report = ::testing::internal::GetCapturedStderr();
        // The report on standard error names the store and calls it damaged.
        EXPECT_NE(Report.find("registry store"), std::string::npos) << Report;
        EXPECT_NE(Report.find("damaged"), std::string::npos) << Report;
        EXPECT_EQ(Value, u"untouched");
        // The damaged file is kept aside, unchanged, under the .corrupt suffix.
        EXPECT_EQ(ReadFile(StoreFile() + ".corrupt"), Text);

        // A write afterwards starts a fresh store, which reads back without any report.
        ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\After", u"v", u"1"), ERROR_SUCCESS);
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\After", u"v", Value), ERROR_SUCCESS);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Value, u"1");
    }
}

TEST_F(RegistryTest, TheThirtyTwoBitViewOfMachineSoftwareIsItsOwnTree) {
    // With KEY_WOW64_32KEY, machine software goes to its own tree, which reads without the flag
    // under Software\WOW6432Node.
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, u"Software\\Fw", u"Where", u"32", KEY_WOW64_32KEY), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, u"Software\\Fw", u"Where", u"64", KEY_WOW64_64KEY), ERROR_SUCCESS);
    std::u16string Text;
    ASSERT_EQ(GetText(HKEY_LOCAL_MACHINE, u"Software\\Fw", u"Where", Text, KEY_WOW64_32KEY), ERROR_SUCCESS);
    EXPECT_EQ(Text, u"32");
    ASSERT_EQ(GetText(HKEY_LOCAL_MACHINE, u"Software\\WOW6432Node\\Fw", u"Where", Text), ERROR_SUCCESS);
    EXPECT_EQ(Text, u"32");
    // Without a view flag, the 64-bit value is read.
    ASSERT_EQ(GetText(HKEY_LOCAL_MACHINE, u"Software\\Fw", u"Where", Text), ERROR_SUCCESS);
    EXPECT_EQ(Text, u"64");

    // The user's keys are shared by both views.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Fw", u"Where", u"both", KEY_WOW64_32KEY), ERROR_SUCCESS);
    ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\Fw", u"Where", Text, KEY_WOW64_64KEY), ERROR_SUCCESS);
    EXPECT_EQ(Text, u"both");
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsTheWriteOnly) {
    // A plain file stands where the store's folder would have to be made, so the folder cannot be
    // made.
    WriteFile(Folder.Path + "/plain", "a file, not a folder");
    FScopedEnvironment Blocked("FENCEWATCH_REGISTRY_DIR", (Folder.Path + "/plain/store").c_str());
    HKEY Key = nullptr;
    // Creating a key needs the store written, so it fails with ERROR_PATH_NOT_FOUND and leaves Key
    // null.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Fw", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, nullptr),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Key, nullptr);
    std::u16string Text;
    // Reading still works and finds nothing, so only the write fails.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\Fw", u"v", Text), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, WritersOnSeveralThreadsLoseNothing) {
    std::vector<std::thread> Writers;
    // Four threads each write 10 values named T<thread>_<index>, for example T2_7, into one key
    // concurrently.
    for (int Thread = 0; Thread < 4; ++Thread) {
        Writers.emplace_back([Thread] {
            for (int Index = 0; Index < 10; ++Index) {
                const std::u16string Name = u"T" + std::u16string(1, char16_t(u'0' + Thread)) + u"_" + std::u16string(1, char16_t(u'0' + Index));
                SetText(HKEY_CURRENT_USER, u"Software\\Busy", Name.c_str(), Name);
            }
        });
    }
    // All writers end before the check; all 40 values must be present, so no rewrite of the store
    // lost another thread's write.
    for (std::thread& Writer : Writers) Writer.join();
    for (int Thread = 0; Thread < 4; ++Thread) {
        for (int Index = 0; Index < 10; ++Index) {
            const std::u16string Name = u"T" + std::u16string(1, char16_t(u'0' + Thread)) + u"_" + std::u16string(1, char16_t(u'0' + Index));
            std::u16string Text;
            ASSERT_EQ(GetText(HKEY_CURRENT_USER, u"Software\\Busy", Name.c_str(), Text), ERROR_SUCCESS);
            EXPECT_EQ(Text, Name);
        }
    }
}

TEST_F(RegistryTest, TheMachineIdentifierComesFromTheSystemAndIsNeverStored) {
    // With neither system file there is nothing to read the identifier from, so the test is
    // skipped.
    if (access("/etc/machine-id", R_OK) != 0 && access("/var/lib/dbus/machine-id", R_OK) != 0) {
        GTEST_SKIP() << "this machine has no identifier";
    }
    std::u16string Guid;
    // The identifier is read from the machine's cryptography key in the 64-bit view.
    ASSERT_EQ(GetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Cryptography", u"MachineGuid", Guid, KEY_WOW64_64KEY), ERROR_SUCCESS);
    // 36 characters: lowercase hex with hyphens at 8, 13, 18 and 23, in the 8-4-4-4-12 form.
    ASSERT_EQ(Guid.size(), 36u);
    for (std::size_t Index = 0; Index < Guid.size(); ++Index) {
        const bool bHyphen = Index == 8 || Index == 13 || Index == 18 || Index == 23;
        EXPECT_TRUE(bHyphen ? Guid[Index] == u'-' : ((Guid[Index] >= u'0' && Guid[Index] <= u'9') || (Guid[Index] >= u'a' && Guid[Index] <= u'f')));
    }
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, u"Software\\Fw", u"v", u"1"), ERROR_SUCCESS);
    // After a write, the store's file holds no trace of the identifier's name, so it was never
    // copied into the file.
    EXPECT_EQ(ReadFile(StoreFile()).find("MachineGuid"), std::string::npos);
}
