// The cheat manager's developer tools: streaming by hand, the debug camera, collision probes,
// position bookmarks and the switches of other systems' tools.
#include "Actors/CheatManager.h"

#include "Actors/DebugCameraController.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Actors/Volume.h"
#include "Components/BrushComponent.h"
#include "Engine/LocalPlayer.h"
#include "Input/InputSettings.h"
#include "Input/Keys.h"
#include "Input/PlayerInput.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Misc/CString.h"
#include "Misc/LogRedirector.h"
#include "World/ActorIterator.h"
#include "World/ActorSpawnOptions.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

// Every message this file writes goes to this one category, which is local to the file: tool
// notices, probe distances and bookmark strings.
DEFINE_LOG_CATEGORY_STATIC(LogCheatManager, Log, All);

namespace {
// A probe list switched on gets this many pawn records to fill.
constexpr int32 PawnSweepRecordCount = 10;
// Volumes farther than this all look equally far to TestCollisionDistance.
constexpr float CollisionDistanceRange = 1000.0f;

// Three numbers of a bookmark text, missing ones 0: "A,B,C" (each after the previous comma), or
// the labelled form the bookmark strings are written in ("X=A Y=B Z=C", "P=A Y=B R=C"), whose
// numbers follow the equals signs. Read only as commas, the written form would send every player
// to the origin.
FVector ReadBookmarkTriple(const FString& Text) {
    // The form is chosen once for the whole text. A single equals sign anywhere switches every
    // step to labelled reading.
    const TCHAR Separator = FCString::Strchr(*Text, u'=') ? u'=' : u',';
    float Values[3] = {0.0f, 0.0f, 0.0f};
    // In the labelled form, reading starts just past the first equals sign, which skips the label
    // before it. In the comma form it starts at the first character.
    const TCHAR* Cursor = Separator == u'=' ? FCString::Strchr(*Text, u'=') + 1 : *Text;
    // Trace for "P=10 Y=20 R=30": Atof reads 10 from "10 Y=20 R=30", the next equals sign leaves
    // "20 R=30", then "30", giving (10,20,30). For "5,6" the third search finds no comma, so the
    // null cursor ends the loop and Z keeps its 0.
    for (int32 Index = 0; Index < 3 && Cursor; ++Index) {
        Values[Index] = FCString::Atof(Cursor);
        Cursor = FCString::Strchr(Cursor, Separator);
        if (Cursor) ++Cursor;
    }
    return FVector(Values[0], Values[1], Values[2]);
}

void LogToolMissing(const TCHAR* Command, const TCHAR* What) {
    FW_LOG(LogCheatManager, Display, u"%s: %s is not part of this build", Command, What);
}
} // namespace

// ---- Streaming by hand ----

void UCheatManager::StreamLevelIn(FName PackageName) { SendLevelStreamingStatus(PackageName, true, true); }
// Loads the package without making it visible, while StreamLevelIn asks for both.
void UCheatManager::OnlyLoadLevel(FName PackageName) { SendLevelStreamingStatus(PackageName, true, false); }
void UCheatManager::StreamLevelOut(FName PackageName) { SendLevelStreamingStatus(PackageName, false, false); }

// Sends the same request to each player controller in the world. With no world nothing is sent.
void UCheatManager::SendLevelStreamingStatus(FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible) {
    UWorld* World = ControllerWorld();
    if (!World) return;
    // "All" is a keyword here. Instead of a package of that name, the request goes out once per
    // streaming level of the world, and null slots are skipped.
    const bool bAll = PackageName == FName(u"All");
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
        auto* Controller = static_cast<APlayerController*>(*It);
        if (!bAll) {
            Controller->ClientUpdateLevelStreamingStatus(PackageName, bShouldBeLoaded, bShouldBeVisible, false, -1);
            continue;
        }
        for (ULevelStreaming* Level : World->StreamingLevels) {
            if (!Level) continue;
            Controller->ClientUpdateLevelStreamingStatus(Level->WorldPackageNameAsName(), bShouldBeLoaded, bShouldBeVisible, false, -1);
        }
    }
}

// ---- Debug camera ----

