// Placeholders of deferred dependency loading: what they record and how resolution rewrites it,
// and two packages whose classes name each other loaded with deferral on (placeholders made and
// resolved) and off (none made). The deferral switches are read once per process, so runs with
// them on happen in a child process.
#include "AsyncLoadingTestHelpers.h"
#include "PackageWriterTestHelper.h"

#include "Misc/ConfigCacheIni.h"
#include "UObject/LinkerPlaceholders.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"

#include <cstdio>
#include <unistd.h>

// A reflected struct with one object reference. Arrays of it in UPlaceholderHolder let placeholder
// tracking reach a reference held inside array elements.
struct FDeferredPlaceholderSlot {
    UObject* Held = nullptr;
    int32 Tag = 0;
};
// Pairs with IMPLEMENT_SCRIPT_STRUCT at the end of the file, which registers Held and Tag as
// properties.
DECLARE_SCRIPT_STRUCT(FDeferredPlaceholderSlot)

namespace DeferredPlaceholderTest {

using namespace PackageWriterTest;

// A test object class whose Target and Slots are registered as reflected properties further down,
// so PropertyNamed can find them and placeholders can record where they are held.
class UPlaceholderHolder : public UObject {
    DECLARE_OBJECT_CLASS(UPlaceholderHolder, UObject)
public:
    UObject* Target = nullptr;
    TArray<FDeferredPlaceholderSlot> Slots;
};

// Counts the ends of its constructions (post-construction initialisation).
class UDeferInitCounter : public UObject {
    DECLARE_OBJECT_CLASS(UDeferInitCounter, UObject)
public:
    // Finished is static and shared by every instance, so tests compare it with a value taken
    // beforehand, not with zero.
    void OnPropertiesInitialized() override { ++Finished; }
    static inline int32 Finished = 0;
};

// Walks only the property fields of Struct and answers the first whose name matches, or nullptr.
// Callers assert the answer before using it.
UProperty* PropertyNamed(const UStruct* Struct, const TCHAR* Name) {
    for (FFieldWalk Walk(Struct, CASTCLASS_Property); Walk; ++Walk) {
        if (Walk->GetFName() == FName(Name)) return static_cast<UProperty*>(*Walk);
    }
    return nullptr;
}

// Fixture over plug-in content. TearDown deletes linkers queued for deletion during the test
// before the base fixture tears down.
class DeferredPlaceholder : public AsyncLoadingTest::FPlugContentTest {
protected:
    void TearDown() override {
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        FPlugContentTest::TearDown();
    }
    // Tracks Property's values of Object as if Object's body were being read right now.
    static bool TrackWhileSerializing(FLinkerPlaceholderBase& Placeholder, UObject* Object, const UProperty* Property) {
        // TrackPropertyValue records a value only for an object on the thread's
        // ObjectsBeingSerialized list. Object is pushed for the call and popped after it, leaving
        // the list as it was.
        TArray<UObject*>& Serializing = FLinkerLoadThreadContext::Get().ObjectsBeingSerialized;
        Serializing.Add(Object);
        const bool bTracked = Placeholder.TrackPropertyValue(Property, nullptr);
        Serializing.Pop();
        return bTracked;
    }
    // Destroys a loaded package with everything inside it (default objects before their
    // classes), so that no loaded class outlives the test.
    static void DestroyLoadedPackage(const TCHAR* Name) {
        // Returns quietly when the package was never loaded, so cleanup can run after a failed
        // load.
        UObject* Found = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(Name));
        if (Found == nullptr) return;
        UPackage* Package = static_cast<UPackage*>(Found);
        // The package's linkers are reset first so that none is left pointing at objects deleted
        // below.
        FLinkerRegistry::Get().ResetPackageLinkers(Package);
        TArray<UObject*> Inside;
        CollectObjectsWithOuter(Package, Inside, true);
        TArray<UObject*> Classes;
        // This loop deletes non-class objects, default objects among them, working from the back
        // of the list. Classes are only collected here and deleted after it, and the package last.
        for (int32 i = Inside.Num() - 1; i >= 0; --i) {
            if (HasAnyCastFlags(Inside[i], CASTCLASS_Class)) {
                Classes.Add(Inside[i]);
            } else {
                delete Inside[i];
            }
        }
        for (UObject* Class : Classes) delete Class;
        delete Package;
    }
    void WritePlugPackage(const std::string& Relative, const TArray<uint8>& Bytes) {
        // Relative names the file under the plug content directory, with ".uasset" appended.
        WritePackageFile(FString((Content->Path / (Relative + ".uasset")).string().c_str()), Bytes);
    }
};

