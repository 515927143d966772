#include "Win32Interlocked.h"
#include "Win32Threads.h"
#include "Win32Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <thread>

namespace {
// Release is a manual-reset event that starts unset, so once set it frees every waiter and stays
// set.
struct FThreadProbe {
    std::atomic<DWORD> SeenId{0};
    std::atomic<long> Spins{0};
    std::atomic<bool> bStop{false};
    HANDLE Release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~FThreadProbe() { CloseHandle(Release); }
};

// Publishes the thread's own id, then blocks until the test sets Release, so the thread is still
// alive while the test waits on its handle.
DWORD RecordIdAndWait(LPVOID Arg) {
    FThreadProbe* Probe = static_cast<FThreadProbe*>(Arg);
    Probe->SeenId = GetCurrentThreadId();
    WaitForSingleObject(Probe->Release, INFINITE);
    return 7;
}

DWORD SpinUntilStopped(LPVOID Arg) {
    FThreadProbe* Probe = static_cast<FThreadProbe*>(Arg);
    while (!Probe->bStop.load()) ++Probe->Spins;
    return 0;
}

// Only waits; its name is given from outside by RaiseNamingException.
DWORD NameItself(LPVOID Arg) {
    FThreadProbe* Probe = static_cast<FThreadProbe*>(Arg);
    WaitForSingleObject(Probe->Release, INFINITE);
    return 0;
}

// Treats the thread id as a task id of this process when reading the kernel's name; an id with no
// such task gives an empty string.
std::string SystemThreadName(DWORD ThreadId) {
    std::ifstream Comm("/proc/self/task/" + std::to_string(ThreadId) + "/comm");
    std::string Name;
    std::getline(Comm, Name);
    return Name;
}

void RaiseNamingException(DWORD ThreadId, const char* Name) {
    struct {
        DWORD Type;
        const char* Name;
        DWORD ThreadId;
        DWORD Flags;
    } Record{0x1000, Name, ThreadId, 0};
    // The record is passed as its size in ULONG_PTR words.
    RaiseException(0x406D1388, 0, sizeof(Record) / sizeof(ULONG_PTR), reinterpret_cast<const ULONG_PTR*>(&Record));
}
} // namespace

TEST(Win32Threads, CreateReturnsTheIdTheThreadSeesAndHandleSignalsAtTheEnd) {
    FThreadProbe Probe;
    DWORD ThreadId = 0;
    HANDLE Thread = CreateThread(nullptr, 32 * 1024, RecordIdAndWait, &Probe, STACK_SIZE_PARAM_IS_A_RESERVATION, &ThreadId);
    ASSERT_NE(Thread, nullptr);
    EXPECT_NE(ThreadId, 0u);
    EXPECT_NE(ThreadId, GetCurrentThreadId());
    // The thread is held on Release, so a 20 ms wait must time out.
    EXPECT_EQ(WaitForSingleObject(Thread, 20), WAIT_TIMEOUT);
    SetEvent(Probe.Release);
    EXPECT_EQ(WaitForSingleObject(Thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Probe.SeenId.load(), ThreadId);
    EXPECT_EQ(WaitForSingleObject(Thread, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_EQ(CloseHandle(Thread), TRUE);
}

TEST(Win32Threads, SmallStacksAreRaisedToTheFloorAndLargeOnesKept) {
    const long SystemMin = sysconf(_SC_THREAD_STACK_MIN);
    for (SIZE_T Asked : {SIZE_T(16 * 1024), SIZE_T(32 * 1024)}) {
        const SIZE_T Given = StandInEffectiveStackSize(Asked);
        // Requests of 16 KB and 32 KB are both raised to at least 64 KB and to the system minimum.
        EXPECT_GE(Given, SIZE_T(64 * 1024)) << Asked;
        EXPECT_GE(Given, SIZE_T(SystemMin)) << Asked;
    }
    EXPECT_GE(StandInEffectiveStackSize(256 * 1024), SIZE_T(256 * 1024));
    // Zero asks for the default, which is at least 1 MB.
    EXPECT_GE(StandInEffectiveStackSize(0), SIZE_T(1024 * 1024));
}

TEST(Win32Threads, SuspendStopsTheThreadUntilResumedAndCountsNest) {
    FThreadProbe Probe;
    HANDLE Thread = CreateThread(nullptr, 0, SpinUntilStopped, &Probe, 0, nullptr);
    while (Probe.Spins.load() == 0) std::this_thread::yield();

    // Suspend and resume return the count before the call, so two suspends give 0 then 1, and the
    // resumes give 2, 1 and finally 0 on a running thread.
    EXPECT_EQ(SuspendThread(Thread), 0u);
    EXPECT_EQ(SuspendThread(Thread), 1u);
    const long Frozen = Probe.Spins.load();
    Sleep(30);
    EXPECT_EQ(Probe.Spins.load(), Frozen);
    EXPECT_EQ(ResumeThread(Thread), 2u);
    Sleep(30);
    EXPECT_EQ(Probe.Spins.load(), Frozen); // still suspended once
    EXPECT_EQ(ResumeThread(Thread), 1u);
    while (Probe.Spins.load() == Frozen) std::this_thread::yield();
    EXPECT_EQ(ResumeThread(Thread), 0u);

    Probe.bStop = true;
    EXPECT_EQ(WaitForSingleObject(Thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(Thread);
}

TEST(Win32Threads, ASuspendRightAfterAResumeIsAcknowledged) {
    FThreadProbe Probe;
    HANDLE Thread = CreateThread(nullptr, 0, SpinUntilStopped, &Probe, 0, nullptr);
    while (Probe.Spins.load() == 0) std::this_thread::yield();
    // Two hundred quick rounds check that each resume is fully applied before the next suspend,
    // since a late one would show a count other than 0 or 1.
    for (int Round = 0; Round < 200; ++Round) {
        EXPECT_EQ(SuspendThread(Thread), 0u);
        EXPECT_EQ(ResumeThread(Thread), 1u);
    }
    Probe.bStop = true;
    EXPECT_EQ(WaitForSingleObject(Thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(Thread);
}

TEST(Win32Threads, NamingExceptionKeepsTheFullNameAndCutsTheSystemName) {
    FThreadProbe Probe;
    DWORD ThreadId = 0;
    HANDLE Thread = CreateThread(nullptr, 0, NameItself, &Probe, 0, &ThreadId);
    // The name is given while NameItself is still waiting, so its thread is alive.
    RaiseNamingException(ThreadId, "TaskGraphThread 12");

    char Name[64] = {};
    ASSERT_TRUE(StandInGetThreadName(ThreadId, Name, sizeof(Name)));
    EXPECT_STREQ(Name, "TaskGraphThread 12");
    // The kernel keeps at most 15 characters, so the 18-character name comes back as its first 15.
    EXPECT_EQ(SystemThreadName(ThreadId), "TaskGraphThread");

    SetEvent(Probe.Release);
    WaitForSingleObject(Thread, INFINITE);
    CloseHandle(Thread);
    EXPECT_FALSE(StandInGetThreadName(ThreadId, Name, sizeof(Name))); // forgotten at the end
}

TEST(Win32Threads, PriorityAndAffinityOfTheCallingThread) {
    // A plain std::thread, not one from CreateThread, is enough for these calls.
    std::thread Worker([] {
        const int ProcessNice = getpriority(PRIO_PROCESS, 0);
        EXPECT_EQ(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL), TRUE);
        // Below normal lowers this thread alone by one nice step, read through its kernel thread
        // id.
        EXPECT_EQ(getpriority(PRIO_PROCESS, GetCurrentThreadId()), ProcessNice + 1);
        // Going back up needs the privilege to raise priorities.
        if (geteuid() == 0) {
            EXPECT_EQ(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL), TRUE);
            EXPECT_EQ(getpriority(PRIO_PROCESS, GetCurrentThreadId()), ProcessNice);
        }

        // Mask 1 pins the thread to processor 0 and returns the earlier mask, which is then
        // restored; a zero mask is refused with 0.
        const DWORD_PTR Previous = SetThreadAffinityMask(GetCurrentThread(), 1);
        EXPECT_NE(Previous, 0u);
        cpu_set_t Now;
        sched_getaffinity(0, sizeof(Now), &Now);
        EXPECT_EQ(CPU_COUNT(&Now), 1);
        EXPECT_TRUE(CPU_ISSET(0, &Now));
        EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), Previous), DWORD_PTR(1));
        EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0), 0u);
    });
    Worker.join();
}

