#include "Misc/Exec.h"

#include "Containers/Array.h"

namespace {
// Made on first use and never freed: static handlers register before main and unregister
// during exit, in an order relative to other statics that nothing controls.
TArray<FRegisteredExec*>& GetRegisteredExecs() {
    static TArray<FRegisteredExec*>* Handlers = new TArray<FRegisteredExec*>();
    return *Handlers;
}
} // namespace

FExec::~FExec() = default;

bool FExec::Exec(UWorld*, const TCHAR*, FOutputDevice&) {
    LowLevelFatalError(__FILE__, __LINE__, u"Pure virtual not implemented (%s)", u"FExec::Exec");
}

FRegisteredExec::FRegisteredExec() { GetRegisteredExecs().Add(this); }

FRegisteredExec::~FRegisteredExec() { GetRegisteredExecs().Remove(this); }

bool FRegisteredExec::StaticExec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    TArray<FRegisteredExec*>& Handlers = GetRegisteredExecs();
    for (int32 Index = 0; Index < Handlers.Num(); ++Index) {
        if (Handlers[Index]->Exec(InWorld, Cmd, Ar)) return true;
    }
    return false;
}
