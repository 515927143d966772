// Writing 16-bit text to the C library's standard streams as UTF-8. No allocation and no
// engine lock, so the fatal path can use it.
#pragma once

#include "CoreTypes.h"

#include <cstdio>

// Writes Text (null counts as empty) to Stream without adding anything; does not flush.
void WriteTextToStream(std::FILE* Stream, const TCHAR* Text);
