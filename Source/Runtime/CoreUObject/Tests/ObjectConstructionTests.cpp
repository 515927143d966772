// The creation path: names, reuse and tear-down of existing objects, class default objects,
// default subobjects with their overrides, and the misuse that is fatal.
#include "ObjectTestHelpers.h"

#include "UObject/NativeClass.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectGlobals.h"

#include <thread>

using namespace ObjectTest;

// Plain subobject class: the default class for both subobjects of UConstructionOwner and the base
// class asked for in the reuse test.
class UConstructionSub : public UObject {
    DECLARE_OBJECT_CLASS(UConstructionSub, UObject)
};
// Used as the replacement class for "Required" and as the derived object that gives way to its
// base in the reuse test.
class UConstructionSubDerived : public UConstructionSub {
    DECLARE_OBJECT_CLASS(UConstructionSubDerived, UConstructionSub)
};

// Creates a required and an optional default subobject.
class UConstructionOwner : public UObject {
    DECLARE_OBJECT_CLASS(UConstructionOwner, UObject)
    UConstructionOwner(const FObjectInitializer& Initializer) : Super(Initializer) {
        // Counts every run of this constructor, including runs from derived classes, so a test can
        // show that reusing the default object runs no constructor.
        ++Constructions;
        // True only when the initializer that FObjectInitializer::Get returns on this thread is
        // the very one passed in, so the current initializer is already set when the body runs.
        bSawOwnInitializer = &FObjectInitializer::Get() == &Initializer;
        // Derived classes change what these two calls make by passing an altered initializer to
        // Super. A DoNotCreate request does not stop the required one, while a
        // SetDefaultSubobjectClass request changes its class.
        Required = Initializer.CreateDefaultSubobject<UConstructionSub>(this, FName(u"Required"));
        // The optional subobject is the only one a DoNotCreateDefaultSubobject request removes, so
        // Optional can stay null here.
        Optional = Initializer.CreateOptionalDefaultSubobject<UConstructionSub>(this, FName(u"Optional"));
    }
    UConstructionSub* Required = nullptr;
    UConstructionSub* Optional = nullptr;
    bool bSawOwnInitializer = false;
    static int32 Constructions;
};
int32 UConstructionOwner::Constructions = 0;

// Asks that neither subobject be made. The test expects Required to be made anyway with
// UConstructionSub, and Optional to stay null.
class UConstructionSuppressing : public UConstructionOwner {
    DECLARE_OBJECT_CLASS(UConstructionSuppressing, UConstructionOwner)
    UConstructionSuppressing(const FObjectInitializer& Initializer)
        : Super(Initializer.DoNotCreateDefaultSubobject(FName(u"Required")).DoNotCreateDefaultSubobject(FName(u"Optional"))) {}
};

// Replaces only the class of "Required"; "Optional" keeps UConstructionSub, as the test checks.
class UConstructionReplacing : public UConstructionOwner {
    DECLARE_OBJECT_CLASS(UConstructionReplacing, UConstructionOwner)
    UConstructionReplacing(const FObjectInitializer& Initializer)
        : Super(Initializer.SetDefaultSubobjectClass(FName(u"Required"), UConstructionSubDerived::StaticClass())) {}
};

// Counts its destruction steps; can hold back FinishDestroy.
class UConstructionTracked : public UObject {
    DECLARE_OBJECT_CLASS(UConstructionTracked, UObject)
    void BeginDestroy() override {
        // Counted before the base call so the count rises even if the base call fails.
        ++BeginDestroys;
        UObject::BeginDestroy();
    }
    // Counts only; the reuse test expects exactly one call each time an object is overwritten.
    void FinishDestroy() override { ++FinishDestroys; }
    // While bHoldBack is set, destruction never completes. The overwrite in the "Stuck" death test
    // then waits and fails with the hitch message. The flag is only set inside EXPECT_DEATH, whose
    // statement runs in a separate process.
    bool CanFinishDestroy() override { return !bHoldBack; }
    // State carried over an overwrite: counts its restores.
    class FCountingRestore : public FRestoreForUObjectOverwrite {
    public:
        // Counts restores through a static, which is why a const method can change it.
        void Restore() const override { ++Restores; }
    };
    // Called when an existing object of a related class is about to be overwritten. The reuse test
    // expects one Restore per such overwrite, and none afterwards for unrelated objects.
    FRestoreForUObjectOverwrite* CaptureStateForOverwrite() override { return new FCountingRestore(); }
    static int32 Restores;
    static int32 BeginDestroys;
    static int32 FinishDestroys;
    static bool bHoldBack;
};
int32 UConstructionTracked::BeginDestroys = 0;
int32 UConstructionTracked::Restores = 0;
int32 UConstructionTracked::FinishDestroys = 0;
bool UConstructionTracked::bHoldBack = false;

