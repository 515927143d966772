// Quoting of one argument of a Windows command line, shared by the programs the process starts.
#pragma once

#include "Containers/String.h"

namespace WindowsProcessDetail {
// Argument as one argument of a Windows command line: kept as it is when it holds no blank,
// tab, line break or quote, else quoted with the backslashes before a quote (or the closing
// quote) doubled, so the Windows splitting rules give it back unchanged whatever it holds.
FString QuoteCommandLineArgument(const FString& Argument);
} // namespace WindowsProcessDetail
