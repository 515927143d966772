/*
 * Checks named mutexes across handles in one process and across forked processes. Each test runs
 * with XDG_RUNTIME_DIR pointing at its own temporary folder. ChildCreateError forks a child that
 * creates the named mutex with initial ownership and reports through its exit status whether it
 * saw ERROR_ALREADY_EXISTS. In these tests a child sees that error while the first handle owns the
 * mutex, and not after it is released, closed, or its owning process ends.
 */
#include "Win32Error.h"
#include "Win32Threads.h"
#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace MutexTests {

using namespace FwTestPrograms;

// Each test gets its own runtime folder so that parallel runs never share a lock file.
class NamedMutexTest : public ::testing::Test {
protected:
    FScopedTempFolder Runtime;
    FScopedEnvironment RuntimeDir{"XDG_RUNTIME_DIR", Runtime.Path.c_str()};

    // The last error a forked child sees when it creates the mutex.
    static DWORD ChildCreateError(const char16_t* Name) {
        const pid_t Child = fork();
        if (Child == 0) {
            HANDLE Mutex = CreateMutexW(nullptr, TRUE, Name);
            // Exit 2 means no handle, 1 means ALREADY_EXISTS, 0 means success; _exit skips the
            // atexit handlers and stdio flushing the child inherited.
            _exit(Mutex == nullptr ? 2 : GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        // Any other ending, such as exit 2 or a signal, maps to 0xFFFFFFFF, which matches neither
        // expected result.
        return WIFEXITED(Status) && WEXITSTATUS(Status) == 1 ? DWORD(ERROR_ALREADY_EXISTS)
               : WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? DWORD(ERROR_SUCCESS)
                                                                : DWORD(0xFFFFFFFFu);
    }
};

TEST_F(NamedMutexTest, SecondHolderSeesAlreadyExistsUntilTheFirstLetsGo) {
    HANDLE First = CreateMutexW(nullptr, TRUE, u"Fw Test/Mutex");
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));

    HANDLE Second = CreateMutexW(nullptr, TRUE, u"Fw Test/Mutex");
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Second is not the owner even in the owning process, so ReleaseMutex fails with NOT_OWNER.
    EXPECT_FALSE(ReleaseMutex(Second));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    EXPECT_TRUE(CloseHandle(Second));

    EXPECT_EQ(ChildCreateError(u"Fw Test/Mutex"), DWORD(ERROR_ALREADY_EXISTS));
    // Another name is another mutex.
    EXPECT_EQ(ChildCreateError(u"Fw Test/Other"), DWORD(ERROR_SUCCESS));

    EXPECT_TRUE(ReleaseMutex(First));
    // Once First has released, a child creating the same name no longer sees ALREADY_EXISTS.
    EXPECT_EQ(ChildCreateError(u"Fw Test/Mutex"), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(CloseHandle(First));
}

TEST_F(NamedMutexTest, ClosingOrEndingTheHolderFreesTheName) {
    HANDLE First = CreateMutexW(nullptr, TRUE, u"FwClose");
    ASSERT_NE(First, nullptr);
    EXPECT_TRUE(CloseHandle(First));
    HANDLE Again = CreateMutexW(nullptr, TRUE, u"FwClose");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(CloseHandle(Again));

    // A child that dies holding the mutex leaves no owner behind.
    EXPECT_EQ(ChildCreateError(u"FwClose"), DWORD(ERROR_SUCCESS));
    HANDLE After = CreateMutexW(nullptr, TRUE, u"FwClose");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(CloseHandle(After));
}

TEST_F(NamedMutexTest, RejectsEmptyNamesAndForeignHandles) {
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, nullptr), nullptr);
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, u""), nullptr);
    HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // An event handle is not a mutex, so ReleaseMutex reports INVALID_HANDLE.
    EXPECT_FALSE(ReleaseMutex(Event));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(Event);
}

} // namespace MutexTests
