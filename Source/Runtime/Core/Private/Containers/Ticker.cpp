#include "Containers/Ticker.h"

#include <utility>

FCoreTicker& FCoreTicker::Get() {
    static FCoreTicker Ticker;
    return Ticker;
}

FDelegateHandle FCoreTicker::Add(const FTickerDelegate& Delegate, float Delay) {
    FCoreTickerEntry& Entry = Entries[Entries.AddDefaulted()];
    Entry.FireTime = CurrentTime + Delay;
    Entry.Delay = Delay;
    Entry.Delegate = Delegate;
    return Entry.Delegate.GetHandle();
}

void FCoreTicker::Remove(FDelegateHandle Handle) {
    for (TArray<FCoreTickerEntry>* List : {&Entries, &TickedEntries}) {
        for (int32 Index = 0; Index < List->Num();) {
            if ((*List)[Index].Delegate.GetHandle() == Handle) {
                List->RemoveAtSwap(Index, 1, false);
            } else {
                ++Index;
            }
        }
    }
    if (bInTick && CurrentEntry.Delegate.GetHandle() == Handle) bCurrentEntryIsRemoved = true;
}

void FCoreTicker::Tick(float DeltaTime) {
    if (Entries.Num() == 0) return;
    const bool bWasInTick = bInTick;
    bInTick = true;
    CurrentTime += DeltaTime;
    // Entries are taken from the end, so one added by a callback meanwhile is examined in this
    // same tick; handled entries wait in TickedEntries, so none runs twice.
    while (Entries.Num() > 0) {
        const int32 LastIndex = Entries.Num() - 1;
        if (CurrentTime >= Entries[LastIndex].FireTime) {
            CurrentEntry = std::move(Entries[LastIndex]);
            Entries.RemoveAt(LastIndex, 1, false);
            bCurrentEntryIsRemoved = false;
            // Nothing refers into either array while the callback runs: it may add and remove.
            if (CurrentEntry.Delegate.IsBound() && CurrentEntry.Delegate.Execute(DeltaTime) && !bCurrentEntryIsRemoved) {
                // One delay after this tick, not after the planned time: a late callback does
                // not catch up in a burst.
                CurrentEntry.FireTime = CurrentTime + CurrentEntry.Delay;
                TickedEntries.Add(std::move(CurrentEntry));
            }
            CurrentEntry.Delegate.Unbind();
        } else {
            TickedEntries.Add(std::move(Entries[LastIndex]));
            Entries.RemoveAt(LastIndex, 1, false);
        }
    }
    std::swap(Entries, TickedEntries);
    bInTick = bWasInTick;
}

FTickingObject::FTickingObject(float Delay, FCoreTicker& InTicker) : Ticker(InTicker) {
    TickHandle = Ticker.Add(FTickerDelegate::CreateRaw(this, &FTickingObject::Tick), Delay);
}

FTickingObject::~FTickingObject() {
    if (TickHandle.IsValid()) {
        Ticker.Remove(TickHandle);
        TickHandle.Reset();
    }
}
