// The cheat manager's record, its console command table and the commands that change the rules,
// the pawn and the actors of the world: movement cheats, time, targets, summoning and views.
#include "Actors/CheatManager.h"

#include "Actors/Character.h"
#include "Actors/DebugCameraController.h"
#include "Actors/GameMode.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Actors/PlayerState.h"
#include "Camera/PlayerCameraManager.h"
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Components/CapsuleComponent.h"
#include "Internationalization/Text.h"
#include "Math/MathUtility.h"
#include "Misc/PackageName.h"
#include "Registrations/EngineEnums.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectGlobals.h"
#include "World/ActorIterator.h"
#include "World/ActorSpawnOptions.h"
#include "World/World.h"
#include "World/WorldSettings.h"

// Every console command is one row: the word typed, the member it calls and the names of its
// parameters, which the object system reads from the rest of the line.
IMPLEMENT_OBJECT_CLASS(UCheatManager, u"/Script/Engine", CLF_None) {
    // Each command is both a console command and callable from script.
    constexpr uint32 Command = FNF_Exec | FNF_ScriptCallable;
    Builder.Property(u"DebugCameraControllerRef", &UCheatManager::DebugCameraControllerRef);
    Builder.Property(u"DebugCameraControllerClass", &UCheatManager::DebugCameraControllerClass);
    // The quoted names after each flag are the parameter names in order, for example FreezeFrame's
    // single Delay.
    Builder.Function<&UCheatManager::FreezeFrame>(u"FreezeFrame", Command, u"Delay");
    Builder.Function<&UCheatManager::Teleport>(u"Teleport", Command);
    Builder.Function<&UCheatManager::ChangeSize>(u"ChangeSize", Command, u"F");
    Builder.Function<&UCheatManager::Fly>(u"Fly", Command);
    Builder.Function<&UCheatManager::Walk>(u"Walk", Command);
    Builder.Function<&UCheatManager::Ghost>(u"Ghost", Command);
    Builder.Function<&UCheatManager::God>(u"God", Command);
    Builder.Function<&UCheatManager::Slomo>(u"Slomo", Command, u"T");
    Builder.Function<&UCheatManager::DamageTarget>(u"DamageTarget", Command, u"DamageAmount");
    Builder.Function<&UCheatManager::DestroyTarget>(u"DestroyTarget", Command);
    Builder.Function<&UCheatManager::DestroyAll>(u"DestroyAll", Command, u"aClass");
    Builder.Function<&UCheatManager::DestroyAllPawnsExceptTarget>(u"DestroyAllPawnsExceptTarget", Command);
    Builder.Function<&UCheatManager::DestroyPawns>(u"DestroyPawns", Command, u"aClass");
    Builder.Function<&UCheatManager::Summon>(u"Summon", Command, u"ClassName");
    Builder.Function<&UCheatManager::PlayersOnly>(u"PlayersOnly", Command);
    Builder.Function<&UCheatManager::ViewSelf>(u"ViewSelf", Command);
    Builder.Function<&UCheatManager::ViewPlayer>(u"ViewPlayer", Command, u"S");
    Builder.Function<&UCheatManager::ViewActor>(u"ViewActor", Command, u"ActorName");
    Builder.Function<&UCheatManager::ViewClass>(u"ViewClass", Command, u"DesiredClass");
    Builder.Function<&UCheatManager::StreamLevelIn>(u"StreamLevelIn", Command, u"PackageName");
    Builder.Function<&UCheatManager::OnlyLoadLevel>(u"OnlyLoadLevel", Command, u"PackageName");
    Builder.Function<&UCheatManager::StreamLevelOut>(u"StreamLevelOut", Command, u"PackageName");
    Builder.Function<&UCheatManager::ToggleDebugCamera>(u"ToggleDebugCamera", Command);
    Builder.Function<&UCheatManager::ToggleAILogging>(u"ToggleAILogging", Command);
    Builder.Function<&UCheatManager::DebugCapsuleSweep>(u"DebugCapsuleSweep", Command);
    Builder.Function<&UCheatManager::DebugCapsuleSweepSize>(u"DebugCapsuleSweepSize", Command, u"HalfHeight", u"Radius");
    Builder.Function<&UCheatManager::DebugCapsuleSweepChannel>(u"DebugCapsuleSweepChannel", Command, u"Channel");
    Builder.Function<&UCheatManager::DebugCapsuleSweepComplex>(u"DebugCapsuleSweepComplex", Command, u"bTraceComplex");
    Builder.Function<&UCheatManager::DebugCapsuleSweepCapture>(u"DebugCapsuleSweepCapture", Command);
    Builder.Function<&UCheatManager::DebugCapsuleSweepPawn>(u"DebugCapsuleSweepPawn", Command);
    Builder.Function<&UCheatManager::DebugCapsuleSweepClear>(u"DebugCapsuleSweepClear", Command);
    Builder.Function<&UCheatManager::TestCollisionDistance>(u"TestCollisionDistance", Command);
    Builder.Function<&UCheatManager::WidgetReflector>(u"WidgetReflector", Command);
    Builder.Function<&UCheatManager::TextureAtlasVisualizer>(u"TextureAtlasVisualizer", Command);
    Builder.Function<&UCheatManager::FontAtlasVisualizer>(u"FontAtlasVisualizer", Command);
    Builder.Function<&UCheatManager::RebuildNavigation>(u"RebuildNavigation", Command);
    Builder.Function<&UCheatManager::DumpOnlineSessionState>(u"DumpOnlineSessionState", Command);
    Builder.Function<&UCheatManager::DumpVoiceMutingState>(u"DumpVoiceMutingState", Command);
    // BugItGo takes six values: a location followed by pitch, yaw and roll.
    Builder.Function<&UCheatManager::BugItGo>(u"BugItGo", Command, u"X", u"Y", u"Z", u"Pitch", u"Yaw", u"Roll");
    Builder.Function<&UCheatManager::BugIt>(u"BugIt", Command, u"ScreenShotDescription");
    Builder.Function<&UCheatManager::BugItStringCreator>(u"BugItStringCreator", Command, u"ViewLocation", u"ViewRotation",
                                                         u"GoString", u"LocString");
    Builder.Function<&UCheatManager::FlushLog>(u"FlushLog", Command);
    Builder.Function<&UCheatManager::LogLoc>(u"LogLoc", Command);
    Builder.Function<&UCheatManager::InvertMouse>(u"InvertMouse", Command);
    Builder.Function<&UCheatManager::SetMouseSensitivityToDefault>(u"SetMouseSensitivityToDefault", Command);
    Builder.Function<&UCheatManager::SetNavDrawDistance>(u"SetNavDrawDistance", Command, u"DrawDistance");
    Builder.Function<&UCheatManager::SetWorldOrigin>(u"SetWorldOrigin", Command);
}

