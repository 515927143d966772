// Spawning actors into a world's levels, and the placement search that keeps a new or teleported
// actor out of blocking geometry.
#include "World/World.h"

#include "Actors/Actor.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/PrimitiveComponent.h"
#include "Logging/LogMacros.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectHash.h"
#include "World/ActorSpawnOptions.h"
#include "World/Level.h"

DEFINE_LOG_CATEGORY_STATIC(LogSpawn, Warning, All);

namespace {

bool IsFiniteVector(const FVector& V) { return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y) && FMath::IsFinite(V.Z); }

bool IsFiniteRotator(const FRotator& R) {
    return FMath::IsFinite(R.Pitch) && FMath::IsFinite(R.Yaw) && FMath::IsFinite(R.Roll);
}

FString VectorText(const FVector& V) { return FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z); }

FString RotatorText(const FRotator& R) { return FString::Printf(u"P=%f Y=%f R=%f", R.Pitch, R.Yaw, R.Roll); }

FString ClassText(const UClass* Class) { return Class->GetFName().ToString(); }

} // namespace

AActor* UWorld::SpawnActor(UClass* Class, FName Name, EObjectFlags Flags) {
    FActorSpawnOptions Options;
    Options.Name = Name;
    Options.NewObjectFlags = Flags;
    return SpawnActor(Class, nullptr, nullptr, Options);
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
                           const FActorSpawnOptions& Options) {
    if (!Class) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because no class was specified");
        return nullptr;
    }
    if (Class->HasAnyClassFlags(CLF_Deprecated)) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because class %s is deprecated", *ClassText(Class));
        return nullptr;
    }
    if (Class->HasAnyClassFlags(CLF_Abstract)) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because class %s is abstract", *ClassText(Class));
        return nullptr;
    }
    if (!Class->IsChildOf(AActor::StaticClass())) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because %s is not an actor class", *ClassText(Class));
        return nullptr;
    }
    // A forced spawn of a foreign template is how replicated and replayed actors arrive: they
    // must not be lost to the world's momentary state, so the state checks are skipped for them.
    const bool bForeignTemplate = Options.Template && Options.Template->GetClass() != Class;
    if (bForeignTemplate && !Options.bForceSpawn) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because template class (%s) does not match spawn class (%s)",
               *ClassText(Options.Template->GetClass()), *ClassText(Class));
        return nullptr;
    }
    if (!bForeignTemplate) {
        if (bRunningConstructionScript && !Options.bAllowInConstructionScript) {
            FW_LOG(LogSpawn, Warning, u"SpawnActor failed because we are running a ConstructionScript (%s)", *ClassText(Class));
            return nullptr;
        }
        if (bTearingDown) {
            FW_LOG(LogSpawn, Warning, u"SpawnActor failed because we are in the process of tearing down the world");
            return nullptr;
        }
        if (Location && !IsFiniteVector(*Location)) {
            FW_LOG(LogSpawn, Warning, u"SpawnActor failed because the given location (%s) is invalid", *VectorText(*Location));
            return nullptr;
        }
        if (Rotation && !IsFiniteRotator(*Rotation)) {
            FW_LOG(LogSpawn, Warning, u"SpawnActor failed because the given rotation (%s) is invalid", *RotatorText(*Rotation));
            return nullptr;
        }
    }

    // A new object is initialised by copying its template's memory, so only a template of the
    // spawned class or a class below it can seed it; a forced template of a class above it would
    // be read past its end, and the class defaults stand in for it.
    AActor* Template = Options.Template && Options.Template->IsA(Class) ? Options.Template : Class->GetDefaultObject<AActor>();
    if (!Template->ShouldLoadOnClient() && !Template->ShouldLoadOnServer()) {
        FW_LOG(LogSpawn, Warning, u"Unable to spawn class '%s' due to client/server context.", *ClassText(Class));
        return nullptr;
    }

    USceneComponent* const TemplateRoot = Template->RootComponent;
    FVector SpawnLocation = Location ? *Location : TemplateRoot ? TemplateRoot->RelativeLocation : FVector(0.0f, 0.0f, 0.0f);
    const FRotator SpawnRotation = Rotation ? *Rotation : TemplateRoot ? TemplateRoot->RelativeRotation : FRotator(0.0f, 0.0f, 0.0f);

    if (!Options.bNoCollisionFail && TemplateRoot && Template->bCollideWhenPlacing && TemplateRoot->CollidesWhenPlacing() &&
        !FindUnobstructedSpot(Template, SpawnLocation, SpawnRotation)) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because of collision at the spawn location [%s] for [%s]",
               *VectorText(SpawnLocation), *ClassText(Class));
        return nullptr;
    }

    ULevel* Level = Options.TargetLevel ? Options.TargetLevel : Options.Owner ? Options.Owner->GetLevel() : CurrentLevel;
    if (!Level) {
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because there is no level to spawn %s into", *ClassText(Class));
        return nullptr;
    }
    FName Name = Options.Name;
    if (Name.IsNone()) {
        Name = MakeUniqueObjectName(Level, Class);
    } else if (UObject* Existing = StaticFindObjectFast(UObject::StaticClass(), Level, Name); Existing && !Existing->IsPendingKill()) {
        // Creating over a live object of the same name would rebuild that object in place while
        // the level still lists it.
        FW_LOG(LogSpawn, Warning, u"SpawnActor failed because an object named %s already exists in the level", *Name.ToString());
        return nullptr;
    }

    AActor* Actor = static_cast<AActor*>(StaticNewObject(Class, Level, Name, Options.NewObjectFlags, Template));
    if (!Actor) return nullptr;
    Level->Actors.Add(Actor);
    AddNetActor(Actor);

    Actor->InitializeSpawned(SpawnLocation, SpawnRotation, Options.Owner, Options.Instigator, Options.bOwnedRemotely,
                             Options.bForceSpawn, Options.bDelayConstruction);
    if (Actor->IsPendingKill() && !Options.bForceSpawn) return nullptr;

    ActorSpawnedEvent.Broadcast(Actor);
    return Actor;
}