TEST_F(DeferredPlaceholder, RecordedValuesAreReplacedInEveryElementOfLiveObjectsOnly) {
    UPackage* Package = MakePackage(u"/Plug/PlaceholderValues");
    auto* Placeholder = static_cast<ULinkerPlaceholderExportObject*>(
        Make(ULinkerPlaceholderExportObject::StaticClass(), Package, u"PLACEHOLDER-INST_of_Lamp"));
    // Real and Other are plain Thing objects. Real is what the placeholder resolves to; Other is a
    // reference that must be left untouched.
    UObject* Real = Make(World->Thing, Package, u"Lamp");
    UObject* Other = Make(World->Thing, Package, u"Other");
    auto* Holder = static_cast<UPlaceholderHolder*>(Make(UPlaceholderHolder::StaticClass(), Package, u"Holder"));
    auto* Gone = static_cast<UPlaceholderHolder*>(Make(UPlaceholderHolder::StaticClass(), Package, u"Gone"));

    UProperty* Target = PropertyNamed(UPlaceholderHolder::StaticClass(), u"Target");
    UProperty* Held = PropertyNamed(TNativeStructOf<FDeferredPlaceholderSlot>::Get(), u"Held");
    ASSERT_NE(Target, nullptr);
    ASSERT_NE(Held, nullptr);
    Holder->Target = Placeholder;
    // Four slots cover, within one array, a placeholder reference, an unrelated object, a null and
    // a second placeholder reference.
    Holder->Slots.SetNum(4);
    Holder->Slots[0].Held = Placeholder;
    Holder->Slots[1].Held = Other;
    Holder->Slots[3].Held = Placeholder;
    Gone->Target = Placeholder;

    // Nothing is recorded unless an object holding the property is being read.
    EXPECT_FALSE(Placeholder->TrackPropertyValue(Target, &Holder->Target));
    // Real is being read but is a Thing, which has no Target property, so again nothing is
    // recorded.
    EXPECT_FALSE(TrackWhileSerializing(*Placeholder, Real, Target));
    EXPECT_FALSE(Placeholder->HasTrackedReferences());
    EXPECT_TRUE(TrackWhileSerializing(*Placeholder, Holder, Target));
    // Held lives in the struct elements of Slots, so one recording stands for every slot of
    // Holder.
    EXPECT_TRUE(TrackWhileSerializing(*Placeholder, Holder, Held));
    EXPECT_TRUE(TrackWhileSerializing(*Placeholder, Gone, Target));
    EXPECT_TRUE(Placeholder->HasTrackedReferences());
    // Gone's recording was made, but Gone no longer exists when resolution runs.
    Destroy(Gone); // destroyed before resolution: skipped

    // The answer counts rewritten references: Holder->Target, Slots[0] and Slots[3] give 3.
    // Slots[1] holds Other, Slots[2] holds null, and Gone is skipped. Resolution also clears what
    // was recorded.
    EXPECT_EQ(Placeholder->ResolvePlaceholder(Real), 3);
    EXPECT_TRUE(Placeholder->bResolved);
    EXPECT_FALSE(Placeholder->HasTrackedReferences());
    EXPECT_EQ(Holder->Target, Real);
    EXPECT_EQ(Holder->Slots[0].Held, Real);
    EXPECT_EQ(Holder->Slots[1].Held, Other);
    EXPECT_EQ(Holder->Slots[2].Held, nullptr);
    EXPECT_EQ(Holder->Slots[3].Held, Real);
    Holder->Slots.Empty();
}

