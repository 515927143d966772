// Declaring log categories and logging through them:
//
//   DECLARE_LOG_CATEGORY_EXTERN(LogFoo, Log, All);     // in a header
//   DEFINE_LOG_CATEGORY(LogFoo);                        // in one source file
//   DEFINE_LOG_CATEGORY_STATIC(LogBar, Warning, All);   // a category private to one file
//   FW_LOG(LogFoo, Warning, u"Missing %s", *Name);
//
// A line goes to the log redirector when its level is within the category's current verbosity;
// levels above the category's compile-time verbosity or above FW_LOG_COMPILED_IN_MAX_VERBOSITY
// are compiled out, and nothing is formatted for a suppressed line. A Fatal line is never
// suppressed: it ends the process through LowLevelFatalError. Any thread.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogCategory.h"

namespace LogDetail {
// The log redirector (FLogRedirector::Get) as the device the macros write to; keeps this
// header free of the redirector's.
FOutputDevice& GetLogRedirector();
} // namespace LogDetail

// The most detailed level compiled into this build: informational lines (Log, Verbose) are
// compiled out, while fatal errors, errors, warnings and display lines remain. Define it to
// EVerbosityLevel::All on the compiler's command line to keep every line.
#ifndef FW_LOG_COMPILED_IN_MAX_VERBOSITY
#define FW_LOG_COMPILED_IN_MAX_VERBOSITY EVerbosityLevel::Display
#endif

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                      \
    extern struct FLogCategory##CategoryName                                                                    \
        : public ::TLogCategory<EVerbosityLevel::DefaultVerbosity, EVerbosityLevel::CompileTimeVerbosity> {     \
        FLogCategory##CategoryName() : TLogCategory(TEXT(#CategoryName)) {}                                     \
    } CategoryName

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName

#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                       \
    static struct FLogCategory##CategoryName                                                                    \
        : public ::TLogCategory<EVerbosityLevel::DefaultVerbosity, EVerbosityLevel::CompileTimeVerbosity> {     \
        FLogCategory##CategoryName() : TLogCategory(TEXT(#CategoryName)) {}                                     \
    } CategoryName

#define FW_LOG(CategoryName, Verbosity, Format, ...)                                                                 \
    do {                                                                                                             \
        constexpr EVerbosityLevel::Type FwLogLevel =                                                                 \
            EVerbosityLevel::Type(EVerbosityLevel::Verbosity & EVerbosityLevel::VerbosityMask);                      \
        if constexpr (FwLogLevel == EVerbosityLevel::Fatal) {                                                        \
            ::LowLevelFatalError(__FILE__, __LINE__, Format, ##__VA_ARGS__);                                         \
        } else if constexpr (FwLogLevel <= FW_LOG_COMPILED_IN_MAX_VERBOSITY &&                                       \
                             FwLogLevel <= decltype(CategoryName)::CompileTimeVerbosity) {                          \
            if (!CategoryName.IsSuppressed(EVerbosityLevel::Verbosity)) {                                            \
                ::LogDetail::GetLogRedirector().CategorizedLogFormat(CategoryName.GetCategoryName(),                 \
                                                                     EVerbosityLevel::Verbosity, Format, ##__VA_ARGS__); \
            }                                                                                                        \
        }                                                                                                            \
    } while (0)