namespace {
// The teleport trace reaches ten times as far as the target trace used by the damage and destroy
// commands.
constexpr float TeleportTraceDistance = 1000000.0f;
constexpr float TargetTraceDistance = 100000.0f;
// Keeps a teleported pawn off the surface it was aimed at.
constexpr float TeleportSurfaceOffset = 4.0f;
// Slomo clamps into this range, so 0 becomes 0.0001 and 50 becomes 20.
constexpr float MinTimeDilation = 0.0001f;
constexpr float MaxTimeDilation = 20.0f;
// A summoned actor appears in front of the controller, a little above its focal point.
constexpr float SummonDistance = 72.0f;
constexpr float SummonHeight = 15.0f;

// Destroys an actor the way the commands do (not forced over the network, the level marked dirty).
void DestroyByCheat(AActor* Actor) { Actor->Destroy(false, true); }

bool IsPlayerController(AController* Controller) { return Controller && Controller->IsPlayerController(); }

// A pawn goes with its controller unless a player controls it: the player stays in the game.
void DestroyPawnAndAIController(APawn* Pawn) {
    // Only an AI controller is destroyed with its pawn; a player's controller is kept even though
    // its pawn is destroyed.
    if (Pawn->Controller && !IsPlayerController(Pawn->Controller)) DestroyByCheat(Pawn->Controller);
    DestroyByCheat(Pawn);
}

FText ViewingFromText(const FString& Name) {
    // The localized pattern is built once and reused by ViewPlayer and ViewClass.
    static const FText Pattern = FText::CreateLocalizedLiteral(u"Viewing from {0}", u"CheatManager", u"ViewPlayer");
    return FText::Format(Pattern, FText::FromString(Name));
}
} // namespace

