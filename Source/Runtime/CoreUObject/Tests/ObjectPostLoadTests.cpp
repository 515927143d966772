// Post-load of loaded objects, subobject instancing after load, default-subobject queries and
// checks, and flag tagging of referenced subobjects.
#include "ObjectCopyTestHelpers.h"

#include "UObject/NativeClass.h"
#include "UObject/ObjectInstancingGraph.h"
#include "UObject/UObjectHash.h"

// Holds an instanced reference to a default subobject made by its constructor.
class UPostLoadComponentHolder : public UObject {
    DECLARE_OBJECT_CLASS(UPostLoadComponentHolder, UObject)
public:
    // The constructor makes the default subobject, so the class default object and each instance
    // own a Component. The default object's Component is the template that instancing maps from.
    UPostLoadComponentHolder(const FObjectInitializer& Initializer) : Super(Initializer) {
        Component = Initializer.CreateDefaultSubobject<UCopyTestNode>(this, FName(u"Component"));
    }
    UObject* Component = nullptr;
};
// The class flag makes post-load instancing run for this class, and the property flags mark
// Component as the instanced reference.
IMPLEMENT_OBJECT_CLASS(UPostLoadComponentHolder, u"/Script/ObjectTest", CLF_HasInstancedReference) {
    Builder.Property(u"Component", &UPostLoadComponentHolder::Component, CPF_InstancedReference | CPF_ExportObject);
}