TEST_F(DeferredPlaceholder, ClassPlaceholderRewritesTypesSlotsAndChildStructsThroughARedirector) {
    UPackage* Package = MakePackage(u"/Plug/PlaceholderTypes");
    auto* Placeholder = static_cast<ULinkerPlaceholderClass*>(
        Make(ULinkerPlaceholderClass::StaticClass(), Package, u"PLACEHOLDER-CLASS__Door"));
    // Resolving through a redirector writes its destination, World->OtherThing, not the redirector
    // itself.
    auto* Redirector = static_cast<UObjectRedirector*>(Make(World->Redirector, Package, u"OldDoor"));
    Redirector->DestinationObject = World->OtherThing;

    UProperty* Target = PropertyNamed(UPlaceholderHolder::StaticClass(), u"Target");
    auto* ObjectProperty = static_cast<UObjectPropertyBase*>(Target);
    // The property belongs to the shared UPlaceholderHolder class, so its class is saved here and
    // restored at the end of the test.
    UClass* const SavedClass = ObjectProperty->PropertyClass;
    ObjectProperty->PropertyClass = Placeholder;
    // Three kinds of reference are registered: the property whose class is the placeholder, two
    // pointer slots and a child struct.
    Placeholder->AddReferencingProperty(Target);
    UObject* Slot = Placeholder;
    UObject* StaleSlot = Placeholder;
    Placeholder->AddPointerSlot(&Slot);
    Placeholder->AddPointerSlot(&StaleSlot);
    // A slot changed after registration no longer holds the placeholder, so resolution leaves it
    // as it is.
    StaleSlot = nullptr; // changed since: left alone
    auto* Child = static_cast<UStruct*>(Make(UFunction::StaticClass(), Package, u"ChildFunction"));
    Placeholder->AddChildStruct(Child);
    EXPECT_TRUE(Placeholder->HasTrackedReferences());

    // The count of 3 is the property, Slot and the child struct; StaleSlot is not counted.
    EXPECT_EQ(Placeholder->ResolvePlaceholder(Redirector), 3);
    EXPECT_EQ(ObjectProperty->PropertyClass, World->OtherThing);
    EXPECT_EQ(Slot, World->OtherThing);
    EXPECT_EQ(StaleSlot, nullptr);
    EXPECT_EQ(Child->GetSuperStruct(), World->OtherThing);
    EXPECT_FALSE(Placeholder->HasTrackedReferences());
    // The property's class and the child's super are put back so that later tests see the class
    // unchanged.
    ObjectProperty->PropertyClass = SavedClass;
    Child->SetSuperStruct(nullptr);
}

TEST_F(DeferredPlaceholder, TheBasePartHasNoObject) {
    // FBare overrides only ResolvePlaceholder, so GetPlaceholderAsUObject runs the base version.
    // That version ends the process with the message matched below, whose parentheses are escaped
    // for the regular expression.
    struct FBare : FLinkerPlaceholderBase {
        int32 ResolvePlaceholder(UObject*) override { return 0; }
    };
    EXPECT_DEATH(
        {
            FBare Bare;
            Bare.GetPlaceholderAsUObject();
        },
        "Pure virtual not implemented \\(FLinkerPlaceholderBase::GetPlaceholderAsUObject\\)");
}

