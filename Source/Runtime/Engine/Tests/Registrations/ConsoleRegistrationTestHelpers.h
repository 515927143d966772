// What the registration checks share: typing a line into the console as a user would, and finding
// a registered variable by name.
#pragma once

#include "HAL/ConsoleManager.h"
#include "Misc/OutputDevice.h"

namespace ConsoleRegistrationTest {

class FDiscardDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

// Whether the console took the line as a variable or command.
inline bool TypeLine(const TCHAR* Line) {
    FDiscardDevice Device;
    return FConsoleManager::Get().ProcessUserConsoleInput(Line, Device, nullptr);
}

inline IConsoleVariable* Find(const TCHAR* Name) { return FConsoleManager::Get().FindConsoleVariable(Name); }

} // namespace ConsoleRegistrationTest
