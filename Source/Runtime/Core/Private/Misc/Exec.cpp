#include "Misc/Exec.h"

FExec::~FExec() = default;

bool FExec::Exec(UWorld*, const TCHAR*, FOutputDevice&) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (FExec::Exec)");
}
