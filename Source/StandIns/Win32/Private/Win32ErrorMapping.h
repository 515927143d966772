// Setting the last error from an errno value.
#pragma once

#include "Win32Error.h"

namespace Win32StandIn {
// The Windows code that stands for the errno value (ERROR_INVALID_PARAMETER for one the table
// does not list).
DWORD ErrorFromErrno(int Errno);
// SetLastError(ErrorFromErrno(Errno)).
void SetLastErrorFromErrno(int Errno);
} // namespace Win32StandIn
