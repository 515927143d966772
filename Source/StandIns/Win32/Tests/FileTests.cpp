#include "Win32FileAttributes.h"
#include "Win32Files.h"
#include "Win32Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Decodes well-formed UTF-8 into UTF-16. The lead byte gives the count of continuation bytes:
// below 0x80 none, below 0xE0 one, below 0xF0 two, otherwise three. The mask 0x3F >> Extra keeps
// the lead byte's payload bits, so for "É" (C3 89) the result is ((0xC3 & 0x1F) << 6) | (0x89 &
// 0x3F) = 0xC9.
std::u16string WideFileName(const std::string& Utf8) {
    std::u16string Result;
    for (std::size_t Index = 0; Index < Utf8.size();) {
        const unsigned char Lead = Utf8[Index];
        std::uint32_t CodePoint = Lead;
        int Extra = Lead < 0x80 ? 0 : Lead < 0xE0 ? 1 : Lead < 0xF0 ? 2 : 3;
        if (Extra) CodePoint = Lead & (0x3F >> Extra);
        for (int Step = 1; Step <= Extra; ++Step) CodePoint = (CodePoint << 6) | (Utf8[Index + Step] & 0x3F);
        Index += Extra + 1;
        // Code points above the 16-bit range become a surrogate pair. For example, 0x1F600 -
        // 0x10000 = 0xF600 gives 0xD800 + 0x3D = 0xD83D, followed by 0xDC00 + 0x200 = 0xDE00.
        if (CodePoint >= 0x10000) {
            CodePoint -= 0x10000;
            Result += char16_t(0xD800 + (CodePoint >> 10));
            Result += char16_t(0xDC00 + (CodePoint & 0x3FF));
        } else {
            Result += char16_t(CodePoint);
        }
    }
    return Result;
}

} // namespace

