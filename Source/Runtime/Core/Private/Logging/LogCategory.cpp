/*
 * A category keeps its current verbosity level and break flag, never above its compile-time
 * verbosity. It stays registered with the suppression registry for its lifetime, so commands and
 * config can change it.
 */
#include "Logging/LogCategory.h"

#include "Logging/LogSuppression.h"

FLogCategory::FLogCategory(const TCHAR* InName, EVerbosityLevel::Type InDefaultVerbosity,
                           EVerbosityLevel::Type InCompileTimeVerbosity)
    : Verbosity(0),
      bBreakOnLog(0),
      DefaultVerbosity(InDefaultVerbosity),
      CompileTimeVerbosity(InCompileTimeVerbosity),
      CategoryName(InName) {
    SetVerbosity(InDefaultVerbosity);
    // A category compiled out entirely has nothing a setting could change.
    if (CompileTimeVerbosity != EVerbosityLevel::NoLogging) FLogSuppression::Get().RegisterCategory(this);
}

// Categories compiled as NoLogging were never registered, so UnregisterCategory finds no name for
// them and returns.
FLogCategory::~FLogCategory() { FLogSuppression::Get().UnregisterCategory(this); }

void FLogCategory::SetVerbosity(EVerbosityLevel::Type NewVerbosity) {
    // The level bits are kept apart from the break flag and capped at CompileTimeVerbosity.
    const uint8 Level = NewVerbosity & EVerbosityLevel::VerbosityMask;
    Verbosity = Level < CompileTimeVerbosity ? Level : CompileTimeVerbosity;
    bBreakOnLog = (NewVerbosity & EVerbosityLevel::BreakOnLog) ? 1 : 0;
}
