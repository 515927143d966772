// The volume base with its containment test, the blocking and camera-blocking volumes, and the
// audio volumes' priority list in the world.
#include "Actors/Volume.h"

#include "Components/BrushComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(AVolume, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ABlockingVolume, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ACameraBlockingVolume, u"/Script/Engine", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(AAudioVolume, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Priority", &AAudioVolume::Priority);
    Builder.Property(u"bEnabled", FW_BIT_FIELD(AAudioVolume, bEnabled));
}

// Volumes are regions things enter and leave, so their brush overlaps and reports it.
AVolume::AVolume(const FObjectInitializer& Initializer) : ABrush(Initializer) {
    if (BrushComponent) {
        BrushComponent->AlwaysLoadOnClient = true;
        BrushComponent->AlwaysLoadOnServer = true;
        BrushComponent->SetCollisionProfileName(FName(u"OverlapAll"));
        BrushComponent->bGenerateOverlapEvents = true;
    }
    bReplicateMovement = false;
    bCanBeDamaged = false;
}

// Distance comes from the brush's collision query, or is -1 without a brush, and is written to
// OutDistanceToPoint whether or not the test passes. A point is enclosed for distances from 0 to
// SphereRadius inclusive. With SphereRadius 0 only a distance of exactly 0 passes; with 50 a
// distance of 30 passes; any negative distance fails.
bool AVolume::EncompassesPoint(const FVector& Point, float SphereRadius, float* OutDistanceToPoint) const {
    const float Distance = BrushComponent ? BrushComponent->GetDistanceToCollision(Point) : -1.0f;
    if (OutDistanceToPoint) *OutDistanceToPoint = Distance;
    return Distance >= 0.0f && Distance <= SphereRadius;
}

// Keeps the overlap events AVolume turned on, swaps to the InvisibleWall profile and lets the
// brush affect navigation.
ABlockingVolume::ABlockingVolume(const FObjectInitializer& Initializer) : AVolume(Initializer) {
    if (!BrushComponent) return;
    BrushComponent->bCanEverAffectNavigation = true;
    BrushComponent->SetCollisionProfileName(FName(u"InvisibleWall"));
}

ACameraBlockingVolume::ACameraBlockingVolume(const FObjectInitializer& Initializer) : AVolume(Initializer) {
    // Only the camera channel changes; the OverlapAll profile from AVolume still governs every
    // other channel.
    if (BrushComponent) BrushComponent->SetCollisionResponseToChannel(ECC_Camera, ECR_Block);
}

AAudioVolume::AAudioVolume(const FObjectInitializer& Initializer) : AVolume(Initializer) {
    if (BrushComponent) {
        // The brush has no collision, yet bAlwaysCreatePhysicsState still gives it a physics
        // state.
        BrushComponent->SetCollisionProfileName(FName(u"NoCollision"));
        BrushComponent->bAlwaysCreatePhysicsState = true;
    }
    bColored = true;
    BrushColor = FColor(255, 255, 0, 255);
}

// The world's audio device keeps the interior volumes it found for each listener; telling it
// that the list changed comes with the device's listener volumes.
void AAudioVolume::AfterAllComponentsRegistered() {
    AVolume::AfterAllComponentsRegistered();
    UWorld* World = GetWorld();
    if (!World) return;
    // World->HighestPriorityAudioVolume heads a singly linked list through
    // NextLowerPriorityVolume, ordered from highest to lowest Priority.
    AAudioVolume* Head = static_cast<AAudioVolume*>(World->HighestPriorityAudioVolume.Get());
    if (!Head) {
        World->HighestPriorityAudioVolume = this;
        NextLowerPriorityVolume = nullptr;
        return;
    }
    // A volume that is already in the list stays where it is, so registering twice does not splice
    // it in a second time.
    for (AAudioVolume* Member = Head; Member; Member = Member->NextLowerPriorityVolume)
        if (Member == this) return;
    AAudioVolume* Previous = nullptr;
    for (AAudioVolume* Member = Head; Member; Previous = Member, Member = Member->NextLowerPriorityVolume) {
        // Inserts before the first member with strictly lower Priority, so equal priorities keep
        // registration order. Adding a 3 to 5, 3, 1 gives 5, old 3, new 3, 1. A priority above the
        // head's makes this volume the new head.
        if (Member->Priority < Priority) {
            NextLowerPriorityVolume = Member;
            if (Previous) {
                Previous->NextLowerPriorityVolume = this;
            } else {
                World->HighestPriorityAudioVolume = this;
            }
            return;
        }
    }
    // No lower member was found, so this volume goes at the tail. Previous is the last member,
    // because the head exists and the loop visited it.
    Previous->NextLowerPriorityVolume = this;
    NextLowerPriorityVolume = nullptr;
}

void AAudioVolume::AfterAllComponentsUnregistered() {
    AVolume::AfterAllComponentsUnregistered();
    UWorld* World = GetWorld();
    if (!World) return;
    // Unlinks this volume wherever it sits and moves the head when it was first. A volume not in
    // the list changes only its own link, which is cleared in both cases.
    AAudioVolume* Previous = nullptr;
    for (AAudioVolume* Member = static_cast<AAudioVolume*>(World->HighestPriorityAudioVolume.Get()); Member;
         Previous = Member, Member = Member->NextLowerPriorityVolume) {
        if (Member != this) continue;
        if (Previous) {
            Previous->NextLowerPriorityVolume = NextLowerPriorityVolume;
        } else {
            World->HighestPriorityAudioVolume = NextLowerPriorityVolume;
        }
        break;
    }
    NextLowerPriorityVolume = nullptr;
}
