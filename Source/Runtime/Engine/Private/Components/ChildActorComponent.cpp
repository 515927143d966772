// The child actor component: spawning, snapping and destroying the child actor, and keeping its
// name and attached actors across a rebuild of the component.
#include "Components/ChildActorComponent.h"

#include "Actors/Actor.h"
#include "Logging/LogMacros.h"
#include "UObject/Class.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/UObjectArray.h"
#include "World/ActorSpawnOptions.h"
#include "World/Level.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogChildActorComponent, Log, All);

IMPLEMENT_OBJECT_CLASS(UChildActorComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ChildActorClass", &UChildActorComponent::ChildActorClass);
    Builder.Property(u"ChildActor", &UChildActorComponent::ChildActor, CPF_Transient);
    Builder.Function<&UChildActorComponent::SetChildActorClass>(u"SetChildActorClass", FNF_None, u"InClass");
}

// ---- Instance data ----

FChildActorComponentInstanceData::FChildActorComponentInstanceData(const UChildActorComponent& Component)
    : ChildActorName(Component.ChildActorName) {
    const AActor* const Child = Component.ChildActor;
    if (Child == nullptr || Child->RootComponent == nullptr) return;
    for (USceneComponent* Attached : Child->RootComponent->AttachChildren) {
        if (Attached == nullptr || Attached->GetOwner() == Child) continue;
        AttachedActors.Add(FAttachedActorInfo{FWeakObjectPtr(Attached->GetOwner()), Attached->AttachSocketName, Attached->GetRelativeTransform()});
    }
}

void FChildActorComponentInstanceData::ApplyToComponent(UChildActorComponent& Component) const {
    Component.ChildActorName = ChildActorName;
    AActor* const Child = Component.ChildActor;
    if (Child == nullptr) return;

    if (!ChildActorName.IsNone()) {
        const FString Name = ChildActorName.ToString();
        if (Child->Rename(*Name, nullptr, ERenameFlags::TestOnly)) {
            const uint32 Flags = ERenameFlags::DoNotDirty | (IsLoading() ? ERenameFlags::KeepLoaders : 0u);
            Child->Rename(*Name, nullptr, Flags);
        }
    }

    USceneComponent* const ChildRoot = Child->RootComponent;
    if (ChildRoot == nullptr) return;
    for (const FAttachedActorInfo& Info : AttachedActors) {
        AActor* const Attached = static_cast<AActor*>(Info.Actor.Get());
        if (Attached == nullptr || Attached->RootComponent == nullptr) continue;
        USceneComponent* const AttachedRoot = Attached->RootComponent;
        AttachedRoot->DetachFromParent(true);
        AttachedRoot->AttachTo(ChildRoot, Info.AttachSocketName, EAttachLocation::KeepWorldPosition, false);
        AttachedRoot->SetRelativeTransform(Info.RelativeTransform);
        AttachedRoot->UpdateComponentToWorld();
    }
}

// ---- The component ----

namespace {

// The owners whose child actor components are inside a spawn, innermost last. The world registers
// a new actor's components before the spawn returns, so a child's own child actor component
// creates its child before the child's link to its parent is set: these owners are the rest of
// its chain then. Game thread only.
TArray<const AActor*> GOwnersSpawningChildren;

} // namespace

bool UChildActorComponent::IsSpawnCycle(const AActor* MyOwner) const {
    // An actor class whose child actor component names a class on its own chain would spawn for ever.
    if (MyOwner == nullptr) return false;
    for (const AActor* Actor = MyOwner; Actor != nullptr; Actor = static_cast<const AActor*>(Actor->ParentComponentActor.Get())) {
        if (Actor->GetClass() == ChildActorClass) return true;
    }
    for (const AActor* Spawner : GOwnersSpawningChildren) {
        if (Spawner != nullptr && Spawner->GetClass() == ChildActorClass) return true;
    }
    return false;
}

// Out of line: the instance data type is complete here.
UChildActorComponent::~UChildActorComponent() = default;

bool UChildActorComponent::HasValidActorClass() const {
    return ChildActorClass != nullptr && ChildActorClass->IsChildOf(AActor::StaticClass());
}

void UChildActorComponent::AttachChildRoot() {
    if (ChildActor != nullptr && ChildActor->RootComponent != nullptr)
        ChildActor->RootComponent->AttachTo(this, FName(), EAttachLocation::SnapToTargetIncludingScale, false);
}

void UChildActorComponent::OnComponentSpawned() {
    USceneComponent::OnComponentSpawned();
    CreateChildActor();
}

