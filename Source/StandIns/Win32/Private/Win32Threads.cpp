// Threads over pthreads: creation with the id known on return, waiting for the end, priorities
// as nice values, affinity, suspension by signals, and the debugger's thread-name registry.
#include "Win32ExceptionDispatch.h"
#include "Win32Objects.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define FW_STANDIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_STANDIN_ASAN 1
#endif
#endif

namespace Win32StandIn {
namespace {

// Windows threads may run on 16 KB and 32 KB stacks; here glibc carves the thread descriptor and
// the static TLS blocks of every loaded library out of the same allocation (PTHREAD_STACK_MIN
// is 16 KB, and more on machines with large signal frames), which would leave such a thread
// almost nothing. Stacks are reserved, not committed, so a higher floor costs address space only.
// AddressSanitizer's red zones make every frame several times larger.
#if defined(FW_STANDIN_ASAN)
constexpr SIZE_T GStackScale = 4;
constexpr SIZE_T GStackFloor = 256 * 1024;
#else
constexpr SIZE_T GStackScale = 1;
constexpr SIZE_T GStackFloor = 64 * 1024;
#endif
constexpr SIZE_T GDefaultStackSize = 1024 * 1024;

// The kernel id, asked of the kernel once per thread: the engine asks "which thread is this?"
// on hot paths (game-thread checks), and a system call each time costs about a microsecond.
// 0 means not asked yet; a child made by fork starts its only thread afresh.
thread_local DWORD GCachedKernelThreadId = 0;
const int GForgetThreadIdInChild = pthread_atfork(nullptr, nullptr, [] { GCachedKernelThreadId = 0; });

DWORD CurrentKernelThreadId() {
    if (GCachedKernelThreadId == 0) GCachedKernelThreadId = DWORD(syscall(SYS_gettid));
    return GCachedKernelThreadId;
}

struct FStandInThread final : FStandInObject {
    FStandInThread() : FStandInObject(EObjectKind::Thread), Finished(true, false) { sem_init(&Started, 0, 0); sem_init(&SuspendAck, 0, 0); }
    ~FStandInThread() override {
        sem_destroy(&Started);
        sem_destroy(&SuspendAck);
    }
    DWORD Wait(DWORD Milliseconds) override { return Finished.Wait(Milliseconds); }
    void Close() override { Release(); }
    void Release() {
        if (References.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // One for the handle, one for the running thread.
    std::atomic<int> References{2};
    pthread_t Pthread{};
    DWORD ThreadId = 0;
    LPTHREAD_START_ROUTINE StartAddress = nullptr;
    LPVOID Parameter = nullptr;
    sem_t Started;
    FSignal Finished; // manual reset: every waiter sees the end
    std::atomic<int> SuspendCount{0};
    sem_t SuspendAck;
};

// Threads made here that are still running, by id: suspension, naming and priorities find the
// pthread behind an id through it.
std::mutex GLiveThreadsMutex;
std::unordered_map<DWORD, FStandInThread*>& LiveThreads() {
    static auto* Map = new std::unordered_map<DWORD, FStandInThread*>();
    return *Map;
}

// What a debugger would keep: the full name of every named thread. Kept apart from the system's
// thread names, which are cut to 15 characters.
std::mutex GThreadNamesMutex;
std::unordered_map<DWORD, std::string>& ThreadNames() {
    static auto* Map = new std::unordered_map<DWORD, std::string>();
    return *Map;
}

thread_local FStandInThread* GCurrentStandInThread = nullptr;

int SuspendSignal() { return SIGRTMIN + 6; }
int ResumeSignal() { return SIGRTMIN + 7; }

void OnResumeSignal(int) {}

void OnSuspendSignal(int) {
    const int SavedErrno = errno;
    FStandInThread* Self = GCurrentStandInThread;
    if (Self) {
        sem_post(&Self->SuspendAck);
        // The resume signal is blocked while this handler runs (see sa_mask) and only let
        // through inside sigsuspend, so a resume sent before we got here is not lost.
        sigset_t WaitMask;
        pthread_sigmask(SIG_SETMASK, nullptr, &WaitMask);
        sigdelset(&WaitMask, ResumeSignal());
        while (Self->SuspendCount.load(std::memory_order_acquire) > 0) sigsuspend(&WaitMask);
    }
    errno = SavedErrno;
}

void InstallSuspendHandlers() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        struct sigaction Action;
        std::memset(&Action, 0, sizeof(Action));
        Action.sa_handler = OnSuspendSignal;
        sigemptyset(&Action.sa_mask);
        sigaddset(&Action.sa_mask, ResumeSignal());
        // A suspend that follows a resume at once may arrive while the thread is still inside the
        // earlier handler, before it saw the count drop; without SA_NODEFER that signal would
        // wait behind the handler and its caller would wait forever for the acknowledgement.
        Action.sa_flags = SA_RESTART | SA_NODEFER;
        sigaction(SuspendSignal(), &Action, nullptr);
        Action.sa_handler = OnResumeSignal;
        sigemptyset(&Action.sa_mask);
        sigaction(ResumeSignal(), &Action, nullptr);
    });
}

void* ThreadTrampoline(void* Arg) {
    FStandInThread* Self = static_cast<FStandInThread*>(Arg);
    GCurrentStandInThread = Self;
    Self->ThreadId = CurrentKernelThreadId();
    {
        std::lock_guard<std::mutex> Lock(GLiveThreadsMutex);
        LiveThreads()[Self->ThreadId] = Self;
    }
    sem_post(&Self->Started);

    const DWORD ExitCode = Self->StartAddress(Self->Parameter);
    (void)ExitCode;

    {
        std::lock_guard<std::mutex> Lock(GLiveThreadsMutex);
        LiveThreads().erase(Self->ThreadId);
    }
    {
        // Kernel ids are reused; a later thread must not inherit this one's name.
        std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
        ThreadNames().erase(Self->ThreadId);
    }
    GCurrentStandInThread = nullptr;
    Self->Finished.Set();
    Self->Release();
    return nullptr;
}

FStandInThread* ToThread(HANDLE Handle) {
    FStandInObject* Object = ToObject(Handle);
    return Object && Object->Magic == EObjectKind::Thread ? static_cast<FStandInThread*>(Object) : nullptr;
}

// The kernel id behind a thread handle (the pseudo handle included); 0 when there is none.
DWORD ThreadIdOf(HANDLE Handle) {
    if (Handle == GetCurrentThread()) return CurrentKernelThreadId();
    FStandInThread* Thread = ToThread(Handle);
    return Thread ? Thread->ThreadId : 0;
}

// The process's nice value when threads were first prioritised: the level "normal" stands for.
int ProcessNice() {
    static const int Nice = getpriority(PRIO_PROCESS, DWORD(getpid()));
    return Nice;
}

void SetSystemThreadName(DWORD ThreadId, const char* Name) {
    char Short[16];
    std::snprintf(Short, sizeof(Short), "%s", Name);
    if (ThreadId == CurrentKernelThreadId()) {
        pthread_setname_np(pthread_self(), Short);
        return;
    }
    std::lock_guard<std::mutex> Lock(GLiveThreadsMutex);
    auto Found = LiveThreads().find(ThreadId);
    if (Found != LiveThreads().end()) pthread_setname_np(Found->second->Pthread, Short);
}

// The debugger's naming record, as the naming exception carries it.
struct FThreadNameRecord {
    DWORD Type;
    const char* Name;
    DWORD ThreadId;
    DWORD Flags;
};
constexpr DWORD GThreadNamingException = 0x406D1388u;

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

SIZE_T StandInEffectiveStackSize(SIZE_T StackSize) {
    SIZE_T Size = StackSize ? StackSize * GStackScale : GDefaultStackSize * GStackScale;
    const long SystemMin = sysconf(_SC_THREAD_STACK_MIN);
    Size = std::max<SIZE_T>(Size, std::max<SIZE_T>(GStackFloor, SystemMin > 0 ? SIZE_T(SystemMin) : 0));
    const SIZE_T Page = SIZE_T(sysconf(_SC_PAGESIZE));
    return (Size + Page - 1) / Page * Page;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T StackSize, LPTHREAD_START_ROUTINE StartAddress, LPVOID Parameter,
                    DWORD CreationFlags, DWORD* ThreadId) {
    (void)CreationFlags;
    if (!StartAddress) return nullptr;
    InstallSuspendHandlers();

    FStandInThread* Thread = new FStandInThread();
    Thread->StartAddress = StartAddress;
    Thread->Parameter = Parameter;

    pthread_attr_t Attr;
    pthread_attr_init(&Attr);
    pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&Attr, StandInEffectiveStackSize(StackSize));
    const int Result = pthread_create(&Thread->Pthread, &Attr, ThreadTrampoline, Thread);
    pthread_attr_destroy(&Attr);
    if (Result != 0) {
        delete Thread;
        return nullptr;
    }
    // Windows hands back the id with the handle; the kernel id is only known once the thread runs.
    while (sem_wait(&Thread->Started) != 0 && errno == EINTR) {
    }
    if (ThreadId) *ThreadId = Thread->ThreadId;
    return Thread;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

DWORD GetCurrentThreadId() { return CurrentKernelThreadId(); }

BOOL SetThreadPriority(HANDLE Thread, int Priority) {
    const DWORD ThreadId = ThreadIdOf(Thread);
    if (!ThreadId) return FALSE;
    const int Nice = std::clamp(ProcessNice() - Priority, -20, 19);
    return setpriority(PRIO_PROCESS, ThreadId, Nice) == 0 ? TRUE : FALSE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE Thread, DWORD_PTR Mask) {
    const DWORD ThreadId = ThreadIdOf(Thread);
    if (!ThreadId || Mask == 0) return 0;
    cpu_set_t Previous;
    CPU_ZERO(&Previous);
    if (sched_getaffinity(pid_t(ThreadId), sizeof(Previous), &Previous) != 0) return 0;
    cpu_set_t Wanted;
    CPU_ZERO(&Wanted);
    for (int Cpu = 0; Cpu < 64; ++Cpu) {
        if (Mask & (DWORD_PTR(1) << Cpu)) CPU_SET(Cpu, &Wanted);
    }
    if (sched_setaffinity(pid_t(ThreadId), sizeof(Wanted), &Wanted) != 0) return 0;
    DWORD_PTR PreviousMask = 0;
    for (int Cpu = 0; Cpu < 64; ++Cpu) {
        if (CPU_ISSET(Cpu, &Previous)) PreviousMask |= DWORD_PTR(1) << Cpu;
    }
    return PreviousMask;
}

DWORD SuspendThread(HANDLE Handle) {
    FStandInThread* Thread = ToThread(Handle);
    if (!Thread || Thread->Finished.Wait(0) == WAIT_OBJECT_0) return DWORD(-1);
    const int Previous = Thread->SuspendCount.fetch_add(1, std::memory_order_acq_rel);
    if (Previous == 0) {
        if (pthread_kill(Thread->Pthread, SuspendSignal()) != 0) {
            Thread->SuspendCount.fetch_sub(1, std::memory_order_acq_rel);
            return DWORD(-1);
        }
        while (sem_wait(&Thread->SuspendAck) != 0 && errno == EINTR) {
        }
    }
    return DWORD(Previous);
}

DWORD ResumeThread(HANDLE Handle) {
    FStandInThread* Thread = ToThread(Handle);
    if (!Thread) return DWORD(-1);
    int Previous = Thread->SuspendCount.load(std::memory_order_acquire);
    do {
        if (Previous == 0) return 0;
    } while (!Thread->SuspendCount.compare_exchange_weak(Previous, Previous - 1, std::memory_order_acq_rel));
    if (Previous == 1) pthread_kill(Thread->Pthread, ResumeSignal());
    return DWORD(Previous);
}

[[gnu::noinline]] void RaiseException(DWORD ExceptionCode, DWORD ExceptionFlags, DWORD NumberOfArguments,
                                      const ULONG_PTR* Arguments) {
    if (ExceptionCode == GThreadNamingException && Arguments &&
        NumberOfArguments * sizeof(ULONG_PTR) >= sizeof(FThreadNameRecord)) {
        const FThreadNameRecord* Record = reinterpret_cast<const FThreadNameRecord*>(Arguments);
        if (Record->Type == 0x1000 && Record->Name) {
            const DWORD ThreadId = Record->ThreadId == DWORD(-1) ? CurrentKernelThreadId() : Record->ThreadId;
            {
                std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
                ThreadNames()[ThreadId] = Record->Name;
            }
            SetSystemThreadName(ThreadId, Record->Name);
        }
        return;
    }
    RaiseStructuredException(ExceptionCode, ExceptionFlags, NumberOfArguments, Arguments);
    // Keeps this frame alive during that call (no tail call): the raiser's registers are read
    // by unwinding through it.
    asm volatile("" ::: "memory");
}

bool StandInGetThreadName(DWORD ThreadId, char* Buffer, SIZE_T BufferSize) {
    std::lock_guard<std::mutex> Lock(GThreadNamesMutex);
    auto Found = ThreadNames().find(ThreadId);
    if (Found == ThreadNames().end()) return false;
    if (BufferSize) std::snprintf(Buffer, BufferSize, "%s", Found->second.c_str());
    return true;
}
