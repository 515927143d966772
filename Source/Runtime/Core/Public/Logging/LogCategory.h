// FLogCategory: the static record a module declares for each kind of message it logs. It says
// how much of the category is shown now (its verbosity), what the declaration gave as default
// and as the most it can ever show (the compile-time verbosity), and whether a shown line
// should break into the debugger. Records are made during static initialisation and register
// with FLogSuppression (Logging/LogSuppression.h), which changes their settings by name; other
// threads read the verbosity byte without a lock.
#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"
#include "UObject/NameTypes.h"

class FLogCategory {
public:
    // Verbosity = the default's level, bounded by the compile-time verbosity; the break flag
    // comes from the default's BreakOnLog bit. A record whose compile-time verbosity is not
    // NoLogging registers with FLogSuppression, which may then replace these values with the
    // settings of an earlier record of the same name or with the boot settings.
    FLogCategory(const TCHAR* InName, EVerbosityLevel::Type InDefaultVerbosity, EVerbosityLevel::Type InCompileTimeVerbosity);
    // Unregisters the record.
    ~FLogCategory();
    FLogCategory(const FLogCategory&) = delete;
    FLogCategory& operator=(const FLogCategory&) = delete;

    // Whether a line of that verbosity is not shown now.
    FORCEINLINE bool IsSuppressed(EVerbosityLevel::Type LineVerbosity) const {
        return (LineVerbosity & EVerbosityLevel::VerbosityMask) > Verbosity;
    }
    const FName& GetCategoryName() const { return CategoryName; }
    // The current level (0 to 7).
    EVerbosityLevel::Type GetVerbosity() const { return EVerbosityLevel::Type(Verbosity); }
    // The default: a level with the BreakOnLog flag when breaking is on by default.
    EVerbosityLevel::Type GetDefaultVerbosity() const { return EVerbosityLevel::Type(DefaultVerbosity); }
    EVerbosityLevel::Type GetCompileTimeVerbosity() const { return EVerbosityLevel::Type(CompileTimeVerbosity); }
    bool GetBreakOnLog() const { return bBreakOnLog != 0; }
    // Sets the level (never above the compile-time verbosity) and the break flag from the
    // BreakOnLog bit.
    void SetVerbosity(EVerbosityLevel::Type NewVerbosity);

private:
    friend class FLogSuppression;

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