// Misuse from inside a constructor, chosen by the test.
class UConstructionMisuse : public UObject {
    DECLARE_OBJECT_CLASS(UConstructionMisuse, UObject)
    UConstructionMisuse(const FObjectInitializer& Initializer) : Super(Initializer) {
        // Mode picks one misuse per death test: 1 calls NewObject with no name, 2 passes the None
        // name, 3 sets a subobject class after Super has run. 0, the default, does nothing, so
        // ordinary constructions are unaffected.
        switch (Mode) {
            case 1: NewObject<UObject>(this, UConstructionSub::StaticClass()); break;
            case 2: Initializer.CreateDefaultSubobject<UConstructionSub>(this, FName()); break;
            case 3: Initializer.SetDefaultSubobjectClass(FName(u"Late"), UConstructionSub::StaticClass()); break;
            default: break;
        }
    }
    static int32 Mode;
};
int32 UConstructionMisuse::Mode = 0;

// Registers each class under /Script/ObjectTest with no extra class setup. The default object's
// outer comes from here, since the CDO test compares it with Class->GetOuter().
IMPLEMENT_OBJECT_CLASS(UConstructionSub, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConstructionSubDerived, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConstructionOwner, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConstructionSuppressing, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConstructionReplacing, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConstructionTracked, u"/Script/ObjectTest", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UConstructionMisuse, u"/Script/ObjectTest", CLF_None) {}

namespace {

class ObjectConstructionTest : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        // Outer for the objects of every test; its path /Game/Construction shows up in the
        // expected death messages.
        Pkg = Make(C->Package, nullptr, u"/Game/Construction");
    }
    UObject* Pkg = nullptr;
};

} // namespace

TEST_F(ObjectConstructionTest, GeneratedNamesCountPerClass) {
    UClass* Actor = MakeClass(C->Class, u"Actor", C->Object);
    UObject* Outer = Make(C->Package, nullptr, u"/Game/EmptyOuter");
    // No name given, so one is generated from the class name without its prefix plus a counter.
    // The two calls here give Actor_0 and Actor_1.
    UObject* First = Make(Actor, Outer, nullptr);
    UObject* Second = Make(Actor, Outer, nullptr);
    EXPECT_TRUE(First->GetFName().ToString().Equals(u"Actor_0"));
    EXPECT_TRUE(Second->GetFName().ToString().Equals(u"Actor_1"));
    // A package without outer or name is a temporary one; with an outer it is "Untitled".
    UClass* PackageNamed = MakeClass(C->Class, u"Package", C->Object);
    // A package class with no outer gets a /Temp path. The counter goes on across outers: this
    // call gives Untitled_0 and the next one, with an outer, gives Untitled_1.
    EXPECT_TRUE(MakeUniqueObjectName(nullptr, PackageNamed).ToString().Equals(u"/Temp/Untitled_0"));
    EXPECT_TRUE(MakeUniqueObjectName(Outer, PackageNamed).ToString().Equals(u"Untitled_1"));
    // A taken candidate is skipped.
    Make(C->Thing, Outer, u"Widget_0");
    UObject* Widget = Make(C->Widget, Outer, nullptr);
    EXPECT_FALSE(Widget->GetFName().ToString().Equals(u"Widget_0"));
}

