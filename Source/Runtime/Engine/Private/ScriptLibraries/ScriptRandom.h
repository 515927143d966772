// The two draws from the process-wide random source that every script library shares.
#pragma once

#include "CoreTypes.h"

// float(rand) x (1/32767): [0, 1], both ends included.
float ScriptRandomUnitFraction();
// trunc(float(rand) x (1/32768) x Count): [0, Count - 1]; 0 without drawing for Count <= 0.
int32 ScriptRandomIndexBelow(int32 Count);
