// FLogCategory: the static record a module declares for each kind of message it logs. It says
// how much of the category is shown now (its verbosity), what the declaration gave as default
// and as the most it can ever show (the compile-time verbosity), and whether a shown line
// should break into the debugger. Records are made during static initialisation; other
// threads read the verbosity byte without a lock.
#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

class FLogCategory {
public:
    // Verbosity = the default's level, bounded by the compile-time verbosity; the break flag
    // comes from the default's BreakOnLog bit.
    FLogCategory(const TCHAR* InName, EVerbosityLevel::Type InDefaultVerbosity, EVerbosityLevel::Type InCompileTimeVerbosity);
    FLogCategory(const FLogCategory&) = delete;
    FLogCategory& operator=(const FLogCategory&) = delete;

    // Whether a line of that verbosity is not shown now.
    FORCEINLINE bool IsSuppressed(EVerbosityLevel::Type LineVerbosity) const {
        return (LineVerbosity & EVerbosityLevel::VerbosityMask) > Verbosity;
    }
    const FName& GetCategoryName() const { return CategoryName; }
    // The current level (0 to 7).
    EVerbosityLevel::Type GetVerbosity() const { return EVerbosityLevel::Type(Verbosity); }
    EVerbosityLevel::Type GetDefaultVerbosity() const { return EVerbosityLevel::Type(DefaultVerbosity); }
    EVerbosityLevel::Type GetCompileTimeVerbosity() const { return EVerbosityLevel::Type(CompileTimeVerbosity); }
    bool GetBreakOnLog() const { return bBreakOnLog != 0; }
    // Sets the level (never above the compile-time verbosity) and the break flag from the
    // BreakOnLog bit.
    void SetVerbosity(EVerbosityLevel::Type NewVerbosity);

private:
    uint8 Verbosity;
    uint8 bBreakOnLog;
    uint8 DefaultVerbosity;
    uint8 CompileTimeVerbosity;
    FName CategoryName;
};

// The record type a declaration makes: carries its compile-time verbosity as a constant so
// that lines above it are compiled out.
template <EVerbosityLevel::Type InDefaultVerbosity, EVerbosityLevel::Type InCompileTimeVerbosity>
class TLogCategory : public FLogCategory {
public:
    static constexpr EVerbosityLevel::Type CompileTimeVerbosity = InCompileTimeVerbosity;
    explicit TLogCategory(const TCHAR* InName) : FLogCategory(InName, InDefaultVerbosity, InCompileTimeVerbosity) {}
};