void UCheatManager::ToggleDebugCamera() {
    APlayerController* Controller = GetOuterPlayerController();
    // A debug camera controller is itself a player controller. An outer controller of that type
    // means the camera is on, so the call switches it off; anything else, including no controller,
    // tries to switch it on.
    if (Controller && Controller->IsA<ADebugCameraController>()) {
        DeactivateDebugCamera();
    } else {
        ActivateDebugCamera();
    }
}

void UCheatManager::ActivateDebugCamera() {
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    // Only a local controller with an attached player can hand that player to the camera. On any
    // other controller the call does nothing.
    if (!Controller || !Controller->Player || !Controller->IsLocalPlayerController() || !World) return;
    // The camera controller is spawned once and kept, so later activations reuse it.
    if (!DebugCameraControllerRef) {
        // A class that is unset or not derived from the debug camera controller is refused, and
        // nothing is spawned.
        UClass* Class = DebugCameraControllerClass && DebugCameraControllerClass->IsChildOf(ADebugCameraController::StaticClass())
                            ? DebugCameraControllerClass
                            : nullptr;
        if (!Class) return;
        FActorSpawnOptions Options;
        Options.Instigator = Controller->Instigator;
        Options.NewObjectFlags = RF_Transient;
        auto* Spawned = static_cast<ADebugCameraController*>(World->SpawnActor(Class, nullptr, nullptr, Options));
        if (!Spawned) return;
        // Components are initialised by hand when spawning has not already done so, before the
        // camera is activated.
        if (!Spawned->IsActorInitialized()) Spawned->PostInitializeComponents();
        DebugCameraControllerRef = Spawned;
    }
    // The camera is activated with the original controller before the player is moved to it.
    DebugCameraControllerRef->ActivateDebugCamera(Controller);
    DebugCameraControllerRef->AttachPlayer(Controller->Player);
}

void UCheatManager::DeactivateDebugCamera() {
    APlayerController* Controller = GetOuterPlayerController();
    // Has no effect when the outer controller is not a debug camera controller, as when the camera
    // is already off.
    if (Controller && Controller->IsA<ADebugCameraController>()) ::DisableDebugCamera(static_cast<ADebugCameraController*>(Controller));
}

// ---- Collision probes ----

void UCheatManager::DebugCapsuleSweep() {
    // Switching on appends a fresh record and points the index at it. Switching off removes the
    // record at that index, if it exists, and gives back spare memory.
    bCapsuleSweepEnabled = !bCapsuleSweepEnabled;
    if (bCapsuleSweepEnabled) {
        // The index is taken before the append, so it equals the new record's position: with 2
        // records it becomes 2 and the array grows to 3.
        CurrentSweepIndex = CapsuleSweepRecords.Num();
        CapsuleSweepRecords.AddDefaulted(1);
    } else if (CapsuleSweepRecords.IsValidIndex(CurrentSweepIndex)) {
        CapsuleSweepRecords.RemoveAt(CurrentSweepIndex);
        CapsuleSweepRecords.Shrink();
    }
}

// Both values are stored as given, with no check for zero or negative sizes.
void UCheatManager::DebugCapsuleSweepSize(float HalfHeight, float Radius) {
    CapsuleSweepHalfHeight = HalfHeight;
    CapsuleSweepRadius = Radius;
}

void UCheatManager::DebugCapsuleSweepChannel(ECollisionChannel Channel) { CapsuleSweepChannel = Channel; }

void UCheatManager::DebugCapsuleSweepComplex(bool bTraceComplex) { bCapsuleSweepComplex = bTraceComplex; }

void UCheatManager::DebugCapsuleSweepCapture() {
    // Capture keeps the index on the last record by advancing and appending together. For example,
    // index 3 with 4 records becomes index 4 with 5.
    ++CurrentSweepIndex;
    CapsuleSweepRecords.AddDefaulted(1);
}

