/*
 * Defines the abstract USaveGame object class and registers it under the engine script package.
 */
#include "SaveGame/SaveGame.h"

#include "UObject/NativeClass.h"

IMPLEMENT_OBJECT_CLASS(USaveGame, u"/Script/Engine", CLF_Abstract) {}
