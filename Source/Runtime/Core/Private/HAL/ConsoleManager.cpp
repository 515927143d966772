#include "HAL/ConsoleObjects.h"
#include "HAL/PlatformAtomics.h"

namespace {
// Set by the rendering thread while it runs; read by the game thread on every set.
IConsoleRenderPropagation* volatile GRenderPropagation = nullptr;
// Initially set, so that the first sink call after start-up runs the sinks.
volatile int32 GVariablesChanged = 1;
} // namespace

IConsoleRenderPropagation* ConsoleDetail::GetRenderPropagation() {
    return FPlatformAtomics::AtomicReadPtr(&GRenderPropagation);
}

void ConsoleDetail::MarkVariablesChanged() { FPlatformAtomics::AtomicStore(&GVariablesChanged, 1); }
