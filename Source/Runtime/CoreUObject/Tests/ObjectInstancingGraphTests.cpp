#include "GarbageCollectionTestHelpers.h"

#include "UObject/Linker.h"
#include "UObject/ObjectInstancingGraph.h"

using namespace GCTest;

namespace {

// Construction as the graph sees it: archetypes from a table, new objects recorded.
struct FInstancingWorld {
    TMap<const UObject*, UObject*> Archetypes;
    TArray<UObject*> Created;
};
FInstancingWorld* GInstancingWorld = nullptr;

UObject* TableArchetype(const UObject* Object) {
    UObject* const* Found = GInstancingWorld->Archetypes.Find(Object);
    return Found ? *Found : nullptr;
}

UObject* RecordingNewObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, UObject* Template, bool,
                            FObjectInstancingGraph* Graph) {
    UObject* New = new UGCTestObject(Class, Flags, Outer, Name);
    GInstancingWorld->Archetypes.Add(New, Template);
    GInstancingWorld->Created.Add(New);
    if (Graph) Graph->AddNewObject(New, Template);
    return New;
}

// A template that is only wanted on servers.
class UServerOnly : public UGCTestObject {
public:
    using UGCTestObject::UGCTestObject;
    bool ShouldLoadOnClient() const override { return false; }
};

class ObjectInstancingGraphTest : public GarbageCollectionTestBase {
protected:
    void SetUp() override {
        GarbageCollectionTestBase::SetUp();
        GInstancingWorld = &World;
        GGetArchetypeHook = &TableArchetype;
        GNewInstancedObjectHook = &RecordingNewObject;
        SavedRunsAsClient = GRunsAsClient;
        SavedRunsAsServer = GRunsAsServer;
        // A template tree: Archetype owns Sub; Instance is being made from Archetype.
        Archetype = MakeCollectable(C->Thing, Pkg, u"Archetype", RF_ArchetypeObject | RF_Public);
        Sub = MakeCollectable(C->Widget, Archetype, u"Sub", RF_ArchetypeObject);
        Instance = MakeCollectable(C->Thing, Pkg, u"Instance", RF_Public | RF_Transient);
        World.Archetypes.Add(Instance, Archetype);
    }
    void TearDown() override {
        for (UObject* Made : World.Created) Collectable.Add(FWeakObjectPtr(Made));
        GGetArchetypeHook = nullptr;
        GNewInstancedObjectHook = nullptr;
        GRunsAsClient = SavedRunsAsClient;
        GRunsAsServer = SavedRunsAsServer;
        GarbageCollectionTestBase::TearDown();
    }

    FInstancingWorld World;
    bool SavedRunsAsClient = false;
    bool SavedRunsAsServer = false;
    UGCTestObject* Archetype = nullptr;
    UGCTestObject* Sub = nullptr;
    UGCTestObject* Instance = nullptr;
};

} // namespace

TEST_F(ObjectInstancingGraphTest, InstancedReferenceGetsOneNewSubobjectOfTheOwner) {
    FObjectInstancingGraph Graph(Instance);
    EXPECT_EQ(Graph.SourceRoot, Archetype);
    EXPECT_EQ(Graph.GetDestinationObject(Archetype), Instance);
    EXPECT_FALSE(Graph.IsCreatingArchetype());

    UObject* Value = Graph.InstancePropertyValue(Sub, Sub, Instance, false, true);
    ASSERT_EQ(World.Created.Num(), 1);
    EXPECT_EQ(Value, World.Created[0]);
    EXPECT_EQ(Value->GetOuter(), Instance);
    EXPECT_EQ(Value->GetFName(), FName(u"Sub"));
    EXPECT_EQ(Value->GetClass(), C->Widget);
    // The outer's public and transient flags, nothing else.
    EXPECT_EQ(Value->GetMaskedFlags(RF_AllFlags & ~RF_CreatedOffGameThread), RF_Public | RF_Transient);
    EXPECT_EQ(Graph.GetDestinationObject(Sub), Value);

    // A second reference to the same template shares the instance; an owned value stays.
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Sub, Instance, false, true), Value);
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Value, Instance, false, true), Value);
    EXPECT_EQ(World.Created.Num(), 1);
}

TEST_F(ObjectInstancingGraphTest, ValuesComeBackUnchangedWhenNothingIsToBeInstanced) {
    FObjectInstancingGraph Disabled(true);
    Disabled.SetDestinationRoot(Instance);
    Disabled.bEnableSubobjectInstancing = 0;
    EXPECT_EQ(Disabled.InstancePropertyValue(nullptr, Sub, Instance, false, true), Sub);

    FObjectInstancingGraph Graph(Instance);
    // Not an instancing reference and the class does not instance by default.
    EXPECT_EQ(Graph.InstancePropertyValue(nullptr, Sub, Instance, false, false), Sub);
    // A value already inside the owner.
    UGCTestObject* Own = MakeCollectable(C->Widget, Instance, u"Own");
    World.Archetypes.Add(Own, Sub);
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Own, Instance, false, true), Own);
    // A template outside the source root whose value does not come from the owner's archetype.
    UGCTestObject* Elsewhere = MakeCollectable(C->Widget, Pkg, u"Elsewhere");
    EXPECT_EQ(Graph.InstancePropertyValue(nullptr, Elsewhere, Instance, false, true), Elsewhere);
    EXPECT_EQ(World.Created.Num(), 0);

    // Classes flagged to instance by default do without the reference's flag.
    UClass* Instanced = MakeGCClass(u"GCDefaultToInstanced");
    Instanced->ClassFlags |= CLF_DefaultToInstanced;
    UGCTestObject* Part = MakeCollectable(Instanced, Archetype, u"Part");
    UObject* Made = Graph.InstancePropertyValue(Part, Part, Instance, false, false);
    EXPECT_NE(Made, Part);
    EXPECT_EQ(Made->GetOuter(), Instance);
}