TEST_F(ObjectConstructionTest, DefaultObjectIsMadeOnceAfterItsSupersAndReusedAsItStands) {
    UClass* Class = UConstructionOwner::StaticClass();
    UObject* Cdo = Class->EnsureDefaultObject();
    ASSERT_NE(Cdo, nullptr);
    // The default object's name is "Default__" plus the class name without its U prefix.
    EXPECT_EQ(Cdo->GetFName(), FName(u"Default__ConstructionOwner"));
    EXPECT_EQ(Cdo->GetOuter(), Class->GetOuter());
    EXPECT_TRUE(Cdo->HasAllFlags(RF_Public | RF_ClassDefaultObject));
    // The archetype of a default object is the default object of its super class, here UObject's.
    EXPECT_EQ(Cdo->GetArchetype(), UObject::StaticClass()->ClassDefaultObject);
    const int32 Before = UConstructionOwner::Constructions;
    EXPECT_EQ(Class->EnsureDefaultObject(), Cdo);
    // Asking again for a default object returns the existing one without construction, as the next
    // check shows, but still ORs the requested flags into it.
    EXPECT_EQ(StaticNewObject(Class, Class->GetOuter(), FName(), RF_ClassDefaultObject | RF_TagGarbageTemp), Cdo);
    EXPECT_EQ(UConstructionOwner::Constructions, Before);
    EXPECT_TRUE(Cdo->HasAnyFlags(RF_TagGarbageTemp));
    // Cleared so the temporary flag does not stay on the shared default object for later tests.
    Cdo->ClearFlags(RF_TagGarbageTemp);
    // The default object's subobjects are default subobjects of the default object.
    UConstructionOwner* Typed = static_cast<UConstructionOwner*>(Cdo);
    ASSERT_NE(Typed->Required, nullptr);
    EXPECT_EQ(Typed->Required->GetOuter(), Cdo);
    EXPECT_TRUE(Typed->Required->IsDefaultSubobject());
    EXPECT_TRUE(Typed->bSawOwnInitializer);
    // A native subobject of a default object is recycled as it stands when made again.
    UObject* Again = StaticNewObject(UConstructionSub::StaticClass(), Cdo, FName(u"Required"));
    EXPECT_EQ(Again, Typed->Required);
    EXPECT_EQ(Again->GetFName(), FName(u"Required"));
}

TEST_F(ObjectConstructionTest, DefaultSubobjectsTakeTheOuterFlagsAndTheOverrides) {
    const EObjectFlags OwnerFlags = RF_Public | RF_Standalone | RF_Transactional | RF_ArchetypeObject;
    UConstructionOwner* Owner = NewObject<UConstructionOwner>(Pkg, UConstructionOwner::StaticClass(), FName(u"Owner"), OwnerFlags);
    Owned.Add(Owner);
    ASSERT_TRUE(Owner->Required && Owner->Optional);
    EXPECT_EQ(Owner->Required->GetFName(), FName(u"Required"));
    EXPECT_EQ(Owner->Required->GetOuter(), Owner);
    // RF_Standalone is not passed down from the owner, and RF_DefaultSubObject is added. An owner
    // with Public, Standalone, Transactional and ArchetypeObject gives Public, Transactional,
    // ArchetypeObject and DefaultSubObject.
    EXPECT_EQ(uint32(Owner->Required->GetFlags()),
              uint32(RF_Public | RF_Transactional | RF_ArchetypeObject | RF_DefaultSubObject));

    UConstructionOwner* Suppressed =
        NewObject<UConstructionOwner>(Pkg, UConstructionSuppressing::StaticClass(), FName(u"Suppressed"));
    Owned.Add(Suppressed);
    // A required subobject is still made with the default class; an optional one is not.
    ASSERT_NE(Suppressed->Required, nullptr);
    EXPECT_EQ(Suppressed->Required->GetClass(), UConstructionSub::StaticClass());
    EXPECT_EQ(Suppressed->Optional, nullptr);

    UConstructionOwner* Replaced = NewObject<UConstructionOwner>(Pkg, UConstructionReplacing::StaticClass(), FName(u"Replaced"));
    Owned.Add(Replaced);
    ASSERT_NE(Replaced->Required, nullptr);
    EXPECT_EQ(Replaced->Required->GetClass(), UConstructionSubDerived::StaticClass());
    EXPECT_EQ(Replaced->Optional->GetClass(), UConstructionSub::StaticClass());
}