void UCheatManager::DebugCapsuleSweepPawn() {
    bCapsuleSweepPawns = !bCapsuleSweepPawns;
    if (!bCapsuleSweepPawns) return;
    // Each switch-on restarts filling at the first pawn record. Records are created only when the
    // list is empty, so an earlier list is reused.
    CurrentPawnSweepIndex = 0;
    if (PawnSweepRecords.Num() == 0) PawnSweepRecords.AddDefaulted(PawnSweepRecordCount);
}

void UCheatManager::DebugCapsuleSweepClear() {
    // After clearing, a probe that is still on gets fresh records at index 0: one capsule record,
    // or PawnSweepRecordCount pawn records.
    CurrentSweepIndex = 0;
    CurrentPawnSweepIndex = 0;
    CapsuleSweepRecords.Empty();
    PawnSweepRecords.Empty();
    if (bCapsuleSweepEnabled) CapsuleSweepRecords.AddDefaulted(1);
    if (bCapsuleSweepPawns) PawnSweepRecords.AddDefaulted(PawnSweepRecordCount);
}

// Persistent debug lines are not drawn in this build, so each volume's distance goes to the log
// with the share of the range the line colour would show (0 near, 1 far).
void UCheatManager::TestCollisionDistance() {
    APlayerController* Controller = GetOuterPlayerController();
    UWorld* World = ControllerWorld();
    if (!Controller || !World) return;
    FVector ViewLocation;
    FRotator ViewRotation;
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
    for (FActorIterator It(World, AVolume::StaticClass()); It; ++It) {
        auto* Volume = static_cast<AVolume*>(*It);
        // Volumes without a brush component are skipped.
        if (!Volume->BrushComponent) continue;
        // The distance is clamped before the share is taken. A distance of 250 logs 0.25, 1500
        // logs 1000 and 1.0, and anything below zero logs 0.
        const float Distance = FMath::Clamp(Volume->BrushComponent->GetDistanceToCollision(ViewLocation), 0.0f, CollisionDistanceRange);
        FW_LOG(LogCheatManager, Display, u"%s: distance %f (%f of range)", *Volume->GetFName().ToString(), Distance,
               Distance / CollisionDistanceRange);
    }
}

// ---- Tools of other systems ----

void UCheatManager::WidgetReflector() { LogToolMissing(u"WidgetReflector", u"the widget reflector"); }
// These commands only write one Display line naming the command and the tool; nothing else
// changes.
void UCheatManager::TextureAtlasVisualizer() { LogToolMissing(u"TextureAtlasVisualizer", u"the widget reflector"); }
void UCheatManager::FontAtlasVisualizer() { LogToolMissing(u"FontAtlasVisualizer", u"the widget reflector"); }
void UCheatManager::RebuildNavigation() { LogToolMissing(u"RebuildNavigation", u"the navigation system"); }
void UCheatManager::DumpOnlineSessionState() { LogToolMissing(u"DumpOnlineSessionState", u"the online session interface"); }
void UCheatManager::SetWorldOrigin() { LogToolMissing(u"SetWorldOrigin", u"world origin shifting"); }

void UCheatManager::InvertMouse() {
    APlayerController* Controller = GetOuterPlayerController();
    // Flips the inversion of the vertical mouse axis, so a second call undoes the first.
    if (Controller && Controller->PlayerInput) Controller->PlayerInput->InvertAxisKey(EKeys::MouseY);
}

void UCheatManager::SetMouseSensitivityToDefault() {
    APlayerController* Controller = GetOuterPlayerController();
    if (!Controller || !Controller->PlayerInput) return;
    // The sensitivity comes from the first MouseX entry in the input settings. Without such an
    // entry, the player's sensitivity stays as it is.
    for (const FInputAxisConfigEntry& Entry : UInputSettings::Get()->AxisConfig) {
        if (Entry.AxisKeyName != EKeys::MouseX.GetFName()) continue;
        Controller->PlayerInput->SetMouseSensitivity(Entry.AxisProperties.Sensitivity);
        return;
    }
}

// The distance is stored squared, so a draw distance of 100 becomes 10000.
void UCheatManager::SetNavDrawDistance(float DrawDistance) { GNavDebugDrawDistanceSquared = DrawDistance * DrawDistance; }

void UCheatManager::FlushLog() { FLogRedirector::Get().Flush(); }

