// The structured-exception side of RaiseException (Win32Threads.cpp handles the naming
// exception itself and hands every other code over).
#pragma once

#include "Win32StandIn.h"

namespace Win32StandIn {
// Raises ExceptionCode with the registers of the caller of RaiseException (this must be called
// directly from RaiseException) and offers it to the guards and filters.
void RaiseStructuredException(DWORD ExceptionCode, DWORD ExceptionFlags, DWORD NumberOfArguments, const ULONG_PTR* Arguments);
} // namespace Win32StandIn
