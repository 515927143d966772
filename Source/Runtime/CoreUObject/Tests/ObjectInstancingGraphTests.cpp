// The instancing graph over real construction: archetypes come from the objects themselves and
// new subobjects are made by the object system.
#include "ObjectTestHelpers.h"

#include "UObject/Linker.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInstancingGraph.h"
#include "UObject/UObjectHash.h"

namespace ObjectInstancingGraphTest {

class UGraphTestThing : public UObject {
    DECLARE_OBJECT_CLASS(UGraphTestThing, UObject)
};

class UGraphTestWidget : public UObject {
    DECLARE_OBJECT_CLASS(UGraphTestWidget, UObject)
    int32 Value = 0;
};

// Instanced wherever it is referenced, with or without the reference's flag.
class UGraphTestInstancedPart : public UObject {
    DECLARE_OBJECT_CLASS(UGraphTestInstancedPart, UObject)
};

// A template that is only wanted on servers.
class UGraphTestServerOnly : public UGraphTestWidget {
    DECLARE_OBJECT_CLASS(UGraphTestServerOnly, UGraphTestWidget)
    bool ShouldLoadOnClient() const override { return false; }
};

} // namespace ObjectInstancingGraphTest

using namespace ObjectInstancingGraphTest;

IMPLEMENT_OBJECT_CLASS(UGraphTestThing, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UGraphTestWidget, u"/Script/ObjectTest", CLF_None) { Builder.Property(u"Value", &UGraphTestWidget::Value); }
IMPLEMENT_OBJECT_CLASS(UGraphTestInstancedPart, u"/Script/ObjectTest", CLF_DefaultToInstanced) {}
IMPLEMENT_OBJECT_CLASS(UGraphTestServerOnly, u"/Script/ObjectTest", CLF_None) {}

namespace {

class ObjectInstancingGraphTest : public ObjectTest::ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        SavedRunsAsClient = GRunsAsClient;
        SavedRunsAsServer = GRunsAsServer;
        Pkg = ObjectTest::NewTestPackage(u"/Game/InstancingGraph");
        Owned.Add(Pkg);
        // A template tree: Archetype owns Sub; Instance is being made from Archetype.
        Archetype = Make(UGraphTestThing::StaticClass(), Pkg, u"Archetype", RF_ArchetypeObject | RF_Public);
        Sub = Make(UGraphTestWidget::StaticClass(), Archetype, u"Sub", RF_ArchetypeObject);
        Instance = Make(UGraphTestThing::StaticClass(), Pkg, u"Instance", RF_Public | RF_Transient);
    }
    void TearDown() override {
        GRunsAsClient = SavedRunsAsClient;
        GRunsAsServer = SavedRunsAsServer;
        ObjectTestBase::TearDown();
    }
    // What the graph made inside Outer; handed to the fixture for destruction.
    TArray<UObject*> MadeIn(UObject* Outer) {
        TArray<UObject*> Inside;
        CollectObjectsWithOuter(Outer, Inside, false);
        TArray<UObject*> Made;
        for (UObject* Object : Inside) {
            if (!Owned.Contains(Object)) Made.Add(Object);
        }
        Owned.Append(Made);
        return Made;
    }
    FObjectInstancingGraph GraphFrom(UObject* Destination, UObject* Source) {
        FObjectInstancingGraph Graph;
        Graph.SetDestinationRoot(Destination, Source);
        return Graph;
    }

    bool SavedRunsAsClient = false;
    bool SavedRunsAsServer = false;
    UPackage* Pkg = nullptr;
    UObject* Archetype = nullptr;
    UObject* Sub = nullptr;
    UObject* Instance = nullptr;
};

} // namespace

TEST_F(ObjectInstancingGraphTest, WithoutAGivenSourceTheRootsOwnArchetypeIsTheSource) {
    FObjectInstancingGraph Graph(Instance);
    EXPECT_EQ(Graph.SourceRoot, Instance->GetArchetype());
    EXPECT_EQ(Graph.SourceRoot, UGraphTestThing::StaticClass()->EnsureDefaultObject());
    EXPECT_EQ(Graph.GetDestinationObject(Graph.SourceRoot), Instance);
}

TEST_F(ObjectInstancingGraphTest, InstancedReferenceGetsOneNewSubobjectOfTheOwner) {
    FObjectInstancingGraph Graph = GraphFrom(Instance, Archetype);
    EXPECT_EQ(Graph.SourceRoot, Archetype);
    EXPECT_EQ(Graph.GetDestinationObject(Archetype), Instance);
    EXPECT_FALSE(Graph.IsCreatingArchetype());

    UObject* Value = Graph.InstancePropertyValue(Sub, Sub, Instance, false, true);
    const TArray<UObject*> Made = MadeIn(Instance);
    ASSERT_EQ(Made.Num(), 1);
    EXPECT_EQ(Value, Made[0]);
    EXPECT_EQ(Value->GetOuter(), Instance);
    EXPECT_EQ(Value->GetFName(), FName(u"Sub"));
    EXPECT_EQ(Value->GetClass(), UGraphTestWidget::StaticClass());
    // The outer's public and transient flags, nothing else.
    EXPECT_EQ(Value->GetMaskedFlags(RF_AllFlags & ~RF_CreatedOffGameThread), RF_Public | RF_Transient);
    EXPECT_EQ(Graph.GetDestinationObject(Sub), Value);

    // A second reference to the same template shares the instance; an owned value stays.
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Sub, Instance, false, true), Value);
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Value, Instance, false, true), Value);
    EXPECT_EQ(MadeIn(Instance).Num(), 0);
}