TEST_F(ObjectConstructionTest, OverridesKeepTheFirstClassAndRefuseUnrelatedOnes) {
    FObjectInitializer Initializer;
    Initializer.AddComponentOverride(FName(u"Part"), UConstructionSubDerived::StaticClass());
    // A second override for the same name is ignored: GetOverride still returns the derived class
    // added first.
    Initializer.AddComponentOverride(FName(u"Part"), UConstructionSub::StaticClass());
    EXPECT_EQ(Initializer.GetOverride(FName(u"Part"), UConstructionSub::StaticClass(), UConstructionSub::StaticClass()),
              UConstructionSubDerived::StaticClass());
    // With no override, GetOverride returns the default class passed in.
    EXPECT_EQ(Initializer.GetOverride(FName(u"Other"), UConstructionSub::StaticClass(), UConstructionSub::StaticClass()),
              UConstructionSub::StaticClass());
    // UConstructionTracked is not derived from UConstructionSub, so adding it as an override is
    // fatal.
    EXPECT_DEATH(Initializer.AddComponentOverride(FName(u"Part"), UConstructionTracked::StaticClass()),
                 "is not a legal override for component Part because it does not derive from");
}

TEST_F(ObjectConstructionTest, SameNameWithRelatedClassReusesTheAddressAfterTearDown) {
    UObject* Old = NewObject<UObject>(Pkg, UConstructionTracked::StaticClass(), FName(u"Again"));
    Owned.Add(Old);
    const int32 Begins = UConstructionTracked::BeginDestroys;
    const int32 RestoresBefore = UConstructionTracked::Restores;
    const int32 Finishes = UConstructionTracked::FinishDestroys;
    // Same outer, name and class: the old object is torn down in place. BeginDestroy and
    // FinishDestroy each run once, the address is reused, and the captured state is restored once.
    UObject* New = NewObject<UObject>(Pkg, UConstructionTracked::StaticClass(), FName(u"Again"));
    EXPECT_EQ(New, Old);
    EXPECT_EQ(UConstructionTracked::BeginDestroys, Begins + 1);
    EXPECT_EQ(UConstructionTracked::FinishDestroys, Finishes + 1);
    EXPECT_EQ(New->GetFName(), FName(u"Again"));
    EXPECT_EQ(StaticFindObjectFast(nullptr, Pkg, FName(u"Again")), New);
    EXPECT_FALSE(New->HasAnyFlags(RF_BeginDestroyed | RF_FinishDestroyed));
    EXPECT_EQ(UConstructionTracked::Restores, 1 + RestoresBefore);
    // A default object reused as it stands keeps no restore state for later constructions.
    UClass* Tracked = UConstructionTracked::StaticClass();
    // Reusing the default object as it stands must not capture state. The later unrelated
    // construction therefore leaves Restores where it was.
    StaticNewObject(Tracked, Tracked->GetOuter(), FName(), RF_ClassDefaultObject);
    Owned.Add(NewObject<UObject>(Pkg, C->Thing, FName(u"Unrelated")));
    EXPECT_EQ(UConstructionTracked::Restores, 1 + RestoresBefore);

    // An object of a derived class gives way to the base class asked for.
    UObject* Derived = NewObject<UObject>(Pkg, UConstructionSubDerived::StaticClass(), FName(u"Part"));
    Owned.Add(Derived);
    // Asking for the base class at the name of a derived object reuses the address and changes the
    // class to the base.
    UObject* Base = NewObject<UObject>(Pkg, UConstructionSub::StaticClass(), FName(u"Part"));
    EXPECT_EQ(Base, Derived);
    EXPECT_EQ(Base->GetClass(), UConstructionSub::StaticClass());
}