// Squared draw distance for navigation debugging, starting at zero.
float GNavDebugDrawDistanceSquared = 0.0f;

UCheatManager::UCheatManager(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // The debug camera toggle spawns this class unless it is changed.
    DebugCameraControllerClass = ADebugCameraController::StaticClass();
}

APlayerController* UCheatManager::GetOuterPlayerController() const {
    UObject* Outer = GetOuter();
    // Each command needs its outer to be a player controller; with any other outer the helpers
    // return null and the commands do nothing.
    return Outer && Outer->IsA<APlayerController>() ? static_cast<APlayerController*>(Outer) : nullptr;
}

UWorld* UCheatManager::ControllerWorld() const {
    APlayerController* Controller = GetOuterPlayerController();
    return Controller ? Controller->GetWorld() : nullptr;
}

APawn* UCheatManager::ControlledPawn() const {
    APlayerController* Controller = GetOuterPlayerController();
    return Controller ? Controller->GetPawn() : nullptr;
}

void UCheatManager::Message(const FString& Text, const TCHAR* Type) const {
    // A null message type is sent as an empty name.
    if (APlayerController* Controller = GetOuterPlayerController()) Controller->ClientMessage(Text, Type ? FName(Type) : FName());
}

// ---- Movement and rules ----

void UCheatManager::God() {
    // God mode is the pawn's bCanBeDamaged flag inverted, toggled on each call.
    APawn* Pawn = ControlledPawn();
    if (!Pawn) {
        Message(u"No APawn* possessed");
        return;
    }
    // The two messages differ in case as players have always seen them.
    if (Pawn->bCanBeDamaged) {
        Pawn->bCanBeDamaged = false;
        Message(u"God mode on");
    } else {
        Pawn->bCanBeDamaged = true;
        Message(u"God Mode off");
    }
}

// The cheat is a client call of the character; in this build it runs here, which also covers a
// pawn that is not locally controlled.
void UCheatManager::Fly() {
    APawn* Pawn = ControlledPawn();
    if (!Pawn) return;
    Message(u"You feel much lighter");
    // Every pawn gets the message, but only characters change movement mode.
    if (auto* Character = Pawn->IsA<ACharacter>() ? static_cast<ACharacter*>(Pawn) : nullptr) Character->ClientCheatFly();
}

void UCheatManager::Ghost() {
    APawn* Pawn = ControlledPawn();
    if (!Pawn) return;
    Message(u"You feel ethereal");
    if (auto* Character = Pawn->IsA<ACharacter>() ? static_cast<ACharacter*>(Pawn) : nullptr) Character->ClientCheatGhost();
}

void UCheatManager::Walk() {
    APawn* Pawn = ControlledPawn();
    // Walk sends no message and ignores pawns that are not characters.
    if (auto* Character = Pawn && Pawn->IsA<ACharacter>() ? static_cast<ACharacter*>(Pawn) : nullptr) Character->ClientCheatWalk();
}

void UCheatManager::Slomo(float T) {
    UWorld* World = ControllerWorld();
    AWorldSettings* Settings = World ? World->GetWorldSettings() : nullptr;
    // Does nothing without world settings; otherwise sets the time dilation directly, with no
    // blend.
    if (Settings) Settings->TimeDilation = FMath::Clamp(T, MinTimeDilation, MaxTimeDilation);
}

void UCheatManager::FreezeFrame(float Delay) {
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    if (!Controller || !World || !World->AuthorityGameMode) return;
    // The controller's default unpause test: it may resume the game it paused itself.
    FWeakObjectPtr WeakController(Controller);
    // The lambda holds only a weak pointer, so once the controller is gone the unpause test
    // returns false; otherwise it returns true only while the world's recorded pauser is this
    // controller's player state.
    World->AuthorityGameMode->RequestPause(Controller, FCanUnpause::CreateLambda([WeakController]() {
        auto* Pauser = static_cast<APlayerController*>(WeakController.Get());
        AWorldSettings* Settings = Pauser ? Pauser->GetWorldSettings() : nullptr;
        return Settings && Settings->Pauser == Pauser->PlayerState;
    }));
    // The world's timed pause (a pause lifted Delay seconds of world time from now) is not part
    // of the world yet: the game stays paused until it is resumed.
    (void)Delay;
}

