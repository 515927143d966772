// Structured exceptions over signals, sigsetjmp/siglongjmp and libunwind.
#include "Win32Exceptions.h"

#include "Win32ExceptionDispatch.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace Win32StandIn {
namespace {

struct FSehGuard {
    sigjmp_buf Jump;
    LONG (*Filter)(PEXCEPTION_POINTERS, void*);
    void* FilterParameter;
    FSehGuard* Outer;
};

thread_local FSehGuard* GInnermostGuard = nullptr;
// Set while this thread's filters run: an exception raised meanwhile (a crash inside the crash
// handler) cannot be offered to the same filters again and ends the process.
thread_local bool bDispatching = false;
// The thread's alternate signal stack, given back when the thread ends.
struct FAlternateStack {
    void* Memory = nullptr;
    ~FAlternateStack();
};
thread_local FAlternateStack GAlternateStack;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> GUnhandledFilter{nullptr};
std::atomic<_purecall_handler> GPureCallHandler{nullptr};
std::once_flag GSignalsInstalled;

// The crash handler symbolises stacks and writes files on this stack, so it is far larger than
// the usual signal stack; only the pages it touches are ever backed.
constexpr std::size_t AlternateStackSize = 1024 * 1024;

[[noreturn]] void EndWithCode(DWORD Code) { _exit(int(Code & 0xFF)); }

void Dispatch(EXCEPTION_RECORD& Record, CONTEXT& Context) {
    if (bDispatching) EndWithCode(Record.ExceptionCode);
    bDispatching = true;
    EXCEPTION_POINTERS Pointers{&Record, &Context};
    for (FSehGuard* Guard = GInnermostGuard; Guard; Guard = Guard->Outer) {
        const LONG Answer = Guard->Filter(&Pointers, Guard->FilterParameter);
        if (Answer == EXCEPTION_EXECUTE_HANDLER) {
            bDispatching = false;
            GInnermostGuard = Guard->Outer;
            siglongjmp(Guard->Jump, 1);
        }
        if (Answer == EXCEPTION_CONTINUE_EXECUTION) {
            bDispatching = false;
            return;
        }
    }
    const LPTOP_LEVEL_EXCEPTION_FILTER Filter = GUnhandledFilter.load();
    const LONG Answer = Filter ? Filter(&Pointers) : EXCEPTION_CONTINUE_SEARCH;
    if (Answer == EXCEPTION_CONTINUE_EXECUTION) {
        bDispatching = false;
        return;
    }
    EndWithCode(Record.ExceptionCode);
}

void ContextFromSignal(const ucontext_t& Signal, CONTEXT& Context) {
    const greg_t* Registers = Signal.uc_mcontext.gregs;
    std::memset(&Context, 0, sizeof(Context));
    Context.Rax = DWORD64(Registers[REG_RAX]);
    Context.Rcx = DWORD64(Registers[REG_RCX]);
    Context.Rdx = DWORD64(Registers[REG_RDX]);
    Context.Rbx = DWORD64(Registers[REG_RBX]);
    Context.Rsp = DWORD64(Registers[REG_RSP]);
    Context.Rbp = DWORD64(Registers[REG_RBP]);
    Context.Rsi = DWORD64(Registers[REG_RSI]);
    Context.Rdi = DWORD64(Registers[REG_RDI]);
    Context.R8 = DWORD64(Registers[REG_R8]);
    Context.R9 = DWORD64(Registers[REG_R9]);
    Context.R10 = DWORD64(Registers[REG_R10]);
    Context.R11 = DWORD64(Registers[REG_R11]);
    Context.R12 = DWORD64(Registers[REG_R12]);
    Context.R13 = DWORD64(Registers[REG_R13]);
    Context.R14 = DWORD64(Registers[REG_R14]);
    Context.R15 = DWORD64(Registers[REG_R15]);
    Context.Rip = DWORD64(Registers[REG_RIP]);
    Context.EFlags = DWORD(Registers[REG_EFL]);
}

// Whether Address lies in the guard area below the calling thread's stack.
bool IsStackOverflow(const void* Address) {
    pthread_attr_t Attributes;
    if (pthread_getattr_np(pthread_self(), &Attributes) != 0) return false;
    void* StackLow = nullptr;
    std::size_t StackSize = 0, GuardSize = 0;
    pthread_attr_getstack(&Attributes, &StackLow, &StackSize);
    pthread_attr_getguardsize(&Attributes, &GuardSize);
    pthread_attr_destroy(&Attributes);
    // The main thread reports no guard area; a page below its stack is taken as one.
    if (GuardSize == 0) GuardSize = 64 * 1024;
    const auto Fault = reinterpret_cast<std::uintptr_t>(Address);
    const auto Low = reinterpret_cast<std::uintptr_t>(StackLow);
    return Fault < Low + 4096 && Fault + GuardSize >= Low;
}

void RecordFromSignal(int Signal, const siginfo_t& Info, const ucontext_t& Context, EXCEPTION_RECORD& Record) {
    std::memset(&Record, 0, sizeof(Record));
    Record.ExceptionAddress = reinterpret_cast<PVOID>(Context.uc_mcontext.gregs[REG_RIP]);
    switch (Signal) {
    case SIGSEGV:
    case SIGBUS: {
        if (Signal == SIGBUS && Info.si_code == BUS_ADRALN) {
            Record.ExceptionCode = EXCEPTION_DATATYPE_MISALIGNMENT;
            break;
        }
        if (Signal == SIGSEGV && IsStackOverflow(Info.si_addr)) {
            Record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
            break;
        }
        Record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        // The page-fault error code: bit 1 a write, bit 4 an instruction fetch (execution
        // prevention, parameter 8 on Windows).
        const greg_t Error = Context.uc_mcontext.gregs[REG_ERR];
        Record.NumberParameters = 2;
        Record.ExceptionInformation[0] = (Error & 0x10) ? 8 : ((Error & 0x2) ? 1 : 0);
        Record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(Info.si_addr);
        break;
    }
    case SIGILL:
        Record.ExceptionCode = Info.si_code == ILL_PRVOPC || Info.si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                                       : EXCEPTION_ILLEGAL_INSTRUCTION;
        break;
    case SIGFPE:
        switch (Info.si_code) {
        case FPE_INTDIV: Record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO; break;
        case FPE_INTOVF: Record.ExceptionCode = EXCEPTION_INT_OVERFLOW; break;
        case FPE_FLTDIV: Record.ExceptionCode = EXCEPTION_FLT_DIVIDE_BY_ZERO; break;
        case FPE_FLTSUB: Record.ExceptionCode = EXCEPTION_ARRAY_BOUNDS_EXCEEDED; break;
        default: Record.ExceptionCode = EXCEPTION_FLT_INVALID_OPERATION; break;
        }
        break;
    default:
        Record.ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION;
        break;
    }
}

void OnFaultSignal(int Signal, siginfo_t* Info, void* RawContext) {
    auto* Signalled = static_cast<ucontext_t*>(RawContext);
    EXCEPTION_RECORD Record;
    CONTEXT Context;
    RecordFromSignal(Signal, *Info, *Signalled, Record);
    ContextFromSignal(*Signalled, Context);
    Dispatch(Record, Context);
    // EXCEPTION_CONTINUE_EXECUTION: the instruction runs again with the registers as they were.
}

FAlternateStack::~FAlternateStack() {
    if (!Memory) return;
    stack_t Disable{};
    Disable.ss_flags = SS_DISABLE;
    sigaltstack(&Disable, nullptr);
    munmap(Memory, AlternateStackSize);
}

void EnsureAlternateStack() {
    if (GAlternateStack.Memory) return;
    void* Memory = mmap(nullptr, AlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Memory == MAP_FAILED) return;
    stack_t Stack{};
    Stack.ss_sp = Memory;
    Stack.ss_size = AlternateStackSize;
    if (sigaltstack(&Stack, nullptr) == 0) {
        GAlternateStack.Memory = Memory;
    } else {
        munmap(Memory, AlternateStackSize);
    }
}

void InstallSignalHandlers() {
    std::call_once(GSignalsInstalled, [] {
        struct sigaction Action {};
        Action.sa_sigaction = &OnFaultSignal;
        // NODEFER: a fault inside a filter re-enters and ends the process with its code instead
        // of being killed silently by a blocked signal.
        Action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&Action.sa_mask);
        for (const int Signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(Signal, &Action, nullptr);
    });
    EnsureAlternateStack();
}

// The registers of the frame Frames levels above the function that took Raw.
void CaptureCallerContext(CONTEXT& Context, unw_context_t& Raw, int Frames) {
    std::memset(&Context, 0, sizeof(Context));
    unw_cursor_t Cursor;
    if (unw_init_local(&Cursor, &Raw) != 0) return;
    for (int Step = 0; Step < Frames; ++Step) {
        if (unw_step(&Cursor) <= 0) return;
    }
    unw_word_t Value = 0;
    const struct {
        unw_regnum_t Register;
        DWORD64* Field;
    } Map[] = {{UNW_X86_64_RAX, &Context.Rax}, {UNW_X86_64_RDX, &Context.Rdx}, {UNW_X86_64_RCX, &Context.Rcx},
               {UNW_X86_64_RBX, &Context.Rbx}, {UNW_X86_64_RSI, &Context.Rsi}, {UNW_X86_64_RDI, &Context.Rdi},
               {UNW_X86_64_RBP, &Context.Rbp}, {UNW_X86_64_RSP, &Context.Rsp}, {UNW_X86_64_R8, &Context.R8},
               {UNW_X86_64_R9, &Context.R9},   {UNW_X86_64_R10, &Context.R10}, {UNW_X86_64_R11, &Context.R11},
               {UNW_X86_64_R12, &Context.R12}, {UNW_X86_64_R13, &Context.R13}, {UNW_X86_64_R14, &Context.R14},
               {UNW_X86_64_R15, &Context.R15}, {UNW_X86_64_RIP, &Context.Rip}};
    for (const auto& Entry : Map) {
        if (unw_get_reg(&Cursor, Entry.Register, &Value) == 0) *Entry.Field = Value;
    }
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

[[gnu::noinline]] void RtlCaptureContext(PCONTEXT ContextRecord) {
    if (!ContextRecord) return;
    unw_context_t Raw;
    unw_getcontext(&Raw);
    CaptureCallerContext(*ContextRecord, Raw, 1);
}

[[gnu::noinline]] void Win32StandIn::RaiseStructuredException(DWORD ExceptionCode, DWORD ExceptionFlags,
                                                              DWORD NumberOfArguments, const ULONG_PTR* Arguments) {
    CONTEXT Context;
    unw_context_t Raw;
    unw_getcontext(&Raw);
    // This function, then RaiseException, then the frame that raised.
    CaptureCallerContext(Context, Raw, 2);
    EXCEPTION_RECORD Record;
    std::memset(&Record, 0, sizeof(Record));
    Record.ExceptionCode = ExceptionCode;
    Record.ExceptionFlags = ExceptionFlags;
    Record.ExceptionAddress = reinterpret_cast<PVOID>(Context.Rip);
    Record.NumberParameters = Arguments ? (NumberOfArguments < EXCEPTION_MAXIMUM_PARAMETERS ? NumberOfArguments
                                                                                           : EXCEPTION_MAXIMUM_PARAMETERS)
                                        : 0;
    for (DWORD Index = 0; Index < Record.NumberParameters; ++Index) Record.ExceptionInformation[Index] = Arguments[Index];
    Dispatch(Record, Context);
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER Filter) {
    InstallSignalHandlers();
    return GUnhandledFilter.exchange(Filter);
}

BOOL SehGuardedCall(void (*Body)(void*), void* Parameter, LONG (*Filter)(PEXCEPTION_POINTERS, void*),
                    void* FilterParameter) {
    InstallSignalHandlers();
    FSehGuard Guard;
    Guard.Filter = Filter;
    Guard.FilterParameter = FilterParameter;
    Guard.Outer = GInnermostGuard;
    if (sigsetjmp(Guard.Jump, 1) != 0) {
        // Dispatch has already made the outer guard the innermost one.
        return FALSE;
    }
    GInnermostGuard = &Guard;
    Body(Parameter);
    GInnermostGuard = Guard.Outer;
    return TRUE;
}

_purecall_handler _set_purecall_handler(_purecall_handler Function) { return GPureCallHandler.exchange(Function); }

// The C++ run time calls this from the table entry of a pure virtual function; defined here so
// the handler installed above is the one that runs.
extern "C" void __cxa_pure_virtual() {
    if (const _purecall_handler Handler = GPureCallHandler.load()) Handler();
    std::abort();
}
