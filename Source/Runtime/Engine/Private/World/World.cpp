#include "World/World.h"

#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

UWorld* GWorld = nullptr;
int32 GPlayInEditorID = -1;

IMPLEMENT_OBJECT_CLASS(UWorld, u"/Script/Engine", 0) {}

IMPLEMENT_OBJECT_CLASS(AGameMode, u"/Script/Engine", 0) {
    Builder.Property(u"NumPlayers", &AGameMode::NumPlayers);
}
