/*
 * Declares an actor whose only construction step creates a default scene component named SceneComp
 * and makes it the actor's root.
 */
#include "Actors/DocumentationActor.h"

#include "Components/SceneComponent.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"

IMPLEMENT_OBJECT_CLASS(ADocumentationActor, u"/Script/Engine", CLF_None) {}

ADocumentationActor::ADocumentationActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
    AssignRootComponent(Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"SceneComp")));
}
