// ADocumentationActor: a placeable marker that carries nothing but its place in the level (a
// scene component named "SceneComp" as its root).
#pragma once

#include "Actors/Actor.h"

class ADocumentationActor : public AActor {
    DECLARE_OBJECT_CLASS(ADocumentationActor, AActor)
public:
    explicit ADocumentationActor(const FObjectInitializer& Initializer);
};