void UCheatManager::Teleport() {
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    if (!Controller || !World) return;
    FVector ViewLocation;
    FRotator ViewRotation;
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
    APawn* Pawn = Controller->GetPawn();
    // The trace ignores the controller's own pawn so that it cannot hit itself.
    FTraceQueryParams Params(FName(u"TeleportTrace"), true, Pawn);
    FHitResult Hit;
    const FVector End = ViewLocation + ViewRotation.ToDirection() * TeleportTraceDistance;
    // Without a hit the record's location stays the zero vector: the pawn goes to the origin.
    FVector Destination = FVector::ZeroVector;
    if (World->LineTraceSingle(Hit, ViewLocation, End, ECC_Pawn, Params, FTraceResponseParams::Default())) {
        // Example: a hit at (0, 0, 0) on a floor whose normal is (0, 0, 1) sends the pawn to (0,
        // 0, 4).
        Destination = Hit.Location + Hit.Normal * TeleportSurfaceOffset;
    }
    // A debug camera controller has no pawn of its own, so the teleport moves the pawn of the
    // controller it replaced.
    if (!Pawn && Controller->IsA<ADebugCameraController>()) {
        APlayerController* Original = static_cast<ADebugCameraController*>(Controller)->PreviousController;
        Pawn = Original ? Original->GetPawn() : nullptr;
    }
    if (Pawn) Pawn->TeleportToLocation(Destination, Pawn->K2_GetActorRotation());
}

void UCheatManager::ChangeSize(float F) {
    APawn* Pawn = ControlledPawn();
    auto* Character = Pawn && Pawn->IsA<ACharacter>() ? static_cast<ACharacter*>(Pawn) : nullptr;
    if (!Character) return;
    const ACharacter* Defaults = Character->GetClass()->GetDefaultObject<ACharacter>();
    if (Character->CapsuleComponent && Defaults && Defaults->CapsuleComponent) {
        // Sizes are taken from the class defaults, not the current capsule, so calls do not
        // compound. For example, with 34 and 88, F = 2 gives 68 and 176, and a later F = 1
        // restores them.
        Character->CapsuleComponent->SetCapsuleSize(Defaults->CapsuleComponent->GetUnscaledCapsuleRadius() * F,
                                                   Defaults->CapsuleComponent->GetUnscaledCapsuleHalfHeight() * F, true);
    }
    if (Character->Mesh) Character->Mesh->SetRelativeScale3D(FVector(F, F, F));
    // Teleporting to the current spot with checks on makes the resized capsule look for a free
    // spot and move to it; when none is found the character stays where it was.
    Character->TeleportToLocation(Character->K2_GetActorLocation(), Character->K2_GetActorRotation(), false, false);
}

void UCheatManager::PlayersOnly() {
    UWorld* World = ControllerWorld();
    if (!World) return;
    // A pending switch counts as on, so a second call before the world switches cancels it.
    if (World->bOnlyPlayersTick || World->bOnlyPlayersTickPending) {
        World->bOnlyPlayersTick = false;
        World->bOnlyPlayersTickPending = false;
    } else {
        // The world switches at the end of its tick, not inside the tick that ran the command.
        World->bOnlyPlayersTickPending = true;
    }
}

// ---- Targets, destroying and summoning ----

bool UCheatManager::TraceCameraTarget(FHitResult& OutHit) const {
    // The ray starts at the camera and ignores the player's pawn. Success needs a hit with an
    // actor, so callers can use Hit.GetActor() and the controller without checking.
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    if (!Controller || !World || !Controller->PlayerCameraManager) return false;
    const FVector Start = Controller->PlayerCameraManager->GetCameraLocation();
    const FVector End = Start + Controller->PlayerCameraManager->GetCameraRotation().ToDirection() * TargetTraceDistance;
    FTraceQueryParams Params(FName(), true, Controller->GetPawn());
    return World->LineTraceSingle(OutHit, Start, End, ECC_Pawn, Params, FTraceResponseParams::Default()) && OutHit.GetActor();
}