TEST(Win32Tls, SlotsArePerThreadAndStartNull) {
    const DWORD Slot = TlsAlloc();
    ASSERT_NE(Slot, TLS_OUT_OF_INDEXES);
    int Mine = 1;
    EXPECT_EQ(TlsGetValue(Slot), nullptr);
    TlsSetValue(Slot, &Mine);
    // Starting from &Mine, the value proves the other thread wrote null rather than leaving it
    // unchanged.
    void* SeenElsewhere = &Mine;
    std::thread Other([&] { SeenElsewhere = TlsGetValue(Slot); });
    Other.join();
    EXPECT_EQ(SeenElsewhere, nullptr);
    EXPECT_EQ(TlsGetValue(Slot), &Mine);
    EXPECT_EQ(TlsFree(Slot), TRUE);
}

TEST(Win32Time, CounterRunsAtTenMegahertzAndSleepWaitsAtLeastTheTimeGiven) {
    LARGE_INTEGER Frequency, Before, After;
    QueryPerformanceFrequency(&Frequency);
    EXPECT_EQ(Frequency.QuadPart, 10000000);
    QueryPerformanceCounter(&Before);
    Sleep(25);
    QueryPerformanceCounter(&After);
    // At 10,000,000 ticks a second, 25 ms is at least 250,000 ticks; the upper bound allows up to
    // 2 seconds.
    EXPECT_GE(After.QuadPart - Before.QuadPart, 250000);
    EXPECT_LT(After.QuadPart - Before.QuadPart, 20000000);
}

TEST(Win32Interlocked, ReturnValuesFollowWindows) {
    LONG Value = 5;
    // Increment and decrement return the new value, while exchange-add, exchange and
    // compare-exchange return the old one, so 5 + 3 leaves 8 for the exchange to report.
    EXPECT_EQ(InterlockedIncrement(&Value), 6);
    EXPECT_EQ(InterlockedDecrement(&Value), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&Value, 3), 5);
    EXPECT_EQ(InterlockedExchange(&Value, 1), 8);
    EXPECT_EQ(InterlockedCompareExchange(&Value, 9, 2), 1); // no match: unchanged
    EXPECT_EQ(Value, 1);
    EXPECT_EQ(InterlockedCompareExchange(&Value, 9, 1), 1);
    EXPECT_EQ(Value, 9);
    int A = 0, B = 0;
    PVOID Ptr = &A;
    EXPECT_EQ(InterlockedCompareExchangePointer(&Ptr, &B, &A), &A);
    EXPECT_EQ(Ptr, &B);
}