TEST_F(ObjectConstructionTest, MisuseIsFatal) {
    Make(C->Thing, Pkg, u"Taken");
    // A name held by an unrelated class (Thing versus ConstructionSub) is fatal, and the message
    // gives both class names and paths.
    EXPECT_DEATH(NewObject<UObject>(Pkg, UConstructionSub::StaticClass(), FName(u"Taken")),
                 "Objects have the same fully qualified name but different paths.\n\tNew Object: ConstructionSub "
                 "/Game/Construction.Taken\n\tExisting Object: Thing /Game/Construction.Taken");
    EXPECT_DEATH(
        {
            UConstructionMisuse::Mode = 1;
            NewObject<UObject>(Pkg, UConstructionMisuse::StaticClass(), FName(u"M1"));
        },
        "NewObject with empty name can't be used to create default subobjects");
    EXPECT_DEATH(
        {
            UConstructionMisuse::Mode = 2;
            NewObject<UObject>(Pkg, UConstructionMisuse::StaticClass(), FName(u"M2"));
        },
        "Illegal default subobject name: None");
    EXPECT_DEATH(
        {
            UConstructionMisuse::Mode = 3;
            NewObject<UObject>(Pkg, UConstructionMisuse::StaticClass(), FName(u"M3"));
        },
        "ConstructionMisuse /Game/Construction.M3.Late: Subobject class setup is only allowed in base class constructor");
    // With no construction going on, this thread has no current initializer.
    EXPECT_DEATH(FObjectInitializer::Get(), "FObjectInitializer::Get\\(\\) can only be used inside of UObject-derived class constructor.");
    // Another thread's initializer does not count for this one.
    EXPECT_DEATH(
        {
            FObjectInitializer OnThisThread;
            std::thread Other([] { FObjectInitializer::Get(); });
            Other.join();
        },
        "can only be used inside of UObject-derived class constructor");
    // Constructing on the stack bypasses the creation path and is fatal.
    EXPECT_DEATH({ UConstructionSub OnStack; }, "is not being constructed with either NewObject, NewNamedObject or ConstructObject.");
    EXPECT_DEATH(
        {
            UConstructionTracked::bHoldBack = true;
            UObject* Stuck = NewObject<UObject>(Pkg, UConstructionTracked::StaticClass(), FName(u"Stuck"));
            NewObject<UObject>(Pkg, UConstructionTracked::StaticClass(), FName(u"Stuck"));
            (void)Stuck;
        },
        "Gamethread hitch waiting for resource cleanup on a UObject \\(ConstructionTracked /Game/Construction.Stuck\\) "
        "overwrite.");
}

TEST_F(ObjectConstructionTest, ObjectFinderMissIsReportedNotFatal) {
    // With no initializer live, a constructor-time find is fatal even when it would miss.
    EXPECT_DEATH(FindObjectForConstructor(C->Thing, u"/Game/Nowhere.Thing"),
                 "FObjectFinders can't be used outside of constructors to find /Game/Nowhere.Thing");
    FDefaultPropertyMessages& Collector = GetDefaultPropertyMessages();
    // Kept alive so the calls below count as made inside a constructor.
    FObjectInitializer Constructing;
    // The Class'Path' form with no object part looks for an object named after the package
    // (/Game/Nowhere.Nowhere). The miss is collected as an error instead of being fatal.
    EXPECT_EQ(FindObjectForConstructor(C->Thing, u"Thing'/Game/Nowhere'"), nullptr);
    ASSERT_EQ(Collector.Errors.Num(), 1);
    EXPECT_TRUE(Collector.Errors[0].Contains(u"CDO Constructor (Unknown): Failed to find /Game/Nowhere.Nowhere"));
    // Clears the collected message so later checks start from none.
    Collector.TakeLines();
    UObject* Found = Make(C->Thing, Pkg, u"Present");
    EXPECT_EQ(FindObjectForConstructor(C->Thing, u"/Game/Construction.Present"), Found);
    // A successful constructor-time find roots the object it returns.
    EXPECT_TRUE(Found->IsRooted());
}