void UCheatManager::DamageTarget(float DamageAmount) {
    FHitResult Hit;
    if (!TraceCameraTarget(Hit)) return;
    APlayerController* Controller = GetOuterPlayerController();
    // A point damage event with its hit and shot direction comes with the damage types; the
    // amount, instigator and causer reach the actor already.
    FDamageEvent Event;
    // The player controller is the instigator and its pawn, which may be null, is the causer.
    Hit.GetActor()->TakeDamage(DamageAmount, Event, Controller, Controller->GetPawn());
}

void UCheatManager::DestroyTarget() {
    FHitResult Hit;
    if (!TraceCameraTarget(Hit)) return;
    AActor* Target = Hit.GetActor();
    // Any hit actor is destroyed, including a pawn a player controls; only an AI controller goes
    // with its pawn.
    if (Target->IsA<APawn>()) {
        AController* TargetController = static_cast<APawn*>(Target)->Controller;
        if (TargetController && !IsPlayerController(TargetController)) DestroyByCheat(TargetController);
    }
    DestroyByCheat(Target);
}

void UCheatManager::DestroyAllPawnsExceptTarget() {
    FHitResult Hit;
    // Does nothing unless the camera points at a pawn; pawns controlled by players and pawns
    // already being destroyed are also spared.
    if (!TraceCameraTarget(Hit) || !Hit.GetActor()->IsA<APawn>()) return;
    const AActor* Target = Hit.GetActor();
    for (FActorIterator It(ControllerWorld(), APawn::StaticClass()); It; ++It) {
        auto* Pawn = static_cast<APawn*>(*It);
        if (Pawn != Target && !Pawn->IsPendingKill() && !IsPlayerController(Pawn->Controller)) DestroyPawnAndAIController(Pawn);
    }
}

void UCheatManager::DestroyAll(UClass* aClass) {
    UWorld* World = ControllerWorld();
    if (!World || !aClass) return;
    for (FActorIterator It(World, aClass); It; ++It) {
        AActor* Actor = *It;
        // Pawns of the class are removed with their AI controllers; other actors, including
        // controllers of the class, are destroyed directly.
        if (Actor->IsPendingKill()) continue;
        if (Actor->IsA<APawn>()) {
            DestroyPawnAndAIController(static_cast<APawn*>(Actor));
        } else {
            DestroyByCheat(Actor);
        }
    }
}

void UCheatManager::DestroyPawns(UClass* aClass) {
    UWorld* World = ControllerWorld();
    if (!World) return;
    // A null class or one that is not a pawn class widens the search to all pawns.
    UClass* Class = aClass && aClass->IsChildOf(APawn::StaticClass()) ? aClass : APawn::StaticClass();
    for (FActorIterator It(World, Class); It; ++It) {
        auto* Pawn = static_cast<APawn*>(*It);
        if (!Pawn->IsPendingKill() && !IsPlayerController(Pawn->Controller)) DestroyPawnAndAIController(Pawn);
    }
}

void UCheatManager::Summon(const FString& ClassName) {
    // Spaces are refused. A name containing a slash must be a full path whose part before the
    // first dot is a valid long package name; for example, "/Game/Foo.Foo_C" checks "/Game/Foo". A
    // short name is searched in any package.
    if (ClassName.IsEmpty() || ClassName.Contains(u" ")) return;
    UClass* Class = nullptr;
    if (ClassName.Contains(u"/")) {
        const int32 Dot = ClassName.Find(u".", ESearchCase::CaseSensitive);
        if (Dot == INDEX_NONE || !FPackageName::CheckLongPackageName(ClassName.Left(Dot), true)) return;
        Class = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, *ClassName));
    } else {
        Class = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ClassName));
    }
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    // Nothing spawns unless the name resolves to an actor class.
    if (!Class || !Class->IsChildOf(AActor::StaticClass()) || !Controller || !World) return;
    const FRotator Rotation = Controller->GetControlRotation();
    // Example: a focal point at the origin facing along yaw 0 spawns at (72, 0, 15).
    const FVector Location = Controller->GetFocalLocation() + Rotation.ToDirection() * SummonDistance + FVector(0, 0, SummonHeight);
    FActorSpawnOptions Options;
    Options.Instigator = Controller->Instigator;
    // Summoned actors are transient, so they are not saved with the level.
    Options.NewObjectFlags = RF_Transient;
    World->SpawnActor(Class, &Location, &Rotation, Options);
}