// Two packages whose classes are each declared to live within the other's class: "Door" in
// CircA within "Frame" of CircB, and Frame within Door. Each class's default object stores a
// value the test reads back.
TArray<uint8> BuildCirclePackage(const TCHAR* ClassName, const TCHAR* OtherPackage, const TCHAR* OtherClass, int32 Value) {
    // Each package imports the other package and its class, and names that class import as its own
    // class's within. This is what makes the two loads depend on each other.
    FTestPackage P;
    const int32 Thing = AddThingClassImports(P);
    // These imports follow the ones from AddThingClassImports. The deferral test expects the
    // placeholder's package index to be -4, which it describes as this class import.
    const int32 OtherPackageImport = P.AddImport(u"/Script/CoreUObject", u"Package", 0, OtherPackage);
    const int32 OtherClassImport = P.AddImport(u"/Script/CoreUObject", u"Class", OtherPackageImport, OtherClass);
    // The class export has Thing as its super struct.
    const int32 Class = P.AddExport(0, 0, ClassName, 0x1, TArray<uint8>(), Thing);
    const FString DefaultName = FString(u"Default__") + ClassName;
    // The default object's class is the Class export, and it carries RF_ClassDefaultObject.
    const int32 Default = P.AddExport(Class, 0, *DefaultName, 0x1 | RF_ClassDefaultObject);

    // Bodies is indexed by package index minus one.
    TArray<uint8>& Body = P.Bodies[Class - 1];
    // Class objects store no tagged properties.
    FTestPackage::PutInt(Body, 0);     // no persistent object id
    FTestPackage::PutInt(Body, 0);     // Next
    FTestPackage::PutInt(Body, Thing); // super struct
    FTestPackage::PutInt(Body, 0);     // children
    FTestPackage::PutInt(Body, 0);     // script: in memory
    FTestPackage::PutInt(Body, 0);     // script: stored
    FTestPackage::PutInt(Body, 0);     // functions
    FTestPackage::PutInt(Body, 0);     // class flags
    // The within field is the import of the other package's class, the reference that leads to a
    // placeholder when deferral is on.
    FTestPackage::PutInt(Body, OtherClassImport); // within
    P.PutName(Body, FName(u"Engine"));
    FTestPackage::PutInt(Body, 0); // generated by
    FTestPackage::PutInt(Body, 0); // interfaces
    FTestPackage::PutInt(Body, 0);
    P.PutName(Body, FName());
    FTestPackage::PutInt(Body, 0); // stored class bool
    // The class body ends with the export index of its default object.
    FTestPackage::PutInt(Body, Default);

    TArray<uint8>& DefaultBody = P.Bodies[Default - 1];
    // Value is the int the test reads back through ULinkerTestObject::Value.
    FTestPackage::PutInt(DefaultBody, Value);
    FTestPackage::PutInt(DefaultBody, 0);
    P.PutName(DefaultBody, FName());
    return P.Build();
}

// Results default to null and -1, so a step that fails shows as a mismatch rather than a crash.
struct FCircleResult {
    UClass* Door = nullptr;
    UClass* Frame = nullptr;
    UObject* DoorPlaceholder = nullptr;  // in CircB, for Door
    UObject* FramePlaceholder = nullptr; // in CircA, for Frame
    int32 DoorDefaultValue = -1;
    int32 FrameDefaultValue = -1;
};

// Loads "<Prefix>A" (which loads "<Prefix>B" through its import) and reports what came out.
FCircleResult LoadCircle(const FString& Prefix) {
    FCircleResult R;
    // Only A is loaded by name. B is loaded through A's import and then looked up among top-level
    // packages.
    UPackage* A = LoadPackage(nullptr, *(Prefix + u"A"), 0);
    UObject* B = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(*(Prefix + u"B")));
    // If either package is missing, the defaults are returned.
    if (A == nullptr || B == nullptr) return R;
    R.Door = static_cast<UClass*>(StaticFindObjectFast(UClass::StaticClass(), A, FName(u"Door")));
    R.Frame = static_cast<UClass*>(StaticFindObjectFast(UClass::StaticClass(), B, FName(u"Frame")));
    // Passing a null class looks the placeholders up by name alone, whatever their class.
    R.FramePlaceholder = StaticFindObjectFast(nullptr, A, FName(u"PLACEHOLDER-CLASS__Frame"));
    R.DoorPlaceholder = StaticFindObjectFast(nullptr, B, FName(u"PLACEHOLDER-CLASS__Door"));
    if (R.Door && R.Door->ClassDefaultObject) R.DoorDefaultValue = static_cast<ULinkerTestObject*>(R.Door->ClassDefaultObject)->Value;
    if (R.Frame && R.Frame->ClassDefaultObject) {
        // The frame's package was only reached through an import: its default object is read once
        // something asks for it.
        UObject* Default = R.Frame->ClassDefaultObject;
        // Preload reads the default object's body through the linker still attached to it. An
        // object with no linker is read as it is.
        if (FLinkerLoad* Linker = GetLinkerOfObject(Default)) Linker->Preload(Default);
        R.FrameDefaultValue = static_cast<ULinkerTestObject*>(Default)->Value;
    }
    return R;
}

