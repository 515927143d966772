#include "Actors/Actor.h"
#include "Actors/Info.h"

#include "UObject/NativeClass.h"
#include "World/Level.h"
#include "World/World.h"
#include "World/WorldSettings.h"

IMPLEMENT_OBJECT_CLASS(AActor, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(AInfo, u"/Script/Engine", CLF_None) {}

ULevel* AActor::GetLevel() const {
    UObject* Outer = GetOuter();
    return Outer && Outer->IsA(ULevel::StaticClass()) ? static_cast<ULevel*>(Outer) : nullptr;
}

UWorld* AActor::GetWorld() const {
    ULevel* Level = GetLevel();
    return Level ? Level->OwningWorld : nullptr;
}

AWorldSettings* AActor::GetWorldSettings() const {
    UWorld* World = GetWorld();
    return World ? World->GetWorldSettings() : nullptr;
}

bool AActor::Destroy() {
    UWorld* World = GetWorld();
    return World && World->DestroyActor(this);
}
