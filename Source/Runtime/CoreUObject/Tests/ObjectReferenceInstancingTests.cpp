// Instancing through object-reference properties: an instanced reference copied from a template
// is replaced by the owner's own instance of the referenced subobject; other references stay.
#include "ObjectTestHelpers.h"

#include "UObject/NativeClass.h"
#include "UObject/ObjectInstancingGraph.h"
#include "UObject/ObjectProperty.h"

namespace ObjectReferenceInstancingTest {

class UInstancingTestPart : public UObject {
    DECLARE_OBJECT_CLASS(UInstancingTestPart, UObject)
};

class UInstancingTestOwner : public UObject {
    DECLARE_OBJECT_CLASS(UInstancingTestOwner, UObject)
    UObject* Parts[2] = {nullptr, nullptr};
    UObject* NotInstancedRef = nullptr;
};

} // namespace ObjectReferenceInstancingTest

using namespace ObjectReferenceInstancingTest;

IMPLEMENT_OBJECT_CLASS(UInstancingTestPart, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UInstancingTestOwner, u"/Script/ObjectTest", CLF_None) {
    Builder.Property(u"Parts", &UInstancingTestOwner::Parts, CPF_InstancedReference | CPF_ExportObject);
    Builder.Property(u"NotInstancedRef", &UInstancingTestOwner::NotInstancedRef);
}

using ObjectReferenceInstancing = ObjectTest::ObjectTestBase;

TEST_F(ObjectReferenceInstancing, InstancedReferencesGetTheOwnersOwnSubobjects) {
    UClass* OwnerClass = UInstancingTestOwner::StaticClass();
    UPackage* Package = ObjectTest::NewTestPackage(u"/Game/InstancingRefs");
    Owned.Add(Package);
    auto* Archetype = static_cast<UInstancingTestOwner*>(Make(OwnerClass, Package, u"Archetype", RF_ArchetypeObject | RF_Public));
    UObject* Wheel = Make(UInstancingTestPart::StaticClass(), Archetype, u"Wheel", RF_ArchetypeObject | RF_Public);
    UObject* Elsewhere = Make(UInstancingTestPart::StaticClass(), Package, u"Elsewhere", RF_Public);
    Archetype->Parts[1] = Wheel;
    Archetype->NotInstancedRef = Wheel;

    auto* Instance = static_cast<UInstancingTestOwner*>(Make(OwnerClass, Package, u"Instance"));
    Instance->Parts[0] = Elsewhere;
    Instance->Parts[1] = Wheel;
    Instance->NotInstancedRef = Wheel;
    FObjectInstancingGraph Graph;
    Graph.SetDestinationRoot(Instance, Archetype);

    for (UProperty* Property = OwnerClass->PropertyChain; Property; Property = Property->NextInPropertyLink) {
        Property->InstanceSubobjectValues(Property->ValueAddressIn(Instance), Property->ValueAddressIn(Archetype), Instance,
                                          &Graph);
    }
    UObject* Made = Instance->Parts[1];
    ASSERT_NE(Made, nullptr);
    ASSERT_NE(Made, Wheel);
    Owned.Add(Made);
    EXPECT_EQ(Made->GetOuter(), Instance);
    EXPECT_EQ(Made->GetFName(), FName(u"Wheel"));
    EXPECT_EQ(Made->GetClass(), UInstancingTestPart::StaticClass());
    // An element with nothing to instance from, and a reference that does not instance, stay.
    EXPECT_EQ(Instance->Parts[0], Elsewhere);
    EXPECT_EQ(Instance->NotInstancedRef, Wheel);
    // Without a graph nothing changes.
    Instance->Parts[1] = Wheel;
    UProperty* Parts = OwnerClass->FindPropertyNamed(FName(u"Parts"));
    Parts->InstanceSubobjectValues(Parts->ValueAddressIn(Instance), Parts->ValueAddressIn(Archetype), Instance, nullptr);
    EXPECT_EQ(Instance->Parts[1], Wheel);
}