TEST_F(ObjectInstancingGraphTest, ValuesComeBackUnchangedWhenNothingIsToBeInstanced) {
    FObjectInstancingGraph Disabled(true);
    Disabled.SetDestinationRoot(Instance, Archetype);
    Disabled.bEnableSubobjectInstancing = 0;
    EXPECT_EQ(Disabled.InstancePropertyValue(nullptr, Sub, Instance, false, true), Sub);

    FObjectInstancingGraph Graph = GraphFrom(Instance, Archetype);
    // Not an instancing reference and the class does not instance by default.
    EXPECT_EQ(Graph.InstancePropertyValue(nullptr, Sub, Instance, false, false), Sub);
    // A value already inside the owner.
    UObject* Own = Make(UGraphTestWidget::StaticClass(), Instance, u"Own");
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Own, Instance, false, true), Own);
    // A template outside the source root whose value does not come from the owner's archetype.
    UObject* Elsewhere = Make(UGraphTestWidget::StaticClass(), Pkg, u"Elsewhere");
    EXPECT_EQ(Graph.InstancePropertyValue(nullptr, Elsewhere, Instance, false, true), Elsewhere);
    EXPECT_EQ(MadeIn(Instance).Num(), 0);

    // Classes flagged to instance by default do without the reference's flag.
    UObject* Part = Make(UGraphTestInstancedPart::StaticClass(), Archetype, u"Part", RF_ArchetypeObject);
    UObject* Made = Graph.InstancePropertyValue(Part, Part, Instance, false, false);
    EXPECT_EQ(MadeIn(Instance).Num(), 1);
    EXPECT_NE(Made, Part);
    EXPECT_EQ(Made->GetOuter(), Instance);
}

TEST_F(ObjectInstancingGraphTest, ProcessRoleComesFromTheRunFlags) {
    UObject* ServerPart = Make(UGraphTestServerOnly::StaticClass(), Archetype, u"ServerPart", RF_ArchetypeObject);
    struct FCase {
        bool bClient, bServer, bInstanced;
    };
    // Neither flag: start-up has not decided, the process plays both roles.
    for (const FCase& Case : {FCase{true, false, false}, FCase{false, true, true}, FCase{true, true, true},
                              FCase{false, false, true}}) {
        GRunsAsClient = Case.bClient;
        GRunsAsServer = Case.bServer;
        FObjectInstancingGraph Graph = GraphFrom(Instance, Archetype);
        UObject* Value = Graph.InstancePropertyValue(ServerPart, ServerPart, Instance, false, true);
        EXPECT_EQ(Value != nullptr, Case.bInstanced) << Case.bClient << Case.bServer;
        // Made in Instance under the template's name; the next case makes it again.
        for (UObject* Made : MadeIn(Instance)) Destroy(Made);
    }
}

TEST_F(ObjectInstancingGraphTest, ExistingObjectOfTheNameIsReusedUnlessMakingAnArchetype) {
    UObject* Existing = Make(UGraphTestWidget::StaticClass(), Instance, u"Sub");
    FObjectInstancingGraph Graph = GraphFrom(Instance, Archetype);
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Sub, Instance, false, true), Existing);
    EXPECT_EQ(MadeIn(Instance).Num(), 0);

    // Making an archetype creates a fresh instance, unless the pass is loading.
    UObject* NewArchetype = Make(UGraphTestThing::StaticClass(), Pkg, u"NewArchetype", RF_ArchetypeObject);
    auto* Clash = static_cast<UGraphTestWidget*>(Make(UGraphTestWidget::StaticClass(), NewArchetype, u"Sub"));
    Clash->Value = 5;
    static_cast<UGraphTestWidget*>(Sub)->Value = 3;
    FObjectInstancingGraph Loading = GraphFrom(NewArchetype, Archetype);
    Loading.SetLoadingObject(true);
    EXPECT_EQ(Loading.InstancePropertyValue(Sub, Sub, NewArchetype, false, true), Clash);
    EXPECT_EQ(Clash->Value, 5);
    FObjectInstancingGraph Making = GraphFrom(NewArchetype, Archetype);
    EXPECT_TRUE(Making.IsCreatingArchetype());
    auto* Fresh = static_cast<UGraphTestWidget*>(Making.InstancePropertyValue(Sub, Sub, NewArchetype, false, true));
    MadeIn(NewArchetype);
    // Made anew from the template (the clash's memory may be reused): the template's value.
    ASSERT_NE(Fresh, nullptr);
    EXPECT_EQ(Fresh->Value, 3);
    EXPECT_EQ(Making.GetDestinationObject(Sub), Fresh);
}

TEST_F(ObjectInstancingGraphTest, SelfReferencesAndReferencesIntoTemplates) {
    FObjectInstancingGraph Graph = GraphFrom(Instance, Archetype);
    // The source root itself, allowed as a self reference: the destination root.
    EXPECT_EQ(Graph.InstancePropertyValue(Archetype, Archetype, Instance, false, false, true), Instance);
    // Without a template, a value inside the owner's archetype chain (its class default object
    // and the defaults above it) is dropped.
    UObject* Defaults = UGraphTestThing::StaticClass()->EnsureDefaultObject();
    UObject* InDefaults = Make(UGraphTestWidget::StaticClass(), Defaults, u"InDefaults");
    EXPECT_EQ(Graph.InstancePropertyValue(nullptr, InDefaults, Instance, false, true), nullptr);

    EXPECT_TRUE(IsBasedOnArchetype(Instance, Defaults));
    EXPECT_TRUE(IsBasedOnArchetype(Instance, UObject::StaticClass()->EnsureDefaultObject()));
    EXPECT_FALSE(IsBasedOnArchetype(Instance, Instance));
    EXPECT_FALSE(IsBasedOnArchetype(Instance, Archetype));
    EXPECT_FALSE(IsBasedOnArchetype(Defaults, Instance));
}