// ---- Views ----

void UCheatManager::SetViewTarget(AActor* Target) const {
    APlayerController* Controller = GetOuterPlayerController();
    if (!Controller) return;
    FViewTargetTransitionParams Params;
    // Zero blend time switches the view at once.
    Params.BlendTime = 0.0f;
    Params.BlendFunction = VTBlend_Cubic;
    Params.BlendExp = 2.0f;
    Params.bLockOutgoing = false;
    Controller->SetViewTarget(Target, Params);
}

void UCheatManager::ViewSelf() {
    APlayerController* Controller = GetOuterPlayerController();
    if (!Controller) return;
    // The camera mode is restored first; the view returns to the pawn, or to the controller itself
    // when there is no pawn.
    Controller->RestoreCameraMode();
    APawn* Pawn = Controller->GetPawn();
    SetViewTarget(Pawn ? static_cast<AActor*>(Pawn) : Controller);
    static const FText OwnCamera = FText::CreateLocalizedLiteral(u"Viewing from own camera", u"CheatManager", u"OwnCamera");
    Message(OwnCamera.ToString(), u"Event");
}

void UCheatManager::ViewPlayer(const FString& S) {
    UWorld* World = ControllerWorld();
    if (!World) return;
    for (FActorIterator It(World, AController::StaticClass()); It; ++It) {
        auto* Candidate = static_cast<AController*>(*It);
        // Player names match without regard to case. The first match ends the search, and a match
        // without a pawn leaves the view unchanged with no message.
        if (!Candidate->PlayerState || !Candidate->PlayerState->PlayerName.Equals(S, ESearchCase::IgnoreCase)) continue;
        if (APawn* Pawn = Candidate->GetPawn()) {
            Message(ViewingFromText(Candidate->PlayerState->PlayerName).ToString(), u"Event");
            SetViewTarget(Pawn);
        }
        return;
    }
}

void UCheatManager::ViewActor(FName ActorName) {
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    if (!Controller || !World) return;
    for (FActorIterator It(World); It; ++It) {
        AActor* Actor = *It;
        if (Actor->IsPendingKill() || Actor->GetFName() != ActorName) continue;
        SetViewTarget(Actor);
        // An actor view also switches the camera to the ThirdPerson style; the view commands other
        // than ViewActor leave the style alone.
        if (Controller->PlayerCameraManager) Controller->PlayerCameraManager->CameraStyle = FName(u"ThirdPerson");
        return;
    }
}

void UCheatManager::ViewClass(UClass* DesiredClass) {
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    if (!Controller || !World || !DesiredClass) return;
    AActor* Current = Controller->PlayerCameraManager ? Controller->PlayerCameraManager->GetCurrentViewTarget() : nullptr;
    AActor* First = nullptr;
    AActor* Chosen = nullptr;
    bool bPassedCurrent = false;
    // Cycles through live actors of the class in iteration order. For example, with A, B and C and
    // the view on B, C is chosen; on C, the loop ends and A is chosen; with no actor of the class,
    // ViewSelf takes over.
    for (FActorIterator It(World, DesiredClass); It; ++It) {
        AActor* Actor = *It;
        if (Actor->IsPendingKill()) continue;
        if (!First) First = Actor;
        if (bPassedCurrent) {
            Chosen = Actor;
            break;
        }
        bPassedCurrent = Actor == Current;
    }
    // The last one, or a target that is not of the class, starts the cycle again.
    if (!Chosen) Chosen = First;
    if (!Chosen) {
        ViewSelf();
        return;
    }
    // The message shows the object name of the chosen actor, not a player name.
    Message(ViewingFromText(Chosen->GetFName().ToString()).ToString(), u"Event");
    SetViewTarget(Chosen);
}