// The parent process has no deferral configuration, and this check guards that the test runs with
// deferral off.
TEST_F(DeferredPlaceholder, ClassesNamingEachOtherLoadWithoutPlaceholdersWhenDeferralIsOff) {
    EXPECT_FALSE(FDeferredDependencySettings::IsDeferralEnabled());
    WritePlugPackage("CircOffA", BuildCirclePackage(u"Door", u"/Plug/CircOffB", u"Frame", 21));
    WritePlugPackage("CircOffB", BuildCirclePackage(u"Frame", u"/Plug/CircOffA", u"Door", 34));
    const FCircleResult R = LoadCircle(FString(u"/Plug/CircOff"));
    ASSERT_NE(R.Door, nullptr);
    ASSERT_NE(R.Frame, nullptr);
    // Each class's within points at the other real class, and no placeholder is made in either
    // package.
    EXPECT_EQ(R.Door->ClassWithin, R.Frame);
    EXPECT_EQ(R.Frame->ClassWithin, R.Door);
    EXPECT_EQ(R.FramePlaceholder, nullptr);
    EXPECT_EQ(R.DoorPlaceholder, nullptr);
    EXPECT_EQ(R.DoorDefaultValue, 21);
    EXPECT_EQ(R.FrameDefaultValue, 34);
    // Destroying both packages keeps their classes from outliving the test.
    DestroyLoadedPackage(u"/Plug/CircOffA");
    DestroyLoadedPackage(u"/Plug/CircOffB");
}

// Deferral switched on in a fresh process: each failed check is written to standard error.
struct FChildChecks {
    // A failure clears bOk, which the child turns into its exit code.
    bool bOk = true;
    void Require(bool bCondition, const char* What) {
        if (!bCondition) {
            std::fprintf(stderr, "failed: %s\n", What);
            bOk = false;
        }
    }
};

// Installs Cache as GConfig, names the engine ini file and writes each key as a bool in the
// "Derore" section. It must run in the child before the deferral settings are first read there.
void UseDeroreSettings(FConfigCacheIni& Cache, std::initializer_list<std::pair<const TCHAR*, bool>> Keys) {
    GConfig = &Cache;
    GEngineIniFile = FString(u"DeferredPlaceholderEngine.ini");
    for (const auto& Key : Keys) Cache.SetBool(u"Derore", Key.first, Key.second, GEngineIniFile);
}

