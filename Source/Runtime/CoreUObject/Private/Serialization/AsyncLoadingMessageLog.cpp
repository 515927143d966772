// Message-log messages recorded by loading work away from the game thread (the message log
// itself is game-thread only), written out by the game thread once loading is idle.
#include "Serialization/AsyncLoading.h"

#include "Containers/Map.h"
#include "HAL/CriticalSection.h"
#include "Logging/MessageLog.h"
#include "Misc/AssertionMacros.h"

namespace AsyncLoadingMessageLogDetail {

struct FDeferredMessageStore {
    FCriticalSection Lock;
    // Names keep their (possibly empty) list once made: the linker makes sure its log's list
    // exists before its export creation appends to it.
    TMap<FName, TArray<TSharedRef<FMessageLogEntry>>> Messages;
};

FDeferredMessageStore& Store() {
    static FDeferredMessageStore Instance;
    return Instance;
}

} // namespace AsyncLoadingMessageLogDetail

void FDeferredMessageLog::AddLog(const FName& LogName) {
    AsyncLoadingMessageLogDetail::FDeferredMessageStore& S = AsyncLoadingMessageLogDetail::Store();
    FScopeLock Guard(&S.Lock);
    S.Messages.FindOrAdd(LogName);
}

void FDeferredMessageLog::AddMessage(const FName& LogName, const TSharedRef<FMessageLogEntry>& Message) {
    AsyncLoadingMessageLogDetail::FDeferredMessageStore& S = AsyncLoadingMessageLogDetail::Store();
    FScopeLock Guard(&S.Lock);
    TArray<TSharedRef<FMessageLogEntry>>* List = S.Messages.Find(LogName);
    check(List != nullptr);
    List->Add(Message);
}

void FDeferredMessageLog::Flush() {
    AsyncLoadingMessageLogDetail::FDeferredMessageStore& S = AsyncLoadingMessageLogDetail::Store();
    FScopeLock Guard(&S.Lock);
    for (auto& Pair : S.Messages) {
        if (Pair.Value.Num() == 0) continue;
        FMessageLog Log(Pair.Key);
        Log.AddMessages(Pair.Value);
        Pair.Value.Empty();
    }
}
