// Scene component trees in a game world: a component that counts its transform changes and
// overlap updates and has box bounds, a physics volume that records who enters and leaves, and
// a capture of one named message log.
#pragma once

#include "BoxComponentFixture.h"
#include "ComponentTestFixture.h"

#include "Actors/PhysicsVolume.h"
#include "Components/SceneComponent.h"
#include "Logging/MessageLog.h"
#include "UObject/NativeClass.h"
#include "Math/Rotator.h"

// Adds two counters and a fixed box extent to a scene component, so tests can count transform
// changes and overlap updates and can set the bounds directly.
class UCountingSceneComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UCountingSceneComponent, USceneComponent)
public:
    explicit UCountingSceneComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {}
    void OnWorldTransformChanged(bool) override { ++TransformChanges; }
    // Counts first, then forwards to the base class, so physics volume and overlap handling still
    // run during the test.
    void UpdateOverlaps(const TArray<FOverlapInfo>* Pending = nullptr, bool bDoNotifies = true,
                        const TArray<FOverlapInfo>* AtEnd = nullptr) override {
        ++OverlapUpdates;
        USceneComponent::UpdateOverlaps(Pending, bDoNotifies, AtEnd);
    }
    // The box is centred on the world translation with half size Extent, and the sphere radius is
    // Extent's length; the rotation and scale are ignored. For example, Extent (5, 5, 5) gives a
    // radius of about 8.66.
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override {
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), Extent, Extent.Size());
    }
    FVector Extent;
    int32 TransformChanges = 0;
    int32 OverlapUpdates = 0;
};

// Counts enter and leave notifications instead of acting on them; the actor passed in is ignored.
class ARecordingVolume : public APhysicsVolume {
    DECLARE_OBJECT_CLASS(ARecordingVolume, APhysicsVolume)
public:
    explicit ARecordingVolume(const FObjectInitializer& Initializer) : APhysicsVolume(Initializer) {}
    void ActorEnteredVolume(AActor*) override { ++Entered; }
    void ActorLeavingVolume(AActor*) override { ++Left; }
    int32 Entered = 0;
    int32 Left = 0;
};

// Collects the texts written to one message log while it lives.
class FLogCapture {
public:
    // Installs a global sink factory that only the named log uses, and the destructor clears it
    // with null. Only one capture should be alive at a time. The capture and the factory share one
    // sink through shared pointers.
    explicit FLogCapture(const TCHAR* LogName) : Sink(MakeShared<FSink>()) { SetMessageLogSinkFactory(new FFactory(FName(LogName), Sink)); }
    ~FLogCapture() { SetMessageLogSinkFactory(nullptr); }
    const TArray<FString>& Texts() const { return Sink->Texts; }

private:
    class FSink : public IMessageLogSink {
    public:
        // Keeps only the plain text of each entry, which is what the tests search.
        void AddMessage(const TSharedRef<FMessageLogEntry>& Message) override { Texts.Add(Message->ToText().ToString()); }
        void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) override {
            for (const TSharedRef<FMessageLogEntry>& Message : Messages) AddMessage(Message);
        }
        void NewPage(const FText&) override {}
        void Notify(const FText&) override {}
        void Open() override {}
        int32 NumMessages() override { return Texts.Num(); }
        TArray<FString> Texts;
    };
    class FFactory : public IMessageLogSinkFactory {
    public:
        FFactory(FName InName, TSharedPtr<FSink> InSink) : Name(InName), Sink(InSink) {}
        // Other log names are not served by this sink.
        bool HasSink(const FName& LogName) override { return LogName == Name; }
        TSharedPtr<IMessageLogSink> GetSink(const FName&) override { return Sink; }
        FName Name;
        TSharedPtr<FSink> Sink;
    };
    TSharedPtr<FSink> Sink;
};

// Matches a substring of any captured text, so a message may carry extra words around the needle.
inline bool TextsContain(const TArray<FString>& Texts, const FString& Needle) {
    for (const FString& Text : Texts) {
        if (Text.Contains(Needle)) return true;
    }
    return false;
}

class SceneTest : public ComponentTest {
protected:
    // Set in the constructor, which gtest runs before SetUp.
    SceneTest() { bWithPhysics = true; }
    // A registered component of Owner (the fixture's actor by default) at the given relative
    // transform, attached to Parent when given.
    UCountingSceneComponent* Add(USceneComponent* Parent = nullptr, FVector Location = FVector(), FRotator Rotation = FRotator(),
                                 FVector Scale = FVector(1.0f, 1.0f, 1.0f), AActor* Owner = nullptr) {
        UCountingSceneComponent* Component =
            NewObject<UCountingSceneComponent>(Owner ? Owner : Actor, UCountingSceneComponent::StaticClass());
        Component->RelativeLocation = Location;
        Component->RelativeRotation = Rotation;
        Component->RelativeScale3D = Scale;
        // The component is attached before it is registered, so it registers already in its place
        // in the tree.
        if (Parent) Component->AttachTo(Parent);
        Component->RegisterComponentWithWorld(World);
        return Component;
    }
    // A registered volume whose root is a box body of half size Extent around Center.
    ARecordingVolume* AddVolume(FVector Center, FVector Extent, int32 Priority) {
        ARecordingVolume* Volume = World->SpawnActor<ARecordingVolume>();
        UBoxBodyTestComponent* Root = NewObject<UBoxBodyTestComponent>(Volume, UBoxBodyTestComponent::StaticClass());
        Root->HalfExtent = Extent;
        Root->RelativeLocation = Center;
        Volume->AssignRootComponent(Root);
        Root->RegisterComponentWithWorld(World);
        // The volume's priority is set after its root body is registered, and
        // PostInitializeComponents is then called directly.
        Volume->Priority = Priority;
        Volume->PostInitializeComponents();
        return Volume;
    }
};

// Compares axis by axis with an absolute tolerance, 1e-3 by default.
inline void ExpectNear(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// A quaternion and its negation describe the same rotation, so either sign of B counts as a match.
inline bool SameRotation(const FQuat& A, const FQuat& B, float Tolerance = 1e-4f) {
    return A.Equals(B, Tolerance) || A.Equals(-B, Tolerance);
}
