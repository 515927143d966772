// The RHI's limits on the data of one immediate draw from CPU memory, in bytes. No back end of
// this program limits them, so they hold the largest signed 32-bit value.
#pragma once

#include "CoreTypes.h"

#include <climits>

inline constexpr int32 GMaxImmediateIndexBytes = INT32_MAX;
inline constexpr int32 GMaxImmediateVertexBytes = INT32_MAX;
