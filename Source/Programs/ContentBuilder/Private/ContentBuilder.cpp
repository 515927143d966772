#include "ContentBuilder.h"

#include "Actors/Actor.h"
#include "Actors/GameMode.h"
#include "Actors/PhysicsVolume.h"
#include "Actors/PlayerStart.h"
#include "Actors/Volume.h"
#include "Collision/CollisionProfile.h"
#include "Components/BrushComponent.h"
#include "Engine/EngineDefaultObjects.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Physics/BodySetup.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"
#include "World/World.h"
#include "World/WorldSettings.h"

namespace ContentBuilderDetail {

constexpr const TCHAR* GEngineSection = u"/Script/Engine.Engine";
constexpr const TCHAR* GMapsSection = u"/Script/EngineSettings.GameMapsSettings";

// "/Root/Path/Name.Object" below Root: the package ("/Root/Path/Name"), the object's name and the
// file below ContentDir. False when the path is not below Root.
struct FContentPath {
    FString Package;
    FString Object;
    FString File;
};
bool SplitContentPath(const FString& Path, const TCHAR* Root, const FString& ContentDir, const FString& Extension,
                      FContentPath& Out) {
    const FString RootText(Root);
    if (!Path.StartsWith(RootText) || Path.Len() <= RootText.Len()) return false;
    int32 Dot = INDEX_NONE;
    Path.FindLastChar(u'.', Dot);
    Out.Package = Dot == INDEX_NONE ? Path : Path.Left(Dot);
    Out.Object = Dot == INDEX_NONE ? Out.Package.Mid(Out.Package.Find(u"/", ESearchCase::CaseSensitive, ESearchDir::FromEnd) + 1)
                                   : Path.Mid(Dot + 1);
    FString Dir = ContentDir;
    if (!Dir.EndsWith(u"/")) Dir += u"/";
    Out.File = Dir + Out.Package.Mid(RootText.Len()) + Extension;
    return !Out.Object.IsEmpty();
}

bool Save(UPackage* Package, const FString& File, FString& OutError) {
    const FSavePackageResult Result = SavePackage(Package, *File);
    if (!Result) OutError = FString::Printf(u"Could not write %s: %s", *File, *Result.Error);
    return bool(Result);
}

// The class each piece is made of: the room's solid pieces block everything, the water is a
// physics volume that says it is water.
UClass* PieceClass(ERoomPiece Piece) {
    switch (Piece) {
    case ERoomPiece::PlayerStart: return APlayerStart::StaticClass();
    case ERoomPiece::Water: return APhysicsVolume::StaticClass();
    default: return ABlockingVolume::StaticClass();
    }
}

// The brush's collision: one box of the piece's size around the actor's origin, so the body made
// when the brush registers is the piece itself (the brush has no polygon model to build one from).
void GiveBrushABox(ABrush& Brush, const FVector& HalfExtent) {
    UBodySetup* Setup = NewObject<UBodySetup>(Brush.BrushComponent, UBodySetup::StaticClass(), FName(u"BodySetup"));
    FKBoxElem Box;
    Box.X = HalfExtent.X * 2.0f;
    Box.Y = HalfExtent.Y * 2.0f;
    Box.Z = HalfExtent.Z * 2.0f;
    Setup->AggGeom.BoxElems.Add(Box);
    Setup->CollisionTraceFlag = CTF_UseSimpleAsComplex;
    Brush.BrushComponent->BrushBodySetup = Setup;
}

AActor* SpawnPiece(UWorld* World, const FRoomBox& Box) {
    AActor* Actor = World->SpawnActor(PieceClass(Box.Piece), FName(Box.Name));
    if (!Actor || !Actor->RootComponent) return nullptr;
    if (Box.Piece != ERoomPiece::PlayerStart) {
        ABrush* Brush = static_cast<ABrush*>(Actor);
        if (!Brush->BrushComponent) return nullptr;
        GiveBrushABox(*Brush, Box.HalfExtent);
    }
    if (Box.Piece == ERoomPiece::Water) static_cast<APhysicsVolume*>(Actor)->bWaterVolume = 1;
    Actor->SetActorTransform(FTransform(FQuat::Identity, Box.Center));
    return Actor;
}

// A piece whose class names a collision profile the profile table does not have keeps its own
// responses (block everything), which the game would not correct: water would be a wall.
bool HasConfiguredCollision(const AActor& Actor) {
    const USceneComponent* Root = Actor.RootComponent;
    return !Root->IsA(UPrimitiveComponent::StaticClass()) ||
           static_cast<const UPrimitiveComponent*>(Root)->GetCollisionProfileName() != UCollisionProfile::CustomCollisionProfileName();
}

} // namespace ContentBuilderDetail

