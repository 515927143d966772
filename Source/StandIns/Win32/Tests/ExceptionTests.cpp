/*
 * Checks SehGuardedCall, which runs a function with a data pointer. When a structured exception
 * occurs inside that function, it hands the exception and context records, plus its own data
 * pointer, to a filter. EXCEPTION_EXECUTE_HANDLER from the filter makes the call return FALSE,
 * EXCEPTION_CONTINUE_SEARCH passes the exception to an enclosing guard, and a normal return gives
 * TRUE. Processor faults and RaiseException arrive the same way. Death tests cover an exception no
 * guard takes and a pure virtual call reaching the handler set with _set_purecall_handler.
 */
#include "Win32Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

struct FSeenException {
    DWORD Code = 0;
    DWORD Parameters = 0;
    ULONG_PTR Information[2] = {};
    DWORD64 Rip = 0;
    void* Address = nullptr;
};

// Copies the fields the tests check into the FSeenException that Seen points to, then takes the
// exception, so the guarded call returns FALSE.
LONG RecordAndTake(PEXCEPTION_POINTERS Pointers, void* Seen) {
    auto& Out = *static_cast<FSeenException*>(Seen);
    Out.Code = Pointers->ExceptionRecord->ExceptionCode;
    Out.Parameters = Pointers->ExceptionRecord->NumberParameters;
    Out.Information[0] = Pointers->ExceptionRecord->ExceptionInformation[0];
    Out.Information[1] = Pointers->ExceptionRecord->ExceptionInformation[1];
    Out.Rip = Pointers->ContextRecord->Rip;
    Out.Address = Pointers->ExceptionRecord->ExceptionAddress;
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG PassOn(PEXCEPTION_POINTERS, void*) { return EXCEPTION_CONTINUE_SEARCH; }

// Both volatiles keep the compiler from folding away or dropping the access. 0x10 is the address
// the test expects back in ExceptionInformation[1].
volatile int* volatile GNowhere = reinterpret_cast<int*>(0x10);

void WriteToLowAddress(void*) { *GNowhere = 1; }
void ReadFromLowAddress(void*) { std::printf("%d", *GNowhere); }
// The processor's fault is the point, not the sanitiser's report of it.
[[gnu::no_sanitize_undefined]] void DivideByZero(void* Divisor) {
    // The divisor is read through a volatile pointer so the division happens at run time.
    std::printf("%d", 7 / *static_cast<volatile int*>(Divisor));
}
void RaiseCode(void* Code) {
    const ULONG_PTR Arguments[2] = {11, 22};
    // The arguments 11 and 22 come back in ExceptionInformation, where the nested test reads 22.
    RaiseException(*static_cast<DWORD*>(Code), 0, 2, Arguments);
}
void ReturnNormally(void* Flag) { *static_cast<bool*>(Flag) = true; }

} // namespace