void UChildActorComponent::OnRegister() {
    USceneComponent::OnRegister();
    if (ChildActor != nullptr) {
        UClass* const ChildClass = ChildActor->GetClass();
        if (ChildClass == ChildActorClass || (!HasValidActorClass() && ChildClass == nullptr)) {
            ChildActorName = ChildActor->GetFName();
            AttachChildRoot();
        } else {
            DestroyChildActor(true);
            CreateChildActor();
        }
    } else if (HasValidActorClass()) {
        CreateChildActor();
    }
}

void UChildActorComponent::OnComponentDisposed() {
    USceneComponent::OnComponentDisposed();
    // A game world lets the child keep its name until it is gone; an editor world frees it at once.
    UWorld* const MyWorld = GetWorld();
    DestroyChildActor(MyWorld != nullptr && !MyWorld->IsGameWorld());
}

void UChildActorComponent::SetChildActorClass(UClass* InClass) {
    ChildActorClass = InClass;
    if (!IsRegistered()) return;
    DestroyChildActor(true);
    CreateChildActor();
}

std::unique_ptr<FChildActorComponentInstanceData> UChildActorComponent::GetComponentInstanceData() {
    if (CachedInstanceData) return std::move(CachedInstanceData);
    return std::make_unique<FChildActorComponentInstanceData>(*this);
}

void UChildActorComponent::CreateChildActor() {
    DestroyChildActor(true);
    CachedInstanceData.reset();

    UWorld* const MyWorld = GetWorld();
    if (!HasValidActorClass() || MyWorld == nullptr) return;

    AActor* const MyOwner = GetOwner();
    if (IsSpawnCycle(MyOwner)) {
        FW_LOG(LogChildActorComponent, Warning, u"Found cycle in child actor component '%s'.  Not spawning Actor of class '%s' to break.",
               *GetPathString(), *ChildActorClass->GetPathString());
        return;
    }

    FActorSpawnOptions Options;
    Options.Name = ChildActorName;
    Options.TargetLevel = MyOwner != nullptr && MyOwner->GetOuter() != nullptr && MyOwner->GetOuter()->IsA<ULevel>()
                              ? static_cast<ULevel*>(MyOwner->GetOuter())
                              : nullptr;
    Options.bNoCollisionFail = true;
    Options.bDelayConstruction = true;
    Options.bAllowInConstructionScript = true;
    Options.NewObjectFlags = HasAnyFlags(RF_Transactional) ? RF_Transactional : RF_NoFlags;

    const FVector Location = bRequiresCustomLocation ? GetOverrideLocation() : GetComponentLocation();
    const FRotator Rotation = GetComponentRotation();
    GOwnersSpawningChildren.Add(MyOwner);
    ChildActor = MyWorld->SpawnActor(ChildActorClass, &Location, &Rotation, Options);
    GOwnersSpawningChildren.Pop();
    if (ChildActor == nullptr) return;

    ChildActorName = ChildActor->GetFName();
    ChildActor->ParentComponentActor = FWeakObjectPtr(MyOwner);
    AttachChildRoot();
    ChildActor->FinishDeferredSpawning(GetComponentTransform());
}

void UChildActorComponent::DestroyChildActor(bool bRequiresRename) {
    // At the final purge every object goes anyway; the child is left alone.
    if (ChildActor == nullptr || GExitPurge) return;

    if (!ChildActor->IsPendingKill()) {
        CachedInstanceData = std::make_unique<FChildActorComponentInstanceData>(*this);
        if (UWorld* const ChildWorld = ChildActor->GetWorld()) {
            UClass* const ChildClass = ChildActor->GetClass();
            // Names the world gives later must not reuse the child's number.
            ChildClass->UniqueNameCounter = FMath::Max(ChildClass->UniqueNameCounter, ChildActor->GetFName().GetNumber());
            if (bRequiresRename) {
                const FString BaseName = FString::Printf(u"DESTROYED_%s_CHILDACTOR", *ChildClass->GetFName().ToString());
                const FName NewName = MakeUniqueObjectName(ChildActor->GetOuter(), ChildClass, FName(*BaseName));
                const uint32 Flags = ERenameFlags::DoNotDirty | (ChildWorld->IsGameWorld() || IsLoading() ? ERenameFlags::KeepLoaders : 0u);
                ChildActor->Rename(*NewName.ToString(), nullptr, Flags);
            }
            ChildWorld->DestroyActor(ChildActor, false, true);
        }
    }
    ChildActor = nullptr;
}
