#include "HAL/NumberOfCores.h"

#include <thread>

int32 GetNumberOfCores() {
    // The standard library reports the processors this process may run on; a system that
    // cannot tell answers 0, which counts as one core.
    static const int32 NumberOfCores = [] {
        const unsigned int Reported = std::thread::hardware_concurrency();
        return Reported == 0 ? 1 : int32(Reported > 1024 ? 1024 : Reported);
    }();
    return NumberOfCores;
}
