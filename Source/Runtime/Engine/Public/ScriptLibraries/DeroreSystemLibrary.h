// UDeroreSystemLibrary: the engine services scripts call: latent delays and component moves,
// timers, collision traces and overlaps, properties by name and object tools, debug drawing, and
// platform, console and game information. Stateless natives; those taking WorldContextObject do
// nothing (and return their neutral value) without a world. Bad input never stops a native.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Engine/LatentActionManager.h"
#include "Internationalization/Text.h"
#include "Math/Color.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "Tick/TimerManager.h"
#include "UObject/NameTypes.h"

class AActor;
class APlayerController;
class UActorComponent;
class UClass;
class UPrimitiveComponent;
class USceneComponent;
class UWorld;
struct FHitResult;
struct FPlane;
enum ECollisionChannel : uint8;
enum EObjectTypeQuery : uint8;
enum ETraceTypeQuery : uint8;

enum class EMoveComponentAction : uint8 { Move = 0, Stop = 1, Return = 2 };
enum class EDrawDebugTrace : uint8 { None = 0, ForOneFrame = 1, ForDuration = 2, Persistent = 3 };
enum EOverlapFilterOption : uint8 { OverlapFilter_All = 0, OverlapFilter_DynamicOnly = 1, OverlapFilter_StaticOnly = 2 };
enum class EQuitPreference : uint8 { Quit = 0, Background = 1 };

// A bounded history of float samples for debug graphs, newest first.
struct FDebugFloatHistory {
    TArray<float> Samples;
    float MaxSamples = 100.0f;
    float MinValue = 0.0f;
    float MaxValue = 0.0f;
    bool bAutoAdjustMinMax = true;

    // Inserts Value first (clamped to the range unless the range follows the samples) and drops
    // the oldest samples beyond MaxSamples.
    void AddSample(float Value);
};

class UDeroreSystemLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreSystemLibrary, UBlueprintFunctionLibrary)