// ---- Placement ----

bool UWorld::EncroachingBlockingGeometry(AActor* Actor, FVector Location, FRotator Rotation, FVector* OutAdjustment) {
    // The rotation takes no part: a root is tested as it is turned now.
    (void)Rotation;
    if (OutAdjustment) *OutAdjustment = FVector(0.0f, 0.0f, 0.0f);
    if (!Actor || !Actor->RootComponent || !Actor->RootComponent->IsA<UPrimitiveComponent>()) return false;
    UPrimitiveComponent* const Root = static_cast<UPrimitiveComponent*>(Actor->RootComponent);
    // Capsule and sphere roots test their shrunk shape and propose a push-out once those shape
    // components exist; every other primitive tests itself, and only while registered.
    if (!Root->IsRegistered()) return false;
    const FTraceQueryParams Params(FName(u"EncroachingBlockingGeometry"), false, Actor);
    TArray<FOverlapResult> Overlaps;
    return ComponentOverlapMulti(Overlaps, Root, Location, Root->GetComponentQuat(), Root->GetCollisionObjectType(), Params,
                                 FTraceObjectParams::Default());
}

bool UWorld::FindUnobstructedSpot(AActor* Actor, FVector& Location, FRotator Rotation) {
    if (!Actor || !Actor->RootComponent) return true;
    // Adjust always holds the push-out the latest test proposed.
    FVector Adjust(0.0f, 0.0f, 0.0f);
    auto IsBlocked = [&] { return EncroachingBlockingGeometry(Actor, Location, Rotation, &Adjust); };
    if (!IsBlocked()) return true;

    // Vertical first: most blockers a new actor meets are floors and ceilings.
    if (Adjust.Z != 0.0f) {
        Location.Z += Adjust.Z;
        if (!IsBlocked()) return true;
    }
    // Then the horizontal push-out and its mirror images, before the axes swapped.
    if (Adjust.X != 0.0f || Adjust.Y != 0.0f) {
        for (int32 Try = 0; Try < 8; ++Try) {
            const FVector Before = Location;
            const float First = Try < 4 ? Adjust.X : Adjust.Y;
            const float Second = Try < 4 ? Adjust.Y : Adjust.X;
            Location.X += (Try % 2 == 0 ? 1.0f : -1.0f) * First;
            Location.Y += (Try % 4 < 2 ? 1.0f : -1.0f) * Second;
            if (!IsBlocked()) return true;
            Location = Before;
        }
    }
    if (Adjust.Z != 0.0f) {
        Location.Z += Adjust.Z;
        if (!IsBlocked()) return true;
    }
    if (Adjust.IsZero()) return false;
    Location += Adjust;
    return !IsBlocked();
}
