/*
 * Each thread keeps its innermost context: construction makes the object current and destruction
 * restores the previous one, so contexts must nest.
 */
#include "Misc/ScopedDebugContext.h"

namespace {
thread_local FScopedDebugContext* CurrentContext = nullptr;
}

FScopedDebugContext::FScopedDebugContext(int32 InValue) : Value(InValue), Previous(CurrentContext) {
    CurrentContext = this;
}

FScopedDebugContext::~FScopedDebugContext() { CurrentContext = Previous; }

FScopedDebugContext* FScopedDebugContext::GetCurrent() { return CurrentContext; }