// ---- Position bookmarks ----

void UCheatManager::BugItGo(float X, float Y, float Z, float Pitch, float Yaw, float Roll) {
    BugItApply(FVector(X, Y, Z), FRotator(Pitch, Yaw, Roll));
}

void UCheatManager::BugItGoFromText(const FString& TheLocation, const FString& TheRotation) {
    // Both texts go through ReadBookmarkTriple, so the comma form and the labelled form written by
    // BugItStringCreator both work, with missing numbers read as 0.
    const FVector Location = ReadBookmarkTriple(TheLocation);
    const FVector Angles = ReadBookmarkTriple(TheRotation);
    BugItApply(Location, FRotator(Angles.X, Angles.Y, Angles.Z));
}

void UCheatManager::BugItApply(const FVector& TheLocation, const FRotator& TheRotation) {
    APlayerController* Controller = GetOuterPlayerController();
    if (!Controller) return;
    // Ghost first, so the pawn is not stopped or pushed by what stands at the bookmark.
    Ghost();
    // Without a pawn only the control rotation changes, and the location is not used.
    if (APawn* Pawn = Controller->GetPawn()) {
        Pawn->TeleportToLocation(TheLocation, TheRotation, false, false);
        Pawn->ApplyControlRotation(TheRotation, 0.0f);
    }
    Controller->SetControlRotation(TheRotation);
}

void UCheatManager::BugItStringCreator(FVector ViewLocation, FRotator ViewRotation, FString& GoString, FString& LocString) {
    // The go string is a console command with the six numbers in BugItGo's argument order, so
    // running it calls BugItGo with this place.
    GoString = FString::Printf(u"BugItGo %f %f %f %f %f %f", ViewLocation.X, ViewLocation.Y, ViewLocation.Z, ViewRotation.Pitch,
                               ViewRotation.Yaw, ViewRotation.Roll);
    const FString Location = FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", ViewLocation.X, ViewLocation.Y, ViewLocation.Z);
    const FString Rotation = FString::Printf(u"P=%f Y=%f R=%f", ViewRotation.Pitch, ViewRotation.Yaw, ViewRotation.Roll);
    // The location string carries two "?Key=Value" options whose values are the labelled triples
    // ReadBookmarkTriple reads. A view at (1,2,3) gives "?BugLoc=X=1.000 Y=2.000
    // Z=3.000?BugRot=P=..." with the rotation following.
    LocString = FString::Printf(u"?BugLoc=%s?BugRot=%s", *Location, *Rotation);
}

void UCheatManager::CurrentBookmark(FString& OutGoString, FString& OutLocString) {
    FVector Location = FVector::ZeroVector;
    FRotator Rotation(0, 0, 0);
    if (APlayerController* Controller = GetOuterPlayerController()) {
        // The rotation comes from the view point. When a pawn exists, its actor location replaces
        // the view location. With no controller, both stay zero.
        Controller->GetPlayerViewPoint(Location, Rotation);
        if (APawn* Pawn = Controller->GetPawn()) Location = Pawn->K2_GetActorLocation();
    }
    BugItStringCreator(Location, Rotation, OutGoString, OutLocString);
}

void UCheatManager::BugIt(const FString& ScreenShotDescription) {
    APlayerController* Controller = GetOuterPlayerController();
    if (!Controller) return;
    // The screenshot command is issued before the bookmark strings are built, and those strings
    // then go to BugItWorker with the same description.
    Controller->ConsoleCommand(FString::Printf(u"BUGSCREENSHOTWITHHUDINFO %s", *ScreenShotDescription), true);
    FString GoString;
    FString LocString;
    CurrentBookmark(GoString, LocString);
    BugItWorker(ScreenShotDescription, GoString, LocString);
}

// The command is named for logging the place, so the strings go to the log rather than nowhere.
void UCheatManager::LogLoc() {
    FString GoString;
    FString LocString;
    CurrentBookmark(GoString, LocString);
    FW_LOG(LogCheatManager, Display, u"%s", *GoString);
    FW_LOG(LogCheatManager, Display, u"%s", *LocString);
}
