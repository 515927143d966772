// The processor core count that sizes the task graph and decides FApp::ShouldUseThreading.
// It takes the place of the platform's core count query until the platform's misc services
// exist; both users read it through this one function so the switch is a one-line change.
#pragma once

#include "CoreTypes.h"

// At least 1. Read from the system once and remembered. Any thread.
int32 GetNumberOfCores();
