// FTCHARToANSI: engine text narrowed to zero-terminated 8-bit text for interfaces that take only
// 8-bit text (ICU's plain functions, thread names, network code). Characters 0 to 127 are kept,
// every other one becomes '?'. Short-lived: the converted text lives as long as the object.
#pragma once

#include "CoreTypes.h"

class FTCHARToANSI {
public:
    // Source may be null (Get then gives null). Texts of up to 127 characters need no allocation.
    explicit FTCHARToANSI(const TCHAR* Source);
    ~FTCHARToANSI();
    FTCHARToANSI(const FTCHARToANSI&) = delete;
    FTCHARToANSI& operator=(const FTCHARToANSI&) = delete;

    const ANSICHAR* Get() const { return Converted; }
    // Characters before the terminator.
    int32 Length() const { return SourceLength; }

private:
    ANSICHAR InlineBuffer[128];
    ANSICHAR* HeapBuffer = nullptr;
    ANSICHAR* Converted = nullptr;
    int32 SourceLength = 0;
};