TEST_F(ObjectInstancingGraphTest, TemplatesNotWantedInThisProcessGiveNull) {
    UServerOnly* ServerPart = new UServerOnly(C->Widget, RF_ArchetypeObject, Archetype, FName(u"ServerPart"));
    Collectable.Add(FWeakObjectPtr(ServerPart));
    GRunsAsClient = true;
    GRunsAsServer = false;
    FObjectInstancingGraph Graph(Instance);
    EXPECT_EQ(Graph.InstancePropertyValue(ServerPart, ServerPart, Instance, false, true), nullptr);
    GRunsAsServer = true;
    EXPECT_NE(Graph.InstancePropertyValue(ServerPart, ServerPart, Instance, false, true), nullptr);
}

TEST_F(ObjectInstancingGraphTest, ProcessRoleComesFromTheRunFlags) {
    UServerOnly* ServerPart = new UServerOnly(C->Widget, RF_ArchetypeObject, Archetype, FName(u"RoleServerPart"));
    Collectable.Add(FWeakObjectPtr(ServerPart));
    struct FCase {
        bool bClient, bServer, bInstanced;
    };
    // Neither flag: start-up has not decided, the process plays both roles.
    for (const FCase& Case : {FCase{true, false, false}, FCase{false, true, true}, FCase{true, true, true},
                              FCase{false, false, true}}) {
        GRunsAsClient = Case.bClient;
        GRunsAsServer = Case.bServer;
        FObjectInstancingGraph Graph(Instance);
        UObject* Value = Graph.InstancePropertyValue(ServerPart, ServerPart, Instance, false, true);
        EXPECT_EQ(Value != nullptr, Case.bInstanced) << Case.bClient << Case.bServer;
        if (Value) {
            // Made in Instance under the template's name; the next case makes it again.
            World.Created.Remove(Value);
            delete Value;
        }
    }
}

TEST_F(ObjectInstancingGraphTest, ExistingObjectOfTheNameIsReusedUnlessMakingAnArchetype) {
    UGCTestObject* Existing = MakeCollectable(C->Thing, Instance, u"Sub");
    FObjectInstancingGraph Graph(Instance);
    EXPECT_EQ(Graph.InstancePropertyValue(Sub, Sub, Instance, false, true), Existing);
    EXPECT_EQ(World.Created.Num(), 0);

    // Making an archetype creates a fresh instance, unless the pass is loading.
    UGCTestObject* NewArchetype = MakeCollectable(C->Thing, Pkg, u"NewArchetype", RF_ArchetypeObject);
    World.Archetypes.Add(NewArchetype, Archetype);
    UGCTestObject* Clash = MakeCollectable(C->Thing, NewArchetype, u"Sub");
    FObjectInstancingGraph Loading(NewArchetype);
    Loading.SetLoadingObject(true);
    EXPECT_EQ(Loading.InstancePropertyValue(Sub, Sub, NewArchetype, false, true), Clash);
    FObjectInstancingGraph Making(NewArchetype);
    EXPECT_TRUE(Making.IsCreatingArchetype());
    UObject* Fresh = Making.InstancePropertyValue(Sub, Sub, NewArchetype, false, true);
    EXPECT_NE(Fresh, Clash);
    EXPECT_EQ(World.Created.Num(), 1);
}

TEST_F(ObjectInstancingGraphTest, SelfReferencesAndReferencesIntoTemplates) {
    FObjectInstancingGraph Graph(Instance);
    // The source root itself, allowed as a self reference: the destination root.
    EXPECT_EQ(Graph.InstancePropertyValue(Archetype, Archetype, Instance, false, false, true), Instance);
    // Without a template, a value inside the owner's archetype chain is dropped.
    UGCTestObject* Base = MakeCollectable(C->Thing, Pkg, u"Base", RF_ArchetypeObject);
    World.Archetypes.Add(Archetype, Base);
    UGCTestObject* InBase = MakeCollectable(C->Widget, Base, u"InBase");
    EXPECT_EQ(Graph.InstancePropertyValue(nullptr, InBase, Instance, false, true), nullptr);

    EXPECT_TRUE(IsBasedOnArchetype(Instance, Archetype));
    EXPECT_TRUE(IsBasedOnArchetype(Instance, Base));
    EXPECT_FALSE(IsBasedOnArchetype(Instance, Instance));
    EXPECT_FALSE(IsBasedOnArchetype(Archetype, Instance));
}