// A fresh folder per test, removed afterwards (read-only files included).
class Win32FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the array must be writable and Root
        // takes the final name.
        char Template[] = "/tmp/fw-win32files-XXXXXX";
        ASSERT_NE(::mkdtemp(Template), nullptr);
        Root = Template;
    }
    // Owner write permission is restored across the tree first, because read-only entries made by
    // the tests would otherwise block its removal.
    void TearDown() override { std::system(("chmod -R u+w '" + Root + "' && rm -rf '" + Root + "'").c_str()); }

    std::string Native(const std::string& Relative) const { return Root + "/" + Relative; }
    std::u16string Name(const std::string& Relative) const { return WideFileName(Native(Relative)); }

    void MakeFile(const std::string& Relative, const std::string& Contents) const {
        const int File = ::open(Native(Relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(File, 0) << Relative;
        ASSERT_EQ(::write(File, Contents.data(), Contents.size()), ssize_t(Contents.size()));
        ::close(File);
    }
    void MakeFolder(const std::string& Relative) const { ASSERT_EQ(::mkdir(Native(Relative).c_str(), 0755), 0); }
    // lstat matches the exact spelling, so this tells which case actually landed on disk.
    bool NativeExists(const std::string& Relative) const {
        struct stat Info;
        return ::lstat(Native(Relative).c_str(), &Info) == 0;
    }
    std::string ReadNative(const std::string& Relative) const {
        std::string Contents;
        const int File = ::open(Native(Relative).c_str(), O_RDONLY);
        // An unopenable file reads as "<missing>", so a failed comparison shows why.
        if (File < 0) return "<missing>";
        char Buffer[256];
        for (ssize_t Read; (Read = ::read(File, Buffer, sizeof(Buffer))) > 0;) Contents.append(Buffer, size_t(Read));
        ::close(File);
        return Contents;
    }

    // Reads until ReadFile fails or reports 0 bytes, which is end of file.
    std::string ReadAll(HANDLE File) const {
        std::string Contents;
        char Buffer[256];
        DWORD Read = 0;
        while (ReadFile(File, Buffer, sizeof(Buffer), &Read, nullptr) && Read > 0) Contents.append(Buffer, Read);
        return Contents;
    }

    // The names a search of Pattern lists, in its order.
    std::vector<std::u16string> Search(const std::u16string& Pattern) const {
        // A search that finds nothing gives an empty list. A search that runs out must end with
        // ERROR_NO_MORE_FILES, and its handle must close cleanly.
        std::vector<std::u16string> Names;
        WIN32_FIND_DATAW Data;
        HANDLE Find = FindFirstFileW(Pattern.c_str(), &Data);
        if (Find == INVALID_HANDLE_VALUE) return Names;
        do {
            Names.push_back(Data.cFileName);
        } while (FindNextFileW(Find, &Data));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_EQ(FindClose(Find), TRUE);
        return Names;
    }

    std::string Root;
};

TEST_F(Win32FilesTest, NamesMissingInTheirExactCaseAreFoundIgnoringCase) {
    MakeFolder("Content");
    MakeFolder("Content/Maps");
    MakeFile("Content/Maps/House.umap", "house");
    // The file is made through POSIX under its exact UTF-8 spelling.
    MakeFile("Content/\xC3\x89t\xC3\xA9.txt", "summer"); // "Été.txt": folded beyond ASCII too

    const std::u16string Spellings[] = {Name("content/maps/house.UMAP"), Name("CONTENT\\MAPS\\HOUSE.UMAP"),
                                        Name("Content/Maps/House.umap")};
    for (const std::u16string& Spelling : Spellings) {
        HANDLE File = CreateFileW(Spelling.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(File, INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadAll(File), "house");
        CloseHandle(File);
    }
    // "éTÉ" finds "Été": case folding goes both ways on letters outside ASCII.
    EXPECT_EQ(GetFileAttributesW(Name("CONTENT/\xC3\xA9T\xC3\x89.TXT").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(Name("content").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));

    // A missing file in a folder found ignoring case: not found, but the folder exists.
    EXPECT_EQ(GetFileAttributesW(Name("content/maps/garden.umap").c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder resolved ignoring case but the file did not, which gives FILE_NOT_FOUND. A
    // missing folder instead gives PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(Name("nowhere/garden.umap").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32FilesTest, CreatingKeepsTheGivenSpellingAndReusesAnEntryOfAnotherCase) {
    MakeFolder("Saved");
    // The folder is found ignoring case; the new file keeps its own spelling.
    HANDLE File = CreateFileW(Name("SAVED/NewGame.sav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    // A CREATE_ALWAYS that makes a new file leaves ERROR_SUCCESS; replacing an existing file
    // leaves ERROR_ALREADY_EXISTS, as below.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    DWORD Written = 0;
    EXPECT_EQ(WriteFile(File, "first", 5, &Written, nullptr), TRUE);
    EXPECT_EQ(Written, 5u);
    CloseHandle(File);
    EXPECT_TRUE(NativeExists("Saved/NewGame.sav"));

    // Opening it again in another case replaces the same file rather than making a second one.
    File = CreateFileW(Name("saved/newgame.SAV").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WriteFile(File, "2nd", 3, &Written, nullptr), TRUE);
    CloseHandle(File);
    // The replaced file keeps its first spelling, and "2nd" now replaces "first" entirely. The
    // listing starts with "." and "..".
    EXPECT_EQ(Search(Name("Saved/*")), (std::vector<std::u16string>{u".", u"..", u"NewGame.sav"}));

    // Append-style open keeps the content.
    File = CreateFileW(Name("saved/NEWGAME.sav").c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(File), "2nd");
    CloseHandle(File);

    // An existing folder in another case counts as existing.
    EXPECT_EQ(CreateDirectoryW(Name("saved").c_str(), nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(CreateDirectoryW(Name("saved/Logs").c_str(), nullptr), TRUE);
    // The new folder goes inside the parent found ignoring case, under that parent's spelling on
    // disk.
    EXPECT_TRUE(NativeExists("Saved/Logs"));
    EXPECT_EQ(CreateDirectoryW(Name("missing/Logs").c_str(), nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32FilesTest, OpeningRefusesDirectoriesMissingFilesAndWritesToReadOnlyFiles) {
    MakeFolder("Folder");
    MakeFile("Locked.ini", "x");
    ASSERT_EQ(SetFileAttributesW(Name("locked.ini").c_str(), FILE_ATTRIBUTE_READONLY), TRUE);
    // Read back, the attribute is READONLY alone, without FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(GetFileAttributesW(Name("Locked.ini").c_str()), DWORD(FILE_ATTRIBUTE_READONLY));

    struct FCase {
        const char* Name;
        DWORD Access;
        DWORD Disposition;
        DWORD Error;
    };
    const FCase Cases[] = {
        {"Folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"Missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"NoFolder/Missing.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        // Windows keeps read-only files from being written, whoever asks; so does the stand-in.
        {"Locked.ini", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        {"Locked.ini", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
    };
    for (const FCase& Case : Cases) {
        // Reset before each case, so the error checked is the one this call set.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(Name(Case.Name).c_str(), Case.Access, 0, nullptr, Case.Disposition, FILE_ATTRIBUTE_NORMAL,
                              nullptr),
                  INVALID_HANDLE_VALUE)
            << Case.Name;
        EXPECT_EQ(GetLastError(), Case.Error) << Case.Name;
    }
    // Reading a read-only file is fine, and so is deleting it once it is writable again.
    HANDLE File = CreateFileW(Name("Locked.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    CloseHandle(File);
    // A read-only file refuses deletion until its attribute is cleared.
    EXPECT_EQ(DeleteFileW(Name("Locked.ini").c_str()), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetFileAttributesW(Name("Locked.ini").c_str(), FILE_ATTRIBUTE_NORMAL), TRUE);
    EXPECT_EQ(GetFileAttributesW(Name("Locked.ini").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(DeleteFileW(Name("LOCKED.INI").c_str()), TRUE);
    EXPECT_FALSE(NativeExists("Locked.ini"));

    // DeleteFileW refuses a folder with ERROR_ACCESS_DENIED.
    EXPECT_EQ(DeleteFileW(Name("Folder").c_str()), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), FALSE);
}

TEST_F(Win32FilesTest, AttributeDataGivesSizesAndTimes) {
    MakeFolder("Dir");
    MakeFile("Data.bin", std::string(5000, 'd'));
    // The fields are the access time, then the modification time, in seconds since 1970.
    _utimbuf Times{1000000000, 1400000000};
    ASSERT_EQ(_wutime(Name("DATA.bin").c_str(), &Times), 0);

    WIN32_FILE_ATTRIBUTE_DATA Data;
    ASSERT_EQ(GetFileAttributesExW(Name("data.BIN").c_str(), GetFileExInfoStandard, &Data), TRUE);
    EXPECT_EQ(Data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Data.nFileSizeHigh, 0u);
    EXPECT_EQ(Data.nFileSizeLow, 5000u);
    // 100-nanosecond ticks since 1601: 11644473600 seconds lie before 1970.
    const auto Ticks = [](const FILETIME& Time) { return (std::uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime; };
    // (1400000000 + 11644473600) × 10000000 = 130444736000000000 ticks.
    EXPECT_EQ(Ticks(Data.ftLastWriteTime), (1400000000ull + 11644473600ull) * 10000000ull);
    EXPECT_EQ(Ticks(Data.ftLastAccessTime), (1000000000ull + 11644473600ull) * 10000000ull);

    ASSERT_EQ(GetFileAttributesExW(Name("dir").c_str(), GetFileExInfoStandard, &Data), TRUE);
    EXPECT_EQ(Data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // A folder reports size 0.
    EXPECT_EQ(Data.nFileSizeLow, 0u);
    EXPECT_EQ(GetFileAttributesExW(Name("none").c_str(), GetFileExInfoStandard, &Data), FALSE);
    EXPECT_EQ(_wutime(Name("none").c_str(), &Times), -1);
}

TEST_F(Win32FilesTest, FilePointerErrorsAreToldFromPositionsEndingInAllOnes) {
    MakeFile("Ten.bin", "0123456789");
    HANDLE File = CreateFileW(Name("Ten.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);

    // 4 GiB - 1 lies past the end (allowed) and its low word is INVALID_SET_FILE_POINTER.
    LONG High = 0;
    // Seeded with an unrelated error, so the check shows the call really wrote ERROR_SUCCESS
    // rather than leaving the old value.
    SetLastError(ERROR_ACCESS_DENIED);
    // LONG(0xFFFFFFFFu) is -1, but with a high word of 0 the pair reads as 0x00000000FFFFFFFF =
    // 4294967295.
    EXPECT_EQ(SetFilePointer(File, LONG(0xFFFFFFFFu), &High, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(High, 0);
    High = 1;
    // The high word joins the distance, so this moves to 4 GiB + 5, past the end, and returns the
    // low word 5 with High still 1.
    EXPECT_EQ(SetFilePointer(File, 5, &High, FILE_BEGIN), 5u);
    EXPECT_EQ(High, 1);

    // Before the start: refused, and the pointer stays.
    High = -1;
    // 10 - 20 = -10 lies before the start.
    EXPECT_EQ(SetFilePointer(File, -20, &High, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // With a high word the distance is the 64-bit pair: -4 is (-1, -4).
    High = -1;
    // End 10 minus 4 gives position 6, so the next read returns the last four bytes.
    EXPECT_EQ(SetFilePointer(File, -4, &High, FILE_END), 6u);
    EXPECT_EQ(High, 0);
    char Buffer[10];
    DWORD Read = 0;
    EXPECT_EQ(ReadFile(File, Buffer, 10, &Read, nullptr), TRUE);
    EXPECT_EQ(Read, 4u);
    EXPECT_EQ(std::string(Buffer, 4), "6789");
    // Writing through a handle opened for reading is a refused access.
    DWORD Written = 0;
    EXPECT_EQ(WriteFile(File, "x", 1, &Written, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(File);
    EXPECT_EQ(ReadFile(INVALID_HANDLE_VALUE, Buffer, 1, &Read, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(Win32FilesTest, SearchesMatchPatternsIgnoringCaseInNameOrder) {
    MakeFolder("Dir");
    MakeFolder("Dir/sub");
    MakeFile("Dir/b.TXT", "bb");
    MakeFile("Dir/a.txt", "a");
    MakeFile("Dir/C.ini", "");
    MakeFile("Dir/noext", "");

    // Order ignores case, so "C.ini" sorts after "b.TXT", and "." and ".." come first. "*.*" also
    // matches "noext" and the folder "sub", which have no dot.
    const std::vector<std::u16string> All{u".", u"..", u"a.txt", u"b.TXT", u"C.ini", u"noext", u"sub"};
    EXPECT_EQ(Search(Name("Dir/*.*")), All);
    EXPECT_EQ(Search(Name("dir\\*")), All);
    EXPECT_EQ(Search(Name("DIR/*.txt")), (std::vector<std::u16string>{u"a.txt", u"b.TXT"}));
    // "?.?n*" needs one character, a dot, any character and then 'n', which only "C.ini" has.
    EXPECT_EQ(Search(Name("Dir/?.?n*")), (std::vector<std::u16string>{u"C.ini"}));
    // Without wildcards: the one entry, spelled as on disk.
    EXPECT_EQ(Search(Name("dir/SUB")), (std::vector<std::u16string>{u"sub"}));

    WIN32_FIND_DATAW Data;
    HANDLE Find = FindFirstFileW(Name("Dir/b.txt").c_str(), &Data);
    ASSERT_NE(Find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Data.nFileSizeLow, 2u);
    // A name without wildcards yields one entry, so the next call reports no more files.
    EXPECT_EQ(FindNextFileW(Find, &Data), FALSE);
    FindClose(Find);
    Find = FindFirstFileW(Name("Dir/sub").c_str(), &Data);
    ASSERT_NE(Find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(Find);

    EXPECT_EQ(FindFirstFileW(Name("Dir/*.bmp").c_str(), &Data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(Name("Nowhere/*.*").c_str(), &Data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // A file used as a folder counts as a missing path.
    EXPECT_EQ(FindFirstFileW(Name("Dir/a.txt/*.*").c_str(), &Data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32FilesTest, UnreadableDirectoriesAreReportedNotListed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeFolder("Closed");
    MakeFile("Closed/a.txt", "a");
    // The root is opened up so the unprivileged user can reach "Closed", whose mode 0 then refuses
    // the listing itself.
    ASSERT_EQ(::chmod(Root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Native("Closed").c_str(), 0), 0);
    // A privileged user reads every directory, so the search runs as an unprivileged one.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(2);
            WIN32_FIND_DATAW Data;
            const bool bRefused = FindFirstFileW(Name("Closed/*.*").c_str(), &Data) == INVALID_HANDLE_VALUE &&
                                  GetLastError() == ERROR_PATH_NOT_FOUND;
            std::exit(bRefused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Win32FilesTest, MovesRefuseExistingTargetsButRenameTheCaseOfAnEntry) {
    MakeFile("From.txt", "from");
    MakeFile("To.txt", "to");
    // A target that exists in another case still counts as existing.
    EXPECT_EQ(MoveFileW(Name("from.txt").c_str(), Name("TO.TXT").c_str()), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(MoveFileW(Name("none.txt").c_str(), Name("Other.txt").c_str()), FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // Renaming an entry to another case of its own name is allowed, and the listing shows the new
    // spelling.
    EXPECT_EQ(MoveFileW(Name("from.txt").c_str(), Name("FROM.txt").c_str()), TRUE);
    EXPECT_EQ(Search(Name("*.txt")), (std::vector<std::u16string>{u"FROM.txt", u"To.txt"}));

    MakeFolder("Sub");
    // The destination folder "sub" resolves to "Sub".
    EXPECT_EQ(MoveFileW(Name("FROM.TXT").c_str(), Name("sub/Moved.txt").c_str()), TRUE);
    EXPECT_TRUE(NativeExists("Sub/Moved.txt"));
    EXPECT_FALSE(NativeExists("FROM.txt"));

    EXPECT_EQ(RemoveDirectoryW(Name("SUB").c_str()), FALSE);
    // A folder with entries refuses removal with ERROR_DIR_NOT_EMPTY.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(DeleteFileW(Name("sub/moved.TXT").c_str()), TRUE);
    EXPECT_EQ(RemoveDirectoryW(Name("SUB").c_str()), TRUE);
    EXPECT_FALSE(NativeExists("Sub"));
}

TEST_F(Win32FilesTest, ReplacingMovesTakeOnlyWhatWindowsWouldReplace) {
    struct FCase {
        const char* Target; // made before the move: "file", "readonly", "folder" or "" (none)
        DWORD Flags;
        DWORD Error; // ERROR_SUCCESS: the move happens
    };
    const FCase Cases[] = {
        {"file", MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS},
        {"file", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED, ERROR_SUCCESS},
        {"file", 0, ERROR_ALREADY_EXISTS},
        {"readonly", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"", MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS},
        {"file", 0x8u, ERROR_INVALID_PARAMETER},
    };
    for (const FCase& Case : Cases) {
        const std::string Label = std::string(Case.Target) + " flags " + std::to_string(Case.Flags);
        MakeFile("Source.txt", "new");
        const std::string Target = Case.Target;
        if (Target == "file" || Target == "readonly") MakeFile("Target.txt", "old");
        if (Target == "readonly") chmod(Native("Target.txt").c_str(), 0444);
        if (Target == "folder") MakeFolder("Target.txt");
        // The target name differs in case from any target made above, so the lookup ignoring case
        // decides what gets replaced.
        const BOOL bMoved = MoveFileExW(Name("source.txt").c_str(), Name("TARGET.txt").c_str(), Case.Flags);
        EXPECT_EQ(bMoved, Case.Error == ERROR_SUCCESS ? TRUE : FALSE) << Label;
        if (!bMoved) {
            EXPECT_EQ(GetLastError(), Case.Error) << Label;
        }
        EXPECT_EQ(NativeExists("Source.txt"), !bMoved) << Label;
        if (bMoved) {
            // An existing target keeps its spelling on disk. With no target, the new entry takes
            // the given "TARGET.txt".
            EXPECT_EQ(ReadNative(Case.Target[0] ? "Target.txt" : "TARGET.txt"), "new") << Label;
        }
        // Every spelling is removed, so each case starts with neither file present.
        std::system(("rm -rf '" + Native("Source.txt") + "' '" + Native("Target.txt") + "' '" + Native("TARGET.txt") + "'").c_str());
    }
}

TEST(FullPathNameTest, RelativeNamesAreTakenFromTheCurrentFolderAndDotsResolvedAsText) {
    char Current[4096] = {};
    ASSERT_NE(getcwd(Current, sizeof(Current)), nullptr);
    char Buffer[4096] = {};
    char* FilePart = nullptr;
    const DWORD Length = GetFullPathNameA("a\\b\\..\\c.txt", sizeof(Buffer), Buffer, &FilePart);
    // Backslashes become slashes and ".." drops "b" as plain text, without consulting the disk.
    const std::string Expected = std::string(Current) + "/a/c.txt";
    EXPECT_EQ(std::string(Buffer), Expected);
    // The length returned excludes the terminator.
    EXPECT_EQ(Length, Expected.size());
    ASSERT_NE(FilePart, nullptr);
    EXPECT_STREQ(FilePart, "c.txt");
    // "." and ".." are resolved left to right, giving "/z/", which is 3 characters. The trailing
    // slash keeps FilePart null.
    EXPECT_EQ(GetFullPathNameA("/x/./y/../../z/", sizeof(Buffer), Buffer, &FilePart), 3u);
    EXPECT_STREQ(Buffer, "/z/");
    EXPECT_EQ(FilePart, nullptr); // a folder has no file part
    // Too small: the room needed, terminator included, and the buffer untouched.
    char Small[4] = "old";
    // "/abcdef" is 7 characters, so 8 are needed with the terminator. The 4-byte buffer is left as
    // it was.
    EXPECT_EQ(GetFullPathNameA("/abcdef", sizeof(Small), Small, nullptr), 8u);
    EXPECT_STREQ(Small, "old");
}

TEST_F(Win32FilesTest, LookupsIgnoringCaseSeeEveryChangeAfterAMiss) {
    MakeFolder("Dir");
    MakeFile("Dir/Old.txt", "old");
    // Dated back, as a folder at rest is: its listing is then kept between lookups.
    const timespec Past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    // Both access and modification times are set 60 seconds back.
    ASSERT_EQ(::utimensat(AT_FDCWD, Native("Dir").c_str(), Past, 0), 0);
    const auto Found = [&](const char* Relative) { return GetFileAttributesW(Name(Relative).c_str()) != INVALID_FILE_ATTRIBUTES; };
    EXPECT_TRUE(Found("dir/OLD.TXT"));
    EXPECT_FALSE(Found("dir/NEW.TXT"));

    // Made through the stand-in, then by another program.
    HANDLE Made = CreateFileW(Name("Dir/new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(Made, INVALID_HANDLE_VALUE);
    CloseHandle(Made);
    EXPECT_TRUE(Found("dir/NEW.TXT"));
    // This miss comes before the file exists; once the file is made by POSIX, the next lookup has
    // to find it rather than reuse the miss.
    EXPECT_FALSE(Found("DIR/other.TXT"));
    MakeFile("Dir/Other.txt", "other");
    EXPECT_TRUE(Found("DIR/other.TXT"));

    // Renamed and removed, through the stand-in and by another program.
    EXPECT_EQ(MoveFileW(Name("DIR/NEW.txt").c_str(), Name("Dir/Renamed.txt").c_str()), TRUE);
    // After the rename, the old name must no longer resolve, and the new one must.
    EXPECT_FALSE(Found("dir/NEW.TXT"));
    EXPECT_TRUE(Found("dir/RENAMED.TXT"));
    ASSERT_EQ(::unlink(Native("Dir/Old.txt").c_str()), 0);
    EXPECT_FALSE(Found("dir/OLD.TXT"));
    EXPECT_EQ(CreateDirectoryW(Name("dir/Sub").c_str(), nullptr), TRUE);
    EXPECT_TRUE(Found("DIR/SUB"));
    EXPECT_EQ(RemoveDirectoryW(Name("dir/SUB").c_str()), TRUE);
    EXPECT_FALSE(Found("DIR/SUB"));
}