using namespace ContentBuilderDetail;

const TArray<FRoomBox>& DefaultRoomLayout() {
    // A 10 m square room with 3 m walls; the floor's top is at z = 0.
    static const TArray<FRoomBox> Layout = {
        {u"Floor", ERoomPiece::Floor, FVector(0, 0, -10), FVector(520, 520, 10)},
        {u"WallNorth", ERoomPiece::Wall, FVector(0, 510, 150), FVector(520, 10, 150)},
        {u"WallSouth", ERoomPiece::Wall, FVector(0, -510, 150), FVector(520, 10, 150)},
        {u"WallEast", ERoomPiece::Wall, FVector(510, 0, 150), FVector(10, 500, 150)},
        {u"WallWest", ERoomPiece::Wall, FVector(-510, 0, 150), FVector(10, 500, 150)},
        // Low enough to walk up, high enough that walking feels it.
        {u"Step", ERoomPiece::Step, FVector(250, 0, 15), FVector(50, 100, 15)},
        // Too high to step onto: it has to be jumped or climbed.
        {u"Ledge", ERoomPiece::Ledge, FVector(0, 400, 60), FVector(300, 100, 60)},
        {u"PlayerStart", ERoomPiece::PlayerStart, FVector(0, -300, 100), FVector(0, 0, 0)},
        {u"Water", ERoomPiece::Water, FVector(-400, -400, 50), FVector(100, 100, 50)},
    };
    return Layout;
}

bool WriteEngineDefaultObjects(const FConfigFile& Config, const FString& EngineContentDir, FString& OutError) {
    for (const FEngineDefaultObjectSlot& Slot : EngineDefaultObjectSlots()) {
        FString Path;
        if (!Config.GetString(GEngineSection, Slot.NameKey, Path) || Path.IsEmpty()) continue;
        FContentPath Where;
        if (!SplitContentPath(Path, u"/Engine/", EngineContentDir, FPackageName::GetAssetPackageExtension(), Where)) {
            OutError = FString::Printf(u"%s=%s is not an object path below /Engine/", Slot.NameKey, *Path);
            return false;
        }
        UPackage* Package = CreatePackageObject(nullptr, *Where.Package);
        NewObject<UObject>(Package, Slot.ObjectClass(), FName(*Where.Object), EObjectFlags(RF_Public | RF_Standalone));
        if (!Save(Package, Where.File, OutError)) return false;
    }
    return true;
}

bool WriteDefaultMap(const FConfigFile& Config, const FString& GameContentDir, FString& OutError) {
    FString MapName, GameModeName;
    Config.GetString(GMapsSection, u"GameDefaultMap", MapName);
    Config.GetString(GMapsSection, u"GlobalDefaultGameMode", GameModeName);
    FContentPath Where;
    if (!SplitContentPath(MapName, u"/Game/", GameContentDir, FPackageName::GetMapPackageExtension(), Where)) {
        OutError = FString::Printf(u"GameDefaultMap '%s' is not a map below /Game/", *MapName);
        return false;
    }
    UClass* GameMode = GameModeName.IsEmpty() ? nullptr
                                              : StaticLoadClassOfBase(AGameMode::StaticClass(), nullptr, *GameModeName);
    if (!GameMode) {
        OutError = FString::Printf(u"GlobalDefaultGameMode '%s' names no game mode class", *GameModeName);
        return false;
    }

    // A map of that name still in memory (written or loaded before) keeps its world: a second
    // one made in its package would replace the live one.
    UObject* Loaded = StaticFindObject(UPackage::StaticClass(), nullptr, *Where.Package);
    if (Loaded && UWorld::FindWorldInPackage(static_cast<UPackage*>(Loaded))) {
        OutError = FString::Printf(u"The world of %s could not be made: the map is still loaded", *Where.Package);
        return false;
    }
    UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, *Where.Package));
    World->GetWorldSettings()->DefaultGameMode = GameMode;
    bool bSpawned = true;
    for (const FRoomBox& Box : DefaultRoomLayout()) {
        const AActor* Piece = SpawnPiece(World, Box);
        if (Piece && HasConfiguredCollision(*Piece)) continue;
        OutError = FString::Printf(Piece ? u"The collision profile of the piece %s is not in the configured profile table"
                                         : u"The piece %s of the default map could not be spawned",
                                   Box.Name);
        bSpawned = false;
        break;
    }
    const bool bSaved = bSpawned ? Save(static_cast<UPackage*>(World->GetOuter()), Where.File, OutError) : false;
    World->CleanupWorld();
    World->RemoveFromRoot();
    return bSaved;
}
