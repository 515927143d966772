/*
 * Async loading hooks, each null until something assigns it.
 */
#include "Misc/CoreLoadingHooks.h"

bool (*IsInAsyncLoadingThreadHook)() = nullptr;
bool (*IsAsyncLoadingHook)() = nullptr;
void (*SuspendAsyncLoadingHook)() = nullptr;
void (*ResumeAsyncLoadingHook)() = nullptr;