TEST_F(DeferredPlaceholder, ClassesNamingEachOtherResolveThroughPlaceholdersWhenDeferralIsOn) {
    // The files are written in the parent so that the child process started by EXPECT_EXIT finds
    // them.
    WritePlugPackage("CircOnA", BuildCirclePackage(u"Door", u"/Plug/CircOnB", u"Frame", 21));
    WritePlugPackage("CircOnB", BuildCirclePackage(u"Frame", u"/Plug/CircOnA", u"Door", 34));
    // EXPECT_EXIT runs the block in a child and expects exit code 0. Require writes each failed
    // check to standard error.
    EXPECT_EXIT(
        {
            FConfigCacheIni Cache(EConfigCacheKind::InMemory);
            UseDeroreSettings(Cache, {{u"bDeferDependencyLoads", true}});
            FChildChecks Check;
            Check.Require(FDeferredDependencySettings::IsDeferralEnabled(), "deferral enabled");
            Check.Require(!FDeferredDependencySettings::IsDeferredInitDisabled(), "deferred initialization enabled");
            const FCircleResult R = LoadCircle(FString(u"/Plug/CircOn"));
            Check.Require(R.Door != nullptr && R.Frame != nullptr, "both classes loaded");
            if (R.Door && R.Frame) {
                // Resolution replaced the placeholders, so each within names the real class.
                Check.Require(R.Door->ClassWithin == R.Frame, "Door within the real Frame");
                Check.Require(R.Frame->ClassWithin == R.Door, "Frame within the real Door");
            }
            // Each package's class read with deferral put a placeholder where the other's class
            // was imported, named with two underscores before the import's name.
            Check.Require(R.FramePlaceholder != nullptr && R.FramePlaceholder->IsA(ULinkerPlaceholderClass::StaticClass()),
                          "placeholder for Frame in CircOnA");
            Check.Require(R.DoorPlaceholder != nullptr && R.DoorPlaceholder->IsA(ULinkerPlaceholderClass::StaticClass()),
                          "placeholder for Door in CircOnB");
            for (UObject* Placeholder : {R.FramePlaceholder, R.DoorPlaceholder}) {
                // A missing placeholder was already reported above.
                if (Placeholder == nullptr) continue;
                FLinkerPlaceholderBase* Part = AsLinkerPlaceholder(Placeholder);
                Check.Require(Part->bResolved && !Part->HasTrackedReferences(), "placeholder resolved");
                // Package index -4 is the class import made in BuildCirclePackage.
                Check.Require(Part->PackageIndex == -4, "placeholder stands for the class import");
                // Placeholders must carry both RF_Public and RF_Transient.
                Check.Require(Placeholder->HasAllFlags(EObjectFlags(RF_Public | RF_Transient)), "placeholder flags");
            }
            // The postponed default objects were read once their classes were finalized.
            Check.Require(R.DoorDefaultValue == 21, "Door's default object read");
            Check.Require(R.FrameDefaultValue == 34, "Frame's default object read");
            Check.Require(!IsLoading(), "load closed");
            // The package reached through the import keeps its linker: finalized, and no export
            // left holding a placeholder.
            UObject* B = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/CircOnB"));
            FLinkerLoad* LinkerB = GetPackageLinkerField(static_cast<UPackage*>(B));
            Check.Require(LinkerB != nullptr, "CircOnB keeps its linker");
            if (LinkerB) {
                // A DeferredDefaultObjectIndex of -1 means no default object is waiting.
                Check.Require(LinkerB->DeferredDefaultObjectIndex == -1, "no default object left deferred");
                for (const FObjectExport& Export : LinkerB->ExportMap) {
                    Check.Require(AsLinkerPlaceholder(Export.Object) == nullptr, "no export holds a placeholder");
                }
                Check.Require(!HasUnresolvedDependencies(*LinkerB), "no struct left resolving");
            }
            fflush(stderr);
            _exit(Check.bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DeferredPlaceholder, ADefaultObjectWaitsForItsSuperClassDefaultObjectWhileDeferring) {
    // A host package holding only the Thing class imports. Its bytes are written to the plug
    // content and loaded again in the child.
    PackageWriterTest::FTestPackage P;
    PackageWriterTest::AddThingClassImports(P);
    WritePlugPackage("DeferInitHost", P.Build());
    // The child builds two non-native classes whose base default object still needs loading. The
    // derived default object's initialization must wait until ResolveSubClassInitializations is
    // called for the base.
    EXPECT_EXIT(
        {
            FConfigCacheIni Cache(EConfigCacheKind::InMemory);
            UseDeroreSettings(Cache, {{u"bDeferDependencyLoads", true}});
            FChildChecks Check;
            // Classes of loaded packages (not native): the base's default object still waits
            // for its data.
            UClass* Base = ObjectTest::MakeClass(C->Class, u"DeferInitBase", UDeferInitCounter::StaticClass());
            UClass* Derived = ObjectTest::MakeClass(C->Class, u"DeferInitDerived", Base);
            Base->ClearFlags(RF_Native);
            Derived->ClearFlags(RF_Native);
            UObject* BaseDefault = Base->EnsureDefaultObject();
            BaseDefault->SetFlags(RF_NeedLoad);
            FLinkerLoad* Linker = Load(u"/Plug/DeferInitHost", P.Build());
            Check.Require(Linker != nullptr, "host linker");
            if (Linker == nullptr) _exit(1);
            AttachObjectToLinker(Derived, Linker, 0, false);
            Linker->LoadFlags |= LoadFlag_DeferDependencyLoads;

            FDeferredDefaultsTracker& Tracker = FDeferredDefaultsTracker::Get();
            const int32 FinishedBefore = UDeferInitCounter::Finished;
            UObject* DerivedDefault = Derived->EnsureDefaultObject();
            Check.Require(DerivedDefault != nullptr, "default object made");
            Check.Require(Tracker.Find(Derived) != nullptr, "initialization put off");
            Check.Require(UDeferInitCounter::Finished == FinishedBefore, "post-construction waits");
            Check.Require(Tracker.Find(Base) == nullptr, "the base initialized at once");
            // A subobject of the waiting default object made from a template elsewhere waits
            // for it too; one of a default object that initialized at once does not.
            UObject* Template = NewObject<UObject>(GetTransientPackageObject(), C->Thing, FName(u"DeferInitTemplate"));
            UObject* Part = NewObject<UObject>(DerivedDefault, C->Thing, FName(u"Part"), RF_NoFlags, Template);
            UObject* BasePart = NewObject<UObject>(BaseDefault, C->Thing, FName(u"BasePart"), RF_NoFlags, Template);
            Check.Require(Tracker.DeferSubObjectPreload(Part), "subobject preload put off");
            Check.Require(!Tracker.DeferSubObjectPreload(BasePart), "subobject of a finished default object goes on");

            // The base's data arrives: the subclasses waiting for it finish.
            BaseDefault->ClearFlags(RF_NeedLoad);
            Linker->LoadFlags &= ~uint32(LoadFlag_DeferDependencyLoads);
            Tracker.ResolveSubClassInitializations(Base);
            Check.Require(Tracker.Find(Derived) == nullptr, "stored initialization ran and was dropped");
            Check.Require(UDeferInitCounter::Finished == FinishedBefore + 1, "post-construction finished once");
            Check.Require(!Tracker.DeferSubObjectPreload(Part), "nothing waits any more");
            Check.Require(!Tracker.ResolveDeferredInitialization(Derived), "nothing left to run");
            AttachObjectToLinker(Derived, nullptr, -1, false);
            fflush(stderr);
            _exit(Check.bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Both switches are set. bForceDisableCookedDependencyDeferring turns off deferral and deferred
// initialization, so the circle loads without placeholders, as in the test with deferral off.
TEST_F(DeferredPlaceholder, ForceDisablingWinsOverDeferDependencyLoads) {
    WritePlugPackage("CircForcedA", BuildCirclePackage(u"Door", u"/Plug/CircForcedB", u"Frame", 5));
    WritePlugPackage("CircForcedB", BuildCirclePackage(u"Frame", u"/Plug/CircForcedA", u"Door", 6));
    EXPECT_EXIT(
        {
            FConfigCacheIni Cache(EConfigCacheKind::InMemory);
            UseDeroreSettings(Cache, {{u"bDeferDependencyLoads", true}, {u"bForceDisableCookedDependencyDeferring", true}});
            FChildChecks Check;
            Check.Require(!FDeferredDependencySettings::IsDeferralEnabled(), "deferral off");
            Check.Require(FDeferredDependencySettings::IsDeferredInitDisabled(), "deferred initialization off");
            const FCircleResult R = LoadCircle(FString(u"/Plug/CircForced"));
            Check.Require(R.Door != nullptr && R.Frame != nullptr && R.Door->ClassWithin == R.Frame, "classes loaded");
            Check.Require(R.FramePlaceholder == nullptr && R.DoorPlaceholder == nullptr, "no placeholder");
            fflush(stderr);
            _exit(Check.bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Registers Target and Slots, the properties PropertyNamed looks up.
IMPLEMENT_OBJECT_CLASS(UPlaceholderHolder, u"/Script/PlaceholderTest", CLF_None) {
    Builder.Property(u"Target", &UPlaceholderHolder::Target);
    Builder.Property(u"Slots", &UPlaceholderHolder::Slots);
}
// Registers no properties; the test uses the class only for its post-construction counter.
IMPLEMENT_OBJECT_CLASS(UDeferInitCounter, u"/Script/PlaceholderTest", CLF_None) {}

} // namespace DeferredPlaceholderTest

// Registers Held, which placeholder tracking reaches inside the elements of Slots, and Tag.
IMPLEMENT_SCRIPT_STRUCT(FDeferredPlaceholderSlot, u"/Script/PlaceholderTest", 0) {
    Builder.Property(u"Held", &FDeferredPlaceholderSlot::Held);
    Builder.Property(u"Tag", &FDeferredPlaceholderSlot::Tag);
}
