#include "LaunchEngineLoop.h"

int32 GuardedMain(const TCHAR* CmdLine) {
    (void)CmdLine;
    return 0;
}