public:
    // The world of a context object; null without one.
    static UWorld* WorldOfContext(const UObject* WorldContextObject);

    // ---- Latent delays and moves (DeroreSystemLibraryLatent.cpp) ----
    // Resumes the call site after Duration seconds of its world; a call while its countdown runs
    // changes nothing. Never resumes synchronously (Duration <= 0 resumes at the next update).
    static void Delay(UObject* WorldContextObject, float Duration, FLatentActionInfo LatentInfo);
    // As Delay, but a call while the countdown runs restarts it at Duration.
    static void RetriggerableDelay(UObject* WorldContextObject, float Duration, FLatentActionInfo LatentInfo);
    // Starts, retargets (Move), stops (Stop) or reverses (Return) a move of Component's relative
    // location and rotation over OverTime seconds; resumes the call site when it ends. Nothing for
    // a null component or one without a world.
    static void MoveComponentTo(USceneComponent* Component, FVector TargetRelativeLocation, FRotator TargetRelativeRotation,
                                bool bEaseOut, bool bEaseIn, float OverTime, EMoveComponentAction MoveAction,
                                FLatentActionInfo LatentInfo);

    // ---- Timers by function name or script delegate (DeroreSystemLibraryTimers.cpp) ----
    // A timer calls a function without parameters; naming one with parameters does nothing. Set
    // restarts an existing timer of the same object and function; Time <= 0 only clears it.
    static void K2_SetTimer(UObject* Object, FString FunctionName, float Time, bool bLooping);
    static void K2_SetTimerDelegate(FTimerDynamicDelegate Delegate, float Time, bool bLooping);
    static void K2_ClearTimer(UObject* Object, FString FunctionName);
    static void K2_ClearTimerDelegate(FTimerDynamicDelegate Delegate);
    static void K2_PauseTimer(UObject* Object, FString FunctionName);
    static void K2_PauseTimerDelegate(FTimerDynamicDelegate Delegate);
    static void K2_UnPauseTimer(UObject* Object, FString FunctionName);
    static void K2_UnPauseTimerDelegate(FTimerDynamicDelegate Delegate);
    static bool K2_IsTimerActive(UObject* Object, FString FunctionName);
    static bool K2_IsTimerActiveDelegate(FTimerDynamicDelegate Delegate);
    static bool K2_IsTimerPaused(UObject* Object, FString FunctionName);
    static bool K2_IsTimerPausedDelegate(FTimerDynamicDelegate Delegate);
    static bool K2_TimerExists(UObject* Object, FString FunctionName);
    static bool K2_TimerExistsDelegate(FTimerDynamicDelegate Delegate);
    // Seconds; 0 for an unbound delegate or an object without a world, -1 without a timer.
    static float K2_GetTimerElapsedTime(UObject* Object, FString FunctionName);
    static float K2_GetTimerElapsedTimeDelegate(FTimerDynamicDelegate Delegate);
    static float K2_GetTimerRemainingTime(UObject* Object, FString FunctionName);
    static float K2_GetTimerRemainingTimeDelegate(FTimerDynamicDelegate Delegate);

    // ---- Traces and overlaps (DeroreSystemLibraryTraces.cpp) ----
    // Traces answer the world query's result: a blocking hit (single, and multi by channel) or any
    // hit (multi by object types). Without a world, or with an empty object-type or channel list,
    // they answer false and leave OutHit / OutHits as they were. bIgnoreSelf ignores the context
    // actor (or the first actor among the context's outers). DrawDebugType records the trace in
    // the world's debug batches: red up to the hit, green after it, a point at each impact.
    using FActorList = TArray<AActor*>;
    using FObjectTypes = TArray<EObjectTypeQuery>;
    using FChannels = TArray<ECollisionChannel>;
    static bool LineTraceSingle_NEW(UObject* WorldContextObject, const FVector Start, const FVector End, ETraceTypeQuery TraceChannel,
                                    bool bTraceComplex, const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                    FHitResult& OutHit, bool bIgnoreSelf);
    static bool LineTraceMulti_NEW(UObject* WorldContextObject, const FVector Start, const FVector End, ETraceTypeQuery TraceChannel,
                                   bool bTraceComplex, const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                   TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool SphereTraceSingle_NEW(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                      ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                      EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool SphereTraceMulti_NEW(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                     ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                     EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool CapsuleTraceSingle_NEW(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius, float HalfHeight,
                                       ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                       EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool CapsuleTraceMulti_NEW(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius, float HalfHeight,
                                      ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                      EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool BoxTraceSingle(UObject* WorldContextObject, const FVector Start, const FVector End, const FVector HalfSize,
                               const FRotator Orientation, ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                               EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool BoxTraceMulti(UObject* WorldContextObject, const FVector Start, const FVector End, const FVector HalfSize,
                              const FRotator Orientation, ETraceTypeQuery TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                              EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);

    static bool LineTraceSingle_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, ECollisionChannel TraceChannel,
                                           bool bTraceComplex, const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                           FHitResult& OutHit, bool bIgnoreSelf);
    static bool LineTraceMulti_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, ECollisionChannel TraceChannel,
                                          bool bTraceComplex, const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                          TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool SphereTraceSingle_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                             ECollisionChannel TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                             EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool SphereTraceMulti_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                            ECollisionChannel TraceChannel, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                            EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool CapsuleTraceSingle_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                              float HalfHeight, ECollisionChannel TraceChannel, bool bTraceComplex,
                                              const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, FHitResult& OutHit,
                                              bool bIgnoreSelf);
    static bool CapsuleTraceMulti_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                             float HalfHeight, ECollisionChannel TraceChannel, bool bTraceComplex,
                                             const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits,
                                             bool bIgnoreSelf);

    static bool LineTraceSingleForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, const FObjectTypes& ObjectTypes,
                                          bool bTraceComplex, const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                          FHitResult& OutHit, bool bIgnoreSelf);
    static bool LineTraceMultiForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, const FObjectTypes& ObjectTypes,
                                         bool bTraceComplex, const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                         TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool SphereTraceSingleForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                            const FObjectTypes& ObjectTypes, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                            EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool SphereTraceMultiForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                           const FObjectTypes& ObjectTypes, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                           EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool CapsuleTraceSingleForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                             float HalfHeight, const FObjectTypes& ObjectTypes, bool bTraceComplex,
                                             const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, FHitResult& OutHit,
                                             bool bIgnoreSelf);
    static bool CapsuleTraceMultiForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                            float HalfHeight, const FObjectTypes& ObjectTypes, bool bTraceComplex,
                                            const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits,
                                            bool bIgnoreSelf);
    static bool BoxTraceSingleForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, const FVector HalfSize,
                                         const FRotator Orientation, const FObjectTypes& ObjectTypes, bool bTraceComplex,
                                         const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, FHitResult& OutHit,
                                         bool bIgnoreSelf);
    static bool BoxTraceMultiForObjects(UObject* WorldContextObject, const FVector Start, const FVector End, const FVector HalfSize,
                                        const FRotator Orientation, const FObjectTypes& ObjectTypes, bool bTraceComplex,
                                        const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits,
                                        bool bIgnoreSelf);

    static bool LineTraceSingleByObject_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End,
                                                   const FChannels& ObjectsToTrace, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                                   EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool LineTraceMultiByObject_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End,
                                                  const FChannels& ObjectsToTrace, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                                  EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool SphereTraceSingleByObject_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                                     const FChannels& ObjectsToTrace, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                                     EDrawDebugTrace DrawDebugType, FHitResult& OutHit, bool bIgnoreSelf);
    static bool SphereTraceMultiByObject_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                                    const FChannels& ObjectsToTrace, bool bTraceComplex, const FActorList& ActorsToIgnore,
                                                    EDrawDebugTrace DrawDebugType, TArray<FHitResult>& OutHits, bool bIgnoreSelf);
    static bool CapsuleTraceSingleByObject_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                                      float HalfHeight, const FChannels& ObjectsToTrace, bool bTraceComplex,
                                                      const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType, FHitResult& OutHit,
                                                      bool bIgnoreSelf);
    static bool CapsuleTraceMultiByObject_DEPRECATED(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius,
                                                     float HalfHeight, const FChannels& ObjectsToTrace, bool bTraceComplex,
                                                     const FActorList& ActorsToIgnore, EDrawDebugTrace DrawDebugType,
                                                     TArray<FHitResult>& OutHits, bool bIgnoreSelf);

    // Overlaps fill OutComponents / OutActors (emptied first; each actor once, in order of first
    // appearance) and answer whether anything was found. _NEW natives filter by object types,
    // _DEPRECATED ones by EOverlapFilterOption.
    using FComponentList = TArray<UPrimitiveComponent*>;
    static bool BoxOverlapComponents_NEW(UObject* WorldContextObject, const FVector BoxPos, FVector Extent, const FObjectTypes& ObjectTypes,
                                         UClass* ComponentClassFilter, const FActorList& ActorsToIgnore, FComponentList& OutComponents);
    static bool SphereOverlapComponents_NEW(UObject* WorldContextObject, const FVector SpherePos, float SphereRadius,
                                            const FObjectTypes& ObjectTypes, UClass* ComponentClassFilter, const FActorList& ActorsToIgnore,
                                            FComponentList& OutComponents);
    static bool CapsuleOverlapComponents_NEW(UObject* WorldContextObject, const FVector CapsulePos, float Radius, float HalfHeight,
                                             const FObjectTypes& ObjectTypes, UClass* ComponentClassFilter, const FActorList& ActorsToIgnore,
                                             FComponentList& OutComponents);
    static bool ComponentOverlapComponents_NEW(UPrimitiveComponent* Component, const FTransform& ComponentTransform,
                                               const FObjectTypes& ObjectTypes, UClass* ComponentClassFilter,
                                               const FActorList& ActorsToIgnore, FComponentList& OutComponents);
    static bool BoxOverlapComponents_DEPRECATED(UObject* WorldContextObject, const FVector BoxPos, FVector Extent, EOverlapFilterOption Filter,
                                                UClass* ComponentClassFilter, const FActorList& ActorsToIgnore, FComponentList& OutComponents);
    static bool SphereOverlapComponents_DEPRECATED(UObject* WorldContextObject, const FVector SpherePos, float SphereRadius,
                                                   EOverlapFilterOption Filter, UClass* ComponentClassFilter, const FActorList& ActorsToIgnore,
                                                   FComponentList& OutComponents);
    static bool CapsuleOverlapComponents_DEPRECATED(UObject* WorldContextObject, const FVector CapsulePos, float Radius, float HalfHeight,
                                                    EOverlapFilterOption Filter, UClass* ComponentClassFilter,
                                                    const FActorList& ActorsToIgnore, FComponentList& OutComponents);
    static bool ComponentOverlapComponents_DEPRECATED(UPrimitiveComponent* Component, const FTransform& ComponentTransform,
                                                      EOverlapFilterOption Filter, UClass* ComponentClassFilter,
                                                      const FActorList& ActorsToIgnore, FComponentList& OutComponents);
    static bool BoxOverlapActors_NEW(UObject* WorldContextObject, const FVector BoxPos, FVector BoxExtent, const FObjectTypes& ObjectTypes,
                                     UClass* ActorClassFilter, const FActorList& ActorsToIgnore, FActorList& OutActors);
    static bool SphereOverlapActors_NEW(UObject* WorldContextObject, const FVector SpherePos, float SphereRadius,
                                        const FObjectTypes& ObjectTypes, UClass* ActorClassFilter, const FActorList& ActorsToIgnore,
                                        FActorList& OutActors);
    static bool CapsuleOverlapActors_NEW(UObject* WorldContextObject, const FVector CapsulePos, float Radius, float HalfHeight,
                                         const FObjectTypes& ObjectTypes, UClass* ActorClassFilter, const FActorList& ActorsToIgnore,
                                         FActorList& OutActors);
    static bool ComponentOverlapActors_NEW(UPrimitiveComponent* Component, const FTransform& ComponentTransform, const FObjectTypes& ObjectTypes,
                                           UClass* ActorClassFilter, const FActorList& ActorsToIgnore, FActorList& OutActors);
    static bool BoxOverlapActors_DEPRECATED(UObject* WorldContextObject, const FVector BoxPos, FVector BoxExtent, EOverlapFilterOption Filter,
                                            UClass* ActorClassFilter, const FActorList& ActorsToIgnore, FActorList& OutActors);
    static bool SphereOverlapActors_DEPRECATED(UObject* WorldContextObject, const FVector SpherePos, float SphereRadius,
                                               EOverlapFilterOption Filter, UClass* ActorClassFilter, const FActorList& ActorsToIgnore,
                                               FActorList& OutActors);
    static bool CapsuleOverlapActors_DEPRECATED(UObject* WorldContextObject, const FVector CapsulePos, float Radius, float HalfHeight,
                                                EOverlapFilterOption Filter, UClass* ActorClassFilter, const FActorList& ActorsToIgnore,
                                                FActorList& OutActors);
    static bool ComponentOverlapActors_DEPRECATED(UPrimitiveComponent* Component, const FTransform& ComponentTransform,
                                                  EOverlapFilterOption Filter, UClass* ActorClassFilter, const FActorList& ActorsToIgnore,
                                                  FActorList& OutActors);
    // The components' owners, each once, in order of first appearance, passing the class filter.
    static void GetActorListFromComponentList(const FComponentList& ComponentList, UClass* ActorClassFilter, FActorList& OutActorList);

    // ---- Debug drawing (DeroreSystemLibraryDebugDraw.cpp) ----
    // Durations in seconds (0 or less: one frame); angles of DrawDebugCone in radians.
    static void DrawDebugLine(UObject* WorldContextObject, const FVector LineStart, const FVector LineEnd, FLinearColor LineColor,
                              float Duration, float Thickness);
    static void DrawDebugArrow(UObject* WorldContextObject, const FVector LineStart, const FVector LineEnd, float ArrowSize,
                               FLinearColor LineColor, float Duration);
    static void DrawDebugPoint(UObject* WorldContextObject, const FVector Position, float Size, FLinearColor PointColor, float Duration);
    static void DrawDebugBox(UObject* WorldContextObject, const FVector Center, FVector Extent, FLinearColor LineColor,
                             const FRotator Rotation, float Duration);
    static void DrawDebugCapsule(UObject* WorldContextObject, const FVector Center, float HalfHeight, float Radius, const FRotator Rotation,
                                 FLinearColor LineColor, float Duration);
    static void DrawDebugSphere(UObject* WorldContextObject, const FVector Center, float Radius, int32 Segments, FLinearColor LineColor,
                                float Duration);
    static void DrawDebugCylinder(UObject* WorldContextObject, const FVector Start, const FVector End, float Radius, int32 Segments,
                                  FLinearColor LineColor, float Duration);
    static void DrawDebugCone(UObject* WorldContextObject, const FVector Origin, const FVector Direction, float Length, float AngleWidth,
                              float AngleHeight, int32 NumSides, FLinearColor LineColor);
    static void DrawDebugConeInDegrees(UObject* WorldContextObject, const FVector Origin, const FVector Direction, float Length,
                                       float AngleWidth, float AngleHeight, int32 NumSides, FLinearColor LineColor, float Duration);
    static void DrawDebugCoordinateSystem(UObject* WorldContextObject, const FVector AxisLoc, const FRotator AxisRot, float Scale,
                                          float Duration);
    // Nothing for a transform whose rotation is not normalised.
    static void DrawDebugFrustum(UObject* WorldContextObject, const FTransform& FrustumTransform, FLinearColor FrustumColor, float Duration);
    static void DrawDebugPlane(UObject* WorldContextObject, const FPlane& PlaneCoordinates, const FVector Location, float Size,
                               FLinearColor PlaneColor, float Duration);
    static void DrawDebugString(UObject* WorldContextObject, const FVector TextLocation, const FString& Text, AActor* TestBaseActor,
                                FLinearColor TextColor, float Duration);
    static void DrawDebugFloatHistoryTransform(UObject* WorldContextObject, const FDebugFloatHistory& FloatHistory,
                                               const FTransform& DrawTransform, FVector2D DrawSize, FLinearColor DrawColor, float Duration);
    static void DrawDebugFloatHistoryLocation(UObject* WorldContextObject, const FDebugFloatHistory& FloatHistory, FVector DrawLocation,
                                              FVector2D DrawSize, FLinearColor DrawColor, float Duration);
    static FDebugFloatHistory AddFloatHistorySample(float Value, const FDebugFloatHistory& FloatHistory);
    static void FlushDebugStrings(UObject* WorldContextObject);
    static void FlushPersistentDebugLines(UObject* WorldContextObject);

    // ---- Properties by name and object tools (DeroreSystemLibraryObjects.cpp) ----
    // Each writes the first property of that name and kind on Object's class chain; nothing for a
    // null object, the none name or no such property. Object and class values must be non-null
    // and fit the property's class; struct setters need the property's exact struct.
    static void SetBoolPropertyByName(UObject* Object, FName PropertyName, bool Value);
    static void SetBytePropertyByName(UObject* Object, FName PropertyName, uint8 Value);
    static void SetIntPropertyByName(UObject* Object, FName PropertyName, int32 Value);
    static void SetFloatPropertyByName(UObject* Object, FName PropertyName, float Value);
    static void SetNamePropertyByName(UObject* Object, FName PropertyName, const FName& Value);
    static void SetStringPropertyByName(UObject* Object, FName PropertyName, const FString& Value);
    static void SetTextPropertyByName(UObject* Object, FName PropertyName, const FText& Value);
    static void SetObjectPropertyByName(UObject* Object, FName PropertyName, UObject* Value);
    static void SetClassPropertyByName(UObject* Object, FName PropertyName, UClass* Value);
    static void SetVectorPropertyByName(UObject* Object, FName PropertyName, const FVector& Value);
    static void SetRotatorPropertyByName(UObject* Object, FName PropertyName, const FRotator& Value);
    static void SetLinearColorPropertyByName(UObject* Object, FName PropertyName, const FLinearColor& Value);
    static void SetTransformPropertyByName(UObject* Object, FName PropertyName, const FTransform& Value);
    // Value must point at a value of the property's own struct type.
    static void SetStructurePropertyByName(UObject* Object, FName PropertyName, const void* Value);

    // Not null and not pending kill.
    static bool IsValid(const UObject* Object);
    static bool IsValidClass(UClass* Class);
    // "None" for null.
    static FString GetObjectName(const UObject* Object);
    // A component's "Owner.Component"; other objects their name; empty for null.
    static FString GetDisplayName(const UObject* Object);
    static FString GetClassDisplayName(UClass* Class);
    static bool DoesImplementInterface(UObject* TestObject, UClass* Interface);
    // Centre and half size of the actor's registered primitive components' bounds (zero for none).
    static void GetActorBounds(const AActor* Actor, FVector& Origin, FVector& BoxExtent);
    static void GetComponentBounds(const USceneComponent* Component, FVector& Origin, FVector& BoxExtent, float& SphereRadius);
    static bool MakeLiteralBool(bool Value) { return Value; }
    static uint8 MakeLiteralByte(uint8 Value) { return Value; }
    static int32 MakeLiteralInt(int32 Value) { return Value; }
    static float MakeLiteralFloat(float Value) { return Value; }
    static FName MakeLiteralName(FName Value) { return Value; }
    static FString MakeLiteralString(const FString& Value) { return Value; }
    static FText MakeLiteralText(FText Value) { return Value; }
    // Queues "obj gc" with the engine's deferred commands: collection happens later, not here.
    static void CollectGarbage();

    // ---- Platform, console and game information (DeroreSystemLibraryPlatform.cpp) ----
    // SpecificPlayer, else player controller 0 of the context's world, runs Command.
    static void ExecuteConsoleCommand(UObject* WorldContextObject, const FString& Command, APlayerController* SpecificPlayer);
    static void QuitGame(UObject* WorldContextObject, APlayerController* SpecificPlayer, EQuitPreference QuitPreference);
    // Opens an http or https address in the platform's browser; anything else (files, programs,
    // other schemes, the empty string) never reaches the platform. False when refused.
    static bool LaunchURL(const FString& URL);
    // Whether LaunchURL would pass URL on.
    static bool IsLaunchableURL(const FString& URL);
    static FString GetGameName();
    static FString GetEngineVersion();
    // The user name with everything but letters and digits removed.
    static FString GetPlatformUserName();
    static int32 GetRenderingDetailMode();
    static int32 GetRenderingMaterialQualityLevel();
    static bool IsServer(UObject* WorldContextObject);
    static bool IsDedicatedServer(UObject* WorldContextObject);
    static float GetGameTimeInSeconds(UObject* WorldContextObject);
    static bool IsPackagedForDistribution() { return true; }
    static bool GetVolumeButtonsHandledBySystem() { return true; }
    static void SetVolumeButtonsHandledBySystem(bool) {}
    static void ControlScreensaver(bool) {}
    // Print natives have no effect in this configuration.
    static void PrintString(UObject*, const FString&, bool, bool, FLinearColor) {}
    static void PrintText(UObject*, const FText, bool, bool, FLinearColor) {}
    static void PrintWarning(const FString&) {}
};
