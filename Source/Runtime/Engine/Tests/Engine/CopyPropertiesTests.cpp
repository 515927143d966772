// Copying the state of an object into an object of an unrelated class: properties by name and
// type, subobjects by name, references to the old object's parts and class redirected, and an
// actor's own root component kept.
#include "../Components/ComponentTestFixture.h"

#include "Engine/Engine.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

// Subobject type used on both sides; its one registered property, Value, shows whether the old
// subobject's values reached the new object's namesake.
class UCopyPart : public UObject {
    DECLARE_OBJECT_CLASS(UCopyPart, UObject)
public:
    int32 Value = 0;
};

// Old class for the copy. Part has a namesake subobject in UCopyTarget and Gone has none. Mismatch
// is an int32 here but a float in the target, and OnlyOld has no counterpart there.
class UCopySource : public UObject {
    DECLARE_OBJECT_CLASS(UCopySource, UObject)
public:
    explicit UCopySource(const FObjectInitializer& Initializer) : UObject(Initializer) {
        Part = Initializer.CreateDefaultSubobject<UCopyPart>(this, FName(u"Part"));
        Gone = Initializer.CreateDefaultSubobject<UCopyPart>(this, FName(u"Gone"));
    }
    int32 Shared = 0;
    int32 Mismatch = 0;
    float OnlyOld = 0.0f;
    FString Label;
    UCopyPart* Part = nullptr;
    UCopyPart* Gone = nullptr;
    UObject* PartRef = nullptr;
    UObject* GoneRef = nullptr;
    UClass* ClassRef = nullptr;
};

// New class for the copy. It creates only the Part subobject, and OnlyNew starts at 7, so an
// untouched value can be told from a copied one.
class UCopyTarget : public UObject {
    DECLARE_OBJECT_CLASS(UCopyTarget, UObject)
public:
    explicit UCopyTarget(const FObjectInitializer& Initializer) : UObject(Initializer) {
        Part = Initializer.CreateDefaultSubobject<UCopyPart>(this, FName(u"Part"));
    }
    int32 Shared = 0;
    float Mismatch = 0.0f;
    int32 OnlyNew = 7;
    FString Label;
    UCopyPart* Part = nullptr;
    UObject* PartRef = nullptr;
    UObject* GoneRef = nullptr;
    UClass* ClassRef = nullptr;
};

// The root is named SourceRoot, and the target actor's root is TargetRoot, so the old root has no
// namesake subobject in the new actor.
class ACopySourceActor : public AActor {
    DECLARE_OBJECT_CLASS(ACopySourceActor, AActor)
public:
    explicit ACopySourceActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
        AssignRootComponent(Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"SourceRoot")));
    }
};

class ACopyTargetActor : public AActor {
    DECLARE_OBJECT_CLASS(ACopyTargetActor, AActor)
public:
    explicit ACopyTargetActor(const FObjectInitializer& Initializer) : AActor(Initializer) {
        AssignRootComponent(Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"TargetRoot")));
    }
};

