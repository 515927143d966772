// Visibility down the attachment tree and the re-attachment after a network update.
#include "SceneTestFixture.h"

namespace {

class SceneScriptTest : public SceneTest {
protected:
    // Root -> Scene (not drawn) -> Box (drawn), and Root -> Leaf.
    void BuildTree() {
        Root = Add();
        Actor->AssignRootComponent(Root);
        Scene = Add(Root);
        Box = NewObject<UBoxBodyTestComponent>(Actor, UBoxBodyTestComponent::StaticClass());
        Box->AttachTo(Scene);
        Box->RegisterComponentWithWorld(World);
        Leaf = Add(Root);
    }
    std::vector<USceneComponent*> All() const { return {Root, Scene, Box, Leaf}; }

    UCountingSceneComponent* Root = nullptr;
    UCountingSceneComponent* Scene = nullptr;
    UBoxBodyTestComponent* Box = nullptr;
    UCountingSceneComponent* Leaf = nullptr;
};

TEST_F(SceneScriptTest, VisibilityReachesTheWholeSubtree) {
    BuildTree();
    Scene->bVisible = 0;
    Box->bVisible = 0;
    Leaf->bVisible = 0;
    Root->SetVisibility(true, true);
    for (USceneComponent* Component : All()) EXPECT_TRUE(Component->bVisible);

    Root->SetVisibility(false, false);
    EXPECT_FALSE(Root->IsVisible());
    EXPECT_TRUE(Scene->bVisible);

    // Toggling hands the root's new value to the whole subtree; twice restores the root.
    Root->ToggleVisibility(true);
    for (USceneComponent* Component : All()) EXPECT_TRUE(Component->bVisible);
    Root->ToggleVisibility(true);
    for (USceneComponent* Component : All()) EXPECT_FALSE(Component->bVisible);
}

TEST_F(SceneScriptTest, HiddenInGameReachesOnlyDrawnDescendants) {
    BuildTree();
    Root->SetHiddenInGame(true, true);
    EXPECT_TRUE(Root->bHiddenInGame);
    EXPECT_FALSE(Scene->bHiddenInGame); // passed through, not changed
    EXPECT_FALSE(Leaf->bHiddenInGame);
    EXPECT_TRUE(Box->bHiddenInGame); // below the non-drawn component, still reached
    EXPECT_FALSE(Box->IsVisible());
}

TEST_F(SceneScriptTest, ReceivedVisibilityTakesTheSetterPath) {
    BuildTree();
    Leaf->bVisible = 0; // as received; it was visible before the update
    Leaf->OnRep_Visibility(true);
    EXPECT_FALSE(Leaf->bVisible);

    Scene->OnRep_Visibility(true); // received unchanged
    EXPECT_TRUE(Scene->bVisible);
}

TEST_F(SceneScriptTest, NetworkUpdateReattachesOnChangedSocketOrLostParent) {
    BuildTree();
    // A socket change alone: same parent, new socket, same place among the siblings.
    Leaf->PreNetReceive();
    Leaf->AttachSocketName = FName(u"Hand");
    Leaf->PostNetReceive();
    EXPECT_EQ(Leaf->AttachParent, Root);
    EXPECT_EQ(Leaf->AttachSocketName, FName(u"Hand"));
    EXPECT_EQ(Root->AttachChildren.Find(Leaf), 1);

    // No parent received: a non-root component falls back to the actor's root.
    Box->PreNetReceive();
    Box->AttachParent = nullptr;
    Box->PostNetReceive();
    EXPECT_EQ(Box->AttachParent, Root);
    EXPECT_FALSE(Scene->AttachChildren.Contains(Box));
    EXPECT_TRUE(Root->AttachChildren.Contains(Box));

    // A received transform is applied from the parent once the update is over.
    Root->SetWorldLocation(FVector(100.0f, 0.0f, 0.0f));
    Scene->PreNetReceive();
    Scene->RelativeLocation = FVector(0.0f, 5.0f, 0.0f);
    Scene->OnRep_Transform();
    Scene->PostNetReceive();
    ExpectNear(Scene->GetComponentLocation(), FVector(100.0f, 5.0f, 0.0f));
    EXPECT_FALSE(Scene->bReplicatedTransformPending);
}

} // namespace