namespace ObjectPostLoadTest {

class ObjectPostLoad : public ObjectCopyTest::ObjectCopyTestBase {
protected:
    // Returns the class default object, creating it on first use. This is the node's archetype,
    // and post-load handles it before the node.
    UCopyTestNode* NodeDefaults() { return static_cast<UCopyTestNode*>(UCopyTestNode::StaticClass()->EnsureDefaultObject()); }
};

TEST_F(ObjectPostLoad, PostLoadRunsOnceAndTheArchetypeFirst) {
    UCopyTestNode* Node = New<UCopyTestNode>(Root, u"Loaded");
    UCopyTestNode* Defaults = NodeDefaults();
    // The default object can outlive a single test, so its call count is compared with the value
    // read here.
    const int32 DefaultsCallsBefore = Defaults->PostLoadCalls;
    Defaults->SetFlags(RF_NeedPostLoad);
    Node->SetFlags(RF_NeedPostLoad);
    // The second call finds the flag already cleared and does nothing, so the node's count stays
    // at one.
    Node->PostLoadIfNeeded();
    Node->PostLoadIfNeeded();
    EXPECT_EQ(Node->PostLoadCalls, 1);
    // Post-loading the node also post-loaded its archetype, whose flag had been set.
    EXPECT_EQ(Defaults->PostLoadCalls, DefaultsCallsBefore + 1);
    EXPECT_FALSE(Node->HasAnyFlags(RF_NeedPostLoad));
    EXPECT_FALSE(Defaults->HasAnyFlags(RF_NeedPostLoad));
}

TEST_F(ObjectPostLoad, WithoutInstancedReferencesThePendingInstancingIsDropped) {
    UCopyTestNode* Node = New<UCopyTestNode>(Root, u"Plain");
    // This precondition matters: without instanced references, the class never instances
    // subobjects after load.
    ASSERT_FALSE(UCopyTestNode::StaticClass()->HasAnyClassFlags(CLF_HasInstancedReference));
    Node->SetFlags(RF_NeedPostLoad | RF_NeedPostLoadSubobjects);
    Node->PostLoadIfNeeded();
    // The pending-instancing flag is cleared anyway, and post-load still runs once.
    EXPECT_FALSE(Node->HasAnyFlags(RF_NeedPostLoadSubobjects));
    EXPECT_EQ(Node->PostLoadCalls, 1);
}

TEST_F(ObjectPostLoad, SubobjectsOfDefaultObjectsNeverInstance) {
    UClass* Instancing = ObjectTest::MakeClass(C->Class, u"PostLoadInstancingInCdo", C->Thing);
    Instancing->ClassFlags |= CLF_HasInstancedReference;
    // Flagging Cdo as a class default object places Inside within a default object's subobject
    // tree.
    UObject* Cdo = Make(C->Thing, Root, u"Default__PostLoadHost", RF_ClassDefaultObject);
    UObject* Inside = Make(Instancing, Cdo, u"Inside", RF_NeedPostLoad | RF_NeedPostLoadSubobjects);
    Inside->PostLoadIfNeeded();
    // Both flags clear even though Inside's class would instance, because inside a default object
    // instancing is skipped.
    EXPECT_FALSE(Inside->HasAnyFlags(RF_NeedPostLoad | RF_NeedPostLoadSubobjects));
}

TEST_F(ObjectPostLoad, AnOuterStillWaitingForPostLoadSettlesFirst) {
    UClass* Instancing = ObjectTest::MakeClass(C->Class, u"PostLoadInstancingInner", C->Thing);
    Instancing->ClassFlags |= CLF_HasInstancedReference;
    UCopyTestNode* Outer = New<UCopyTestNode>(Root, u"PendingOuter", RF_NeedPostLoad | RF_NeedPostLoadSubobjects);
    UObject* Inner = Make(Instancing, Outer, u"Inner", RF_NeedPostLoadSubobjects);
    // Instancing the inner object first post-loads its pending outer, which clears both of the
    // outer's flags.
    Inner->InstanceSubobjectsAfterLoad();
    EXPECT_EQ(Outer->PostLoadCalls, 1);
    EXPECT_FALSE(Outer->HasAnyFlags(RF_NeedPostLoad | RF_NeedPostLoadSubobjects));
    EXPECT_FALSE(Inner->HasAnyFlags(RF_NeedPostLoadSubobjects));
}

TEST_F(ObjectPostLoad, InstancingAfterLoadMapsTemplatesOntoExistingSubobjects) {
    auto* Holder = New<UPostLoadComponentHolder>(Root, u"Holder");
    UObject* Own = Holder->Component;
    ASSERT_NE(Own, nullptr);
    ASSERT_EQ(Own->GetOuter(), static_cast<UObject*>(Holder));
    ASSERT_TRUE(UPostLoadComponentHolder::StaticClass()->HasAnyClassFlags(CLF_HasInstancedReference));
    // The archetype is the class default object, and its Component serves as the template.
    auto* Defaults = static_cast<UPostLoadComponentHolder*>(Holder->GetArchetype());
    ASSERT_NE(Defaults->Component, nullptr);
    Holder->SetFlags(RF_NeedPostLoadSubobjects);
    FObjectInstancingGraph Graph;
    // Roots the graph at Holder with its archetype, so templates under Defaults map to objects
    // under Holder.
    Graph.SetDestinationRoot(Holder, Defaults);
    Holder->InstanceSubobjectsAfterLoad(&Graph);
    // The loaded object's own subobject stands for the template, so nothing is made twice.
    EXPECT_EQ(Graph.GetDestinationObject(Defaults->Component), Own);
    EXPECT_FALSE(Holder->HasAnyFlags(RF_NeedPostLoadSubobjects));
    TArray<UObject*> Inside;
    // Only the existing Component lives under Holder; no second copy was made.
    CollectObjectsWithOuter(Holder, Inside, true);
    EXPECT_EQ(Inside.Num(), 1);
}

TEST_F(ObjectPostLoad, DefaultSubobjectsAreFoundAndAddedOnesAreNot) {
    UCopyTestOwner* Owner = New<UCopyTestOwner>(Root, u"Owner");
    UCopyTestNode* Added = New<UCopyTestNode>(Owner, u"Added");
    UCopyTestNode* Nested = New<UCopyTestNode>(Owner->Part, u"Nested");
    TArray<UObject*> Direct;
    // Only Part comes back, because Added was made after construction and is not a default
    // subobject.
    Owner->CollectDefaultSubobjects(Direct, false);
    ASSERT_EQ(Direct.Num(), 1);
    EXPECT_EQ(Direct[0], Owner->Part);
    EXPECT_EQ(Owner->FindDefaultSubobjectByName(FName(u"Part")), Owner->Part);
    EXPECT_EQ(Owner->FindDefaultSubobjectByName(FName(u"Added")), nullptr);
    TArray<UObject*> All;
    // The recursive form still excludes Nested, a child of Part that is not a default subobject.
    Owner->CollectDefaultSubobjects(All, true);
    EXPECT_FALSE(All.Contains(Added));
    EXPECT_FALSE(All.Contains(Nested));
    EXPECT_TRUE(All.Contains(Owner->Part));
}

TEST_F(ObjectPostLoad, PointingAtSomebodyElsesDefaultSubobjectFailsVerification) {
    UCopyTestOwner* Owner = New<UCopyTestOwner>(Root, u"Verified");
    UCopyTestOwner* Unrelated = NewObject<UCopyTestOwner>(Make(C->Package, nullptr, u"/Game/PostLoadElsewhere"),
                                                          UCopyTestOwner::StaticClass(), FName(u"Unrelated"));
    // Its own subobject is fine.
    EXPECT_TRUE(Owner->VerifyDefaultSubobjects());
    // Refs now points to a default subobject owned by another object, which verification rejects.
    Owner->Refs = {Unrelated->Part};
    EXPECT_FALSE(Owner->VerifyDefaultSubobjects());
    // With checking requested, the conditional check reports the same failure.
    EXPECT_FALSE(UObject::ConditionalCheckDefaultSubobjects(Owner, true));
    // Unchecked or still loading: no verification.
    EXPECT_TRUE(UObject::ConditionalCheckDefaultSubobjects(Owner, false));
    Owner->SetFlags(RF_NeedLoad);
    EXPECT_TRUE(UObject::ConditionalCheckDefaultSubobjects(Owner, true));
    Owner->ClearFlags(RF_NeedLoad);
    // A null object fails the check.
    EXPECT_FALSE(UObject::ConditionalCheckDefaultSubobjects(nullptr, true));
}

TEST_F(ObjectPostLoad, TaggingReachesReferencedObjectsInsideOnly) {
    UCopyTestNode* Owner = New<UCopyTestNode>(Root, u"Tagger");
    UCopyTestNode* Child = New<UCopyTestNode>(Owner, u"Child");
    UCopyTestNode* Grandchild = New<UCopyTestNode>(Child, u"Grandchild");
    UCopyTestNode* Unreferenced = New<UCopyTestNode>(Owner, u"Unreferenced");
    UCopyTestNode* Outside = New<UCopyTestNode>(Root, u"Outside");
    // Native is referenced from Owner, but because of RF_Native it stays untagged.
    UCopyTestNode* Native = New<UCopyTestNode>(Owner, u"Native", RF_Native);
    Owner->Refs = {Child, Outside, Native};
    Child->Ref = Grandchild;
    // Tagging follows references from Owner and from each tagged object, but only into objects
    // inside Owner. Outside lives elsewhere, and nothing references Unreferenced.
    Owner->TagSubobjects(RF_Standalone);
    EXPECT_TRUE(Child->HasAnyFlags(RF_Standalone));
    EXPECT_TRUE(Grandchild->HasAnyFlags(RF_Standalone));
    EXPECT_FALSE(Unreferenced->HasAnyFlags(RF_Standalone));
    EXPECT_FALSE(Outside->HasAnyFlags(RF_Standalone));
    EXPECT_FALSE(Native->HasAnyFlags(RF_Standalone));
    // The owner itself does not receive the flag.
    EXPECT_FALSE(Owner->HasAnyFlags(RF_Standalone));
}

} // namespace ObjectPostLoadTest