IMPLEMENT_OBJECT_CLASS(UCopyPart, u"/Script/EngineTests", CLF_None) { Builder.Property(u"Value", &UCopyPart::Value); }
// The copy matches on these registered names. Each field of the two classes is registered under
// its own member name, so Shared, Mismatch, Label, Part and the three references meet by name on
// both sides.
IMPLEMENT_OBJECT_CLASS(UCopySource, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Shared", &UCopySource::Shared);
    Builder.Property(u"Mismatch", &UCopySource::Mismatch);
    Builder.Property(u"OnlyOld", &UCopySource::OnlyOld);
    Builder.Property(u"Label", &UCopySource::Label);
    Builder.Property(u"Part", &UCopySource::Part);
    Builder.Property(u"Gone", &UCopySource::Gone);
    Builder.Property(u"PartRef", &UCopySource::PartRef);
    Builder.Property(u"GoneRef", &UCopySource::GoneRef);
    Builder.Property(u"ClassRef", &UCopySource::ClassRef);
}
IMPLEMENT_OBJECT_CLASS(UCopyTarget, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Shared", &UCopyTarget::Shared);
    Builder.Property(u"Mismatch", &UCopyTarget::Mismatch);
    Builder.Property(u"OnlyNew", &UCopyTarget::OnlyNew);
    Builder.Property(u"Label", &UCopyTarget::Label);
    Builder.Property(u"Part", &UCopyTarget::Part);
    Builder.Property(u"PartRef", &UCopyTarget::PartRef);
    Builder.Property(u"GoneRef", &UCopyTarget::GoneRef);
    Builder.Property(u"ClassRef", &UCopyTarget::ClassRef);
}
IMPLEMENT_OBJECT_CLASS(ACopySourceActor, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(ACopyTargetActor, u"/Script/EngineTests", CLF_None) {}

namespace {

class CopyPropertiesTest : public ComponentTest {
protected:
    // Source gets a distinct non-default value in each shared property. Its PartRef and GoneRef
    // point at its own subobjects and ClassRef at its own class, while Target keeps its defaults,
    // so every copied or redirected value is visible afterwards.
    void SetUp() override {
        ComponentTest::SetUp();
        Source = NewObject<UCopySource>(World);
        Source->Shared = 42;
        Source->Mismatch = 9;
        Source->OnlyOld = 1.5f;
        Source->Label = u"lamp";
        Source->Part->Value = 5;
        Source->PartRef = Source->Part;
        Source->GoneRef = Source->Gone;
        Source->ClassRef = UCopySource::StaticClass();
        Target = NewObject<UCopyTarget>(World);
    }
    UCopySource* Source = nullptr;
    UCopyTarget* Target = nullptr;
};

TEST_F(CopyPropertiesTest, CopiesSameNamedSameTypedPropertiesAndMatchesSubobjectsByName) {
    // The target's own Part is captured before the copy, so the test can check that the pointer is
    // kept and only the values move into it.
    UCopyPart* const OwnPart = Target->Part;
    UEngine::CopyPropertiesForUnrelatedObjects(Source, Target);
    EXPECT_EQ(Target->Shared, 42);
    EXPECT_EQ(Target->Label, FString(u"lamp"));
    // Another type under the same name, and what only the new class has, keep their values.
    EXPECT_EQ(Target->Mismatch, 0.0f);
    EXPECT_EQ(Target->OnlyNew, 7);
    // The subobject of the same name takes the old one's values and every reference to it.
    EXPECT_EQ(Target->Part, OwnPart);
    EXPECT_EQ(OwnPart->Value, 5);
    EXPECT_EQ(Target->PartRef, OwnPart);
    // An old subobject without a namesake is cleared from the new object.
    EXPECT_EQ(Target->GoneRef, nullptr);
    // ClassRef held UCopySource and now names the new object's class, because class references are
    // replaced unless the params turn that off.
    EXPECT_EQ(Target->ClassRef, UCopyTarget::StaticClass());
    // The old object is left as it was.
    EXPECT_EQ(Source->PartRef, Source->Part);
    EXPECT_EQ(Source->Shared, 42);
}

TEST_F(CopyPropertiesTest, ClassReferencesStayWhenNotReplaced) {
    UEngine::FCopyPropertiesParams Params;
    // With class replacement off, ClassRef still names the old class, while plain values such as
    // Shared are still copied.
    Params.bReplaceClassReferences = false;
    UEngine::CopyPropertiesForUnrelatedObjects(Source, Target, Params);
    EXPECT_EQ(Target->ClassRef, UCopySource::StaticClass());
    EXPECT_EQ(Target->Shared, 42);
}

TEST_F(CopyPropertiesTest, ActorKeepsItsOwnRootComponentUnlessAskedNotTo) {
    // One old actor serves both passes. Each pass spawns a fresh target actor, so the first copy
    // cannot affect the second.
    ACopySourceActor* OldActor = World->SpawnActor<ACopySourceActor>();
    for (const bool bKeep : {true, false}) {
        ACopyTargetActor* NewActor = World->SpawnActor<ACopyTargetActor>();
        USceneComponent* const OwnRoot = NewActor->RootComponent;
        ASSERT_NE(OwnRoot, nullptr);
        UEngine::FCopyPropertiesParams Params;
        Params.bKeepRootComponent = bKeep;
        UEngine::CopyPropertiesForUnrelatedObjects(OldActor, NewActor, Params);
        // The old root has no namesake here: without keeping, the copied reference is cleared.
        EXPECT_EQ(NewActor->RootComponent, bKeep ? OwnRoot : nullptr) << bKeep;
    }
}

} // namespace
