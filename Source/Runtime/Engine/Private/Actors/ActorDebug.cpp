// The block of text lines an actor writes for the HUD's debug display of its view target.
#include "Actors/Actor.h"

#include "Actors/Pawn.h"
#include "Canvas/CanvasObject.h"
#include "World/World.h"
#include "Math/Color.h"

namespace {

// The engine's small font once fonts can draw on a canvas; until then the canvas measures and
// draws with its own default (no font).
const ICanvasFont* DebugFont() { return nullptr; }

FString DescribeVector(const FVector& V) { return FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z); }

FString DescribeRotator(const FRotator& R) { return FString::Printf(u"P=%f Y=%f R=%f", R.Pitch, R.Yaw, R.Roll); }

FString NameOrNone(const UObject* Object) { return Object ? Object->GetFName().ToString() : FString(u"None"); }

// Writes lines at X = 4 from YPos down, advancing by each line's height.
class FDebugLineWriter {
public:
    FDebugLineWriter(UCanvas* InCanvas, float& InYL, float& InYPos, TArray<FDebugTextLine>* InOutLines)
        : Canvas(InCanvas), YL(InYL), YPos(InYPos), OutLines(InOutLines) {}

    void SetColor(const FColor& NewColor) {
        Color = NewColor;
        if (Canvas) Canvas->SetDrawColor(Color);
    }
    const FColor& GetColor() const { return Color; }

    void Line(const FString& Text) {
        if (OutLines) OutLines->Add(FDebugTextLine{Text, Color, YPos});
        // Without a canvas the caller's line height stands.
        if (Canvas) YL = Canvas->DrawText(DebugFont(), Text, 4.0f, YPos, 1.0f, 1.0f, FFontRenderInfo());
        YPos += YL;
    }

private:
    UCanvas* Canvas;
    float& YL;
    float& YPos;
    TArray<FDebugTextLine>* OutLines;
    FColor Color = FColor(255, 255, 255, 255);
};

} // namespace

void AActor::WriteDebugLines(UCanvas* Canvas, const FDebugDisplaySelection& Selection, float& YL, float& YPos,
                             TArray<FDebugTextLine>* OutLines) {
    FDebugLineWriter Writer(Canvas, YL, YPos, OutLines);

    Writer.SetColor(FColor(255, 0, 0, 255));
    FString Title = DescribeForDebug();
    if (IsPendingKill()) Title = FString::Printf(u"%s DELETED (IsPendingKill() == true)", *Title);
    if (!Title.IsEmpty()) Writer.Line(Title);
    Writer.SetColor(FColor(255, 255, 255, 255));

    const ENetMode NetMode = GetActorNetMode();
    if (Selection.IsDisplayOn(FName(u"net")) && NetMode != NM_Standalone) {
        FString Net = FString::Printf(u"ROLE: %i RemoteRole: %i NetNode: %i", int32(Role), int32(RemoteRole), int32(NetMode));
        if (bTearOff) Net += u" Tear Off";
        Writer.Line(Net);
    }

    Writer.Line(FString::Printf(u"Location: %s Rotation: %s", *DescribeVector(K2_GetActorLocation()),
                                *DescribeRotator(RootComponent ? RootComponent->GetComponentRotation() : FRotator(0.0f, 0.0f, 0.0f))));

    if (Selection.IsDisplayOn(FName(u"physics"))) {
        const FVector V = GetVelocity();
        Writer.Line(FString::Printf(u"Velocity: %s Speed: %f Speed2D: %f", *DescribeVector(V), V.Size(), FMath::Sqrt(V.X * V.X + V.Y * V.Y)));
    }

    if (Selection.IsDisplayOn(FName(u"collision"))) {
        FColor Yellow = Writer.GetColor();
        Yellow.B = 0;
        Writer.SetColor(Yellow);
        float Radius = 0.0f, HalfHeight = 0.0f;
        ComputeComponentsBoundingCylinder(Radius, HalfHeight, false);
        Writer.Line(FString::Printf(u"Collision Radius: %f Height: %f", Radius, HalfHeight));
        if (!RootComponent) Writer.Line(u"No RootComponent");

        TArray<AActor*> Touching;
        GetOverlappingActors(Touching);
        FString Overlaps = u"Touching ";
        bool bAny = false;
        for (AActor* Other : Touching) {
            if (!Other || Other->IsPendingKill()) continue;
            Overlaps += Other->GetFName().ToString();
            Overlaps += u" ";
            bAny = true;
        }
        Writer.Line(bAny ? Overlaps : FString(u"Overlapping nothing"));
    }

    Writer.Line(FString::Printf(u" Instigator: %s Owner: %s", *NameOrNone(static_cast<const UObject*>(Instigator)), *NameOrNone(Owner)));
    // Animation instances and bone drawing of skeletal meshes join here once actors carry them.
}
