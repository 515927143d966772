#include "World/Level.h"

#include "Tick/TickTaskManager.h"
#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(ULevel, u"/Script/Engine", CLF_None) {}

ULevel::~ULevel() {
    if (TickTaskLevel) FTickTaskManagerInterface::Get().FreeTickList(TickTaskLevel);
}

void ULevel::EnsureTickList() {
    if (!TickTaskLevel) TickTaskLevel = FTickTaskManagerInterface::Get().AllocateTickList();
}
