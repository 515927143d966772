// Package-loading questions and controls for code below the object system (for example the
// rendering thread's suspension). The object module sets them at start-up; each is null until
// then, and callers treat a null hook as "no loading system".
#pragma once

#include "CoreTypes.h"

// Whether the calling thread runs package-loading work. Any thread.
extern bool (*IsInAsyncLoadingThreadHook)();
// Whether any asynchronous package load is in progress. Any thread.
extern bool (*IsAsyncLoadingHook)();
// Nested suspension and resumption of asynchronous loading. Game thread.
extern void (*SuspendAsyncLoadingHook)();
extern void (*ResumeAsyncLoadingHook)();
