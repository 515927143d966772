// ParallelFor: runs a loop body for every index of a range, spread over the task graph's worker
// threads and the calling thread, and returns when every call is done.
#pragma once

#include "CoreTypes.h"

#include <type_traits>

namespace ParallelForDetail {
// A non-owning reference to the caller's loop body, valid for the length of the ParallelFor call.
struct FBodyRef {
    void* Callable;
    void (*Invoke)(void* Callable, int32 Index);
    void operator()(int32 Index) const { Invoke(Callable, Index); }
};

void Run(int32 Num, const FBodyRef& Body, bool bForceSingleThread);
} // namespace ParallelForDetail

// Calls Body(Index) once for every Index in 0 .. Num - 1 and returns when all calls have
// returned. The calls may run at once on several threads, in no particular order; Body must be
// safe for that. With Num below 2, bForceSingleThread, FApp::ShouldUseThreading() false or no
// worker threads, the calls run on the calling thread in index order. Needs the task graph
// (StartupTaskGraph) unless it runs serially. Any thread, also from inside a body.
template <typename FunctionType>
void ParallelFor(int32 Num, FunctionType&& Body, bool bForceSingleThread = false) {
    using FBody = std::remove_reference_t<FunctionType>;
    const ParallelForDetail::FBodyRef Ref{const_cast<void*>(static_cast<const void*>(&Body)),
                                          [](void* Callable, int32 Index) { (*static_cast<FBody*>(Callable))(Index); }};
    ParallelForDetail::Run(Num, Ref, bForceSingleThread);
}

// The console command "TestParallelFor" (registered with Core's console table at start-up): a fixed exercise of ParallelFor (empty, nested, byte-setting and
// checksum loops). Prints and compares nothing. Game thread, with the task graph running.
void TestParallelFor();