TEST(StructuredExceptionTest, ProcessorFaultsBecomeExceptionsWithTheirCodesAndParameters) {
    FSeenException Seen;
    EXPECT_FALSE(SehGuardedCall(&WriteToLowAddress, nullptr, &RecordAndTake, &Seen));
    EXPECT_EQ(Seen.Code, EXCEPTION_ACCESS_VIOLATION);
    ASSERT_EQ(Seen.Parameters, 2u);
    EXPECT_EQ(Seen.Information[0], 1u); // write
    EXPECT_EQ(Seen.Information[1], 0x10u);
    // For a fault, the exception address equals the instruction pointer saved in the context
    // record.
    EXPECT_EQ(reinterpret_cast<DWORD64>(Seen.Address), Seen.Rip);

    // Cleared between cases so a field left over from the previous exception cannot satisfy a
    // check.
    Seen = {};
    EXPECT_FALSE(SehGuardedCall(&ReadFromLowAddress, nullptr, &RecordAndTake, &Seen));
    EXPECT_EQ(Seen.Code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(Seen.Information[0], 0u); // read

    int Zero = 0;
    Seen = {};
    EXPECT_FALSE(SehGuardedCall(&DivideByZero, &Zero, &RecordAndTake, &Seen));
    EXPECT_EQ(Seen.Code, EXCEPTION_INT_DIVIDE_BY_ZERO);

    // The guard is usable again after it took an exception.
    bool bRan = false;
    EXPECT_TRUE(SehGuardedCall(&ReturnNormally, &bRan, &RecordAndTake, &Seen));
    EXPECT_TRUE(bRan);
}

TEST(StructuredExceptionTest, RaisedExceptionsCarryTheRaisersRegistersAndReachOuterGuards) {
    struct FNested {
        DWORD Code;
        FSeenException* Seen;
    };
    FSeenException Seen;
    DWORD Code = 0xE0001234u;
    FNested Nested{Code, &Seen};
    // The inner guard passes the exception on; the outer one takes it.
    const BOOL bReturned = SehGuardedCall(
        [](void* Data) {
            auto* Inner = static_cast<FNested*>(Data);
            // The inner guard's filter gets a null data pointer, which PassOn never reads.
            SehGuardedCall(&RaiseCode, &Inner->Code, &PassOn, nullptr);
            Inner->Seen->Code = 0xBAD; // not reached
        },
        &Nested, &RecordAndTake, &Seen);
    EXPECT_FALSE(bReturned);
    EXPECT_EQ(Seen.Code, Code);
    EXPECT_EQ(Seen.Parameters, 2u);
    EXPECT_EQ(Seen.Information[1], 22u);
    // The address is inside the raising function, not inside the stand-in.
    const auto Raiser = reinterpret_cast<std::uintptr_t>(&RaiseCode);
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(Seen.Address), Raiser);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(Seen.Address), Raiser + 256);
}

TEST(StructuredExceptionDeathTest, AnExceptionNoGuardTakesGoesToTheUnhandledFilterThenEndsTheProcess) {
    // The threadsafe style starts a fresh copy of the test program for each death statement. The
    // filter installed in the first child is therefore absent from the second.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter([](PEXCEPTION_POINTERS Pointers) -> LONG {
                std::fprintf(stderr, "filter saw %08x", unsigned(Pointers->ExceptionRecord->ExceptionCode));
                return EXCEPTION_EXECUTE_HANDLER;
            });
            WriteToLowAddress(nullptr);
        },
        ::testing::ExitedWithCode(0x05), "filter saw c0000005");
    // With no guard and no filter, the exit status is the code's low byte: 0xAB from 0xE00000AB,
    // just as 0xC0000005 gives 5 above.
    EXPECT_EXIT(RaiseException(0xE00000AB, 0, 0, nullptr), ::testing::ExitedWithCode(0xAB), "");
}

// Outside an unnamed namespace, so the optimiser cannot know every class deriving from it.
struct FPureBase {
    // While this constructor runs, the object's dynamic type is still FPureBase, so Pure has no
    // overrider yet. The call reaches the pure-call handler and never FPureDerived::Pure.
    FPureBase() { CallPure(this); }
    virtual ~FPureBase() = default;
    virtual void Pure() = 0;
    // Hidden from the optimiser, so the call goes through the table of the object under
    // construction, whose entry is the run time's pure-call function.
    [[gnu::noinline]] static void CallPure(FPureBase* Object) {
        // The "+r" constraint tells the compiler the asm reads and rewrites Object, so its dynamic
        // type cannot be proven and the call must be dispatched at run time.
        asm volatile("" : "+r"(Object));
        Object->Pure();
    }
};
struct FPureDerived : FPureBase {
    void Pure() override { std::fprintf(stderr, "derived"); }
};

TEST(StructuredExceptionDeathTest, PureVirtualCallsReachTheInstalledHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            _set_purecall_handler([] {
                std::fprintf(stderr, "pure call");
                // _exit ends the child at once, so the exit code 7 and the text already printed
                // are all the test sees.
                _exit(7);
            });
            FPureDerived Object;
        },
        ::testing::ExitedWithCode(7), "pure call");
}
