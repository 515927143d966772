// The physics code reads a few console variables that other modules' tables register; before
// they exist (tests, early start-up) the caller's fallback stands.
#pragma once

#include "HAL/ConsoleManager.h"

inline float PhysicsConsoleFloat(const TCHAR* Name, float Fallback) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetFloat() : Fallback;
}
