// The debug block an actor writes for the HUD, read as lines without a canvas: the sections the
// selection shows, their colours and formats, and the cursor advancing line by line.
#include "ActorTestWorld.h"

#include <string>
#include <vector>

namespace {

class ActorDebugTest : public ActorWorldTest {
protected:
    // Builds a selection from the given section names and runs WriteDebugLines with no canvas, a
    // line height of 10 and the cursor at 0. It keeps the raw lines in Lines so tests can check
    // colour and Y, and keeps the final cursor in EndYPos. Each TCHAR is cast to char, so only the
    // low byte of each character survives; that is enough for these ASCII texts.
    std::vector<std::string> LinesOf(AActor* Actor, std::initializer_list<const TCHAR*> Shown) {
        FDebugDisplaySelection Selection;
        for (const TCHAR* Name : Shown) Selection.DisplayNames.Add(FName(Name));
        Lines.Reset();
        float YL = 10.0f, YPos = 0.0f;
        Actor->WriteDebugLines(nullptr, Selection, YL, YPos, &Lines);
        EndYPos = YPos;
        std::vector<std::string> Out;
        for (const FDebugTextLine& Line : Lines) {
            std::string Text;
            for (const TCHAR* C = *Line.Text; *C; ++C) Text += char(*C);
            Out.push_back(Text);
        }
        return Out;
    }
    TArray<FDebugTextLine> Lines;
    float EndYPos = 0.0f;
};

std::string DebugNameOf(const UObject* Object) {
    std::string Text;
    const FString Name = Object->GetFName().ToString();
    for (const TCHAR* C = *Name; *C; ++C) Text += char(*C);
    return Text;
}

} // namespace

TEST_F(ActorDebugTest, AnEmptySelectionWritesNameLocationAndOwnerLines) {
    AActor* Actor = World->SpawnActor<AActor>();
    // With only "net" selected, no extra section is written, which leaves the three base lines:
    // name, location with rotation, and instigator with owner.
    const std::vector<std::string> Got = LinesOf(Actor, {u"net"});
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[0], DebugNameOf(Actor));
    EXPECT_EQ(Got[1], "Location: X=0.000 Y=0.000 Z=0.000 Rotation: P=0.000000 Y=0.000000 R=0.000000");
    EXPECT_EQ(Got[2], " Instigator: None Owner: None");
    EXPECT_EQ(Lines[0].Color, FColor(255, 0, 0, 255));
    EXPECT_EQ(Lines[1].Color, FColor(255, 255, 255, 255));
    // The cursor moves down one line height (10) per line, so lines sit at 0, 10 and 20 and the
    // cursor ends at 30.
    EXPECT_EQ(Lines[2].Y, 20.0f);
    EXPECT_EQ(EndYPos, 30.0f);
}

TEST_F(ActorDebugTest, CollisionSectionIsYellowAndReportsAMissingRoot) {
    AActor* Owner = World->SpawnActor<AActor>();
    AActor* Actor = World->SpawnActor<AActor>();
    Actor->SetOwner(Owner);
    // Collision and physics add velocity, collision size, root and overlap lines between the
    // location line and the owner line, giving seven in all. The owner line then names the real
    // owner.
    const std::vector<std::string> Got = LinesOf(Actor, {u"collision", u"physics"});
    ASSERT_EQ(Got.size(), 7u);
    EXPECT_EQ(Got[2], "Velocity: X=0.000 Y=0.000 Z=0.000 Speed: 0.000000 Speed2D: 0.000000");
    EXPECT_EQ(Got[3], "Collision Radius: 0.000000 Height: 0.000000");
    EXPECT_EQ(Got[4], "No RootComponent");
    EXPECT_EQ(Got[5], "Overlapping nothing");
    EXPECT_EQ(Got[6], " Instigator: None Owner: " + DebugNameOf(Owner));
    EXPECT_EQ(Lines[3].Color, FColor(255, 255, 0, 255));
}

TEST_F(ActorDebugTest, APendingKillActorSaysSo) {
    AActor* Actor = SpawnPlaced(FVector(1.5f, 0, 0));
    Actor->Destroy();
    // Destroy marks the actor pending kill, and the name line gets the DELETED suffix even with
    // nothing selected.
    const std::vector<std::string> Got = LinesOf(Actor, {});
    ASSERT_GE(Got.size(), 1u);
    EXPECT_EQ(Got[0], DebugNameOf(Actor) + " DELETED (IsPendingKill() == true)");
}
