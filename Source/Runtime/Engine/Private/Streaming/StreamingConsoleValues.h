// The streaming code's reads of console variables: the variable's game-thread value, or Default
// when it is not registered (tests and tools that start without the engine's registrations).
#pragma once

#include "CoreTypes.h"
#include "HAL/ConsoleManager.h"

inline int32 StreamingConsoleInt(const TCHAR* Name, int32 Default) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetInt() : Default;
}
inline float StreamingConsoleFloat(const TCHAR* Name, float Default) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetFloat() : Default;
}
