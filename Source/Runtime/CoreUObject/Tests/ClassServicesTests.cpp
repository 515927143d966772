// Class objects: the intrinsic registration chain, binding, the class tree, default objects
// and the class lookups.
#include "ObjectTestHelpers.h"

#include "Misc/ConfigCacheIni.h"
#include "UObject/Interface.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

using namespace ObjectTest;

namespace ClassServicesTest {

// Two empty thunks that differ only by address, so tests can tell which one a function was bound
// to.
void FirstThunk(UObject*, FFrame&, void*) {}
void SecondThunk(UObject*, FFrame&, void*) {}

class ClassServicesTests : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        // The classes made here sit below a base of their own, away from the shared tree.
        static UClass* SharedBase = MakeClass(C->Class, u"ServicesBase", C->Object);
        Base = SharedBase;
    }
    // A hand-made class, not yet in the tree; destroyed after the test.
    UClass* Loose(const TCHAR* Name, UClass* Super) {
        // The super is set before CompleteRegistration. The class is registered in
        // /Script/ObjectTest, so its path becomes /Script/ObjectTest.Name, as the death messages
        // below show.
        UClass* New = new UClass(EC_StaticConstructor, RF_Public);
        New->SetSuperStruct(Super);
        New->CompleteRegistration(C->Class, u"/Script/ObjectTest", Name);
        // The class goes into Owned so it is destroyed after the test.
        Owned.Add(New);
        return New;
    }
    UClass* Base = nullptr;
};

} // namespace ClassServicesTest

using namespace ClassServicesTest;

TEST_F(ClassServicesTests, IntrinsicClassesFormTheirChainsInTheirPackage) {
    UClass* ClassClass = UClass::StaticClass();
    EXPECT_EQ(ClassClass->GetSuperClass(), UStruct::StaticClass());
    EXPECT_EQ(UStruct::StaticClass()->GetSuperClass(), UField::StaticClass());
    EXPECT_EQ(UField::StaticClass()->GetSuperClass(), UObject::StaticClass());
    EXPECT_EQ(UObject::StaticClass()->GetSuperClass(), nullptr);
    // ClassWithin names the outer class an object must live in: classes sit in packages, functions
    // in classes, and UObject allows any object.
    EXPECT_EQ(ClassClass->ClassWithin, UPackage::StaticClass());
    EXPECT_EQ(UFunction::StaticClass()->ClassWithin, ClassClass);
    EXPECT_EQ(UObject::StaticClass()->ClassWithin, UObject::StaticClass());
    EXPECT_TRUE(ClassClass->GetPathString().Equals(u"/Script/CoreUObject.Class"));
    // The class of the class of classes is itself, which closes the chain.
    EXPECT_EQ(ClassClass->GetClass(), ClassClass);
    // Cast flags gather the supers' bits; the intrinsic flag stays with the class that has it.
    EXPECT_EQ(ClassClass->CastFlags, uint64(CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Class));
    EXPECT_EQ(UDelegateFunction::StaticClass()->CastFlags,
              uint64(CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Function | CASTCLASS_DelegateFunction));
    EXPECT_TRUE(ClassClass->HasAllClassFlags(CLF_Intrinsic | CLF_Native));
    EXPECT_TRUE(UField::StaticClass()->HasAnyClassFlags(CLF_Abstract));
    EXPECT_FALSE(ClassClass->HasAnyClassFlags(CLF_Abstract));
    // The intrinsic class carries the Engine config name.
    EXPECT_EQ(ClassClass->ConfigName, FName(u"Engine"));
    EXPECT_TRUE(UObjectRedirector::StaticClass()->GetPathString().Equals(u"/Script/CoreUObject.ObjectRedirector"));
    // Classes are made of the class of classes, and are themselves objects.
    UObject* AsObject = ClassClass;
    EXPECT_TRUE(AsObject->IsA<UClass>());
    EXPECT_TRUE(AsObject->IsA<UStruct>());
    EXPECT_FALSE(AsObject->IsA<UFunction>());
}

TEST_F(ClassServicesTests, ClassTreeKeepsPendingClassesUntilTheirSuperArrives) {
    // Child starts with no super and only gets Parent before either is in the tree, so adding
    // Child first has no super in the tree to attach to.
    UClass* Child = Loose(u"TreeChild", nullptr);
    UClass* Parent = Loose(u"TreeParent", Base);
    Child->SetSuperStruct(Parent);
    // The child is added before its parent: it waits.
    UClass::AddClassToTree(Child);
    UClass::AddClassToTree(Parent);
    EXPECT_TRUE(Child->IsChildOf(Parent));
    EXPECT_TRUE(Child->IsChildOf(Base));
    EXPECT_TRUE(Child->IsChildOf(C->Object));
    EXPECT_FALSE(Parent->IsChildOf(Child));
    EXPECT_FALSE(Child->IsChildOf(C->Widget));
    // The child is numbered right after its parent, and the parent counts one class below it.
    EXPECT_EQ(Child->ClassTreeIndex, Parent->ClassTreeIndex + 1);
    EXPECT_EQ(Parent->ClassTreeChildCount, 1);
    // Taken out with its subtree and put back: the subtree comes back under it.
    UClass::RemoveClassFromTree(Parent);
    UClass::AddClassToTree(Parent);
    EXPECT_TRUE(Child->IsChildOf(Parent));
    EXPECT_TRUE(Parent->IsChildOf(Base));
    EXPECT_TRUE(C->Gadget->IsChildOf(C->Widget));
    // Moving a class to another super moves it in the tree.
    Child->SetSuper(Base);
    EXPECT_TRUE(Child->IsChildOf(Base));
    EXPECT_FALSE(Child->IsChildOf(Parent));
    EXPECT_EQ(Parent->ClassTreeChildCount, 0);
}

TEST_F(ClassServicesTests, BindingTakesWhatIsMissingFromTheSuperOrFails) {
    UClass* Loaded = Loose(u"LoadedClass", Base);
    // Without RF_Native the class is treated as loaded, so binding copies the constructor and cast
    // flags from its super.
    Loaded->ClearFlags(RF_Native);
    Loaded->Bind();
    EXPECT_EQ(Loaded->ClassConstructorFn, Base->ClassConstructorFn);
    EXPECT_EQ(Loaded->CastFlags, Base->CastFlags);
    UClass* NativeWithout = Loose(u"NativeWithout", Base);
    // A native class must already have its own constructor; not having one is fatal.
    EXPECT_DEATH(NativeWithout->Bind(), "Can't bind to native class /Script/ObjectTest.NativeWithout");
    UClass* Orphan = Loose(u"Orphan", nullptr);
    Orphan->ClearFlags(RF_Native);
    // A loaded class with no super has nothing to inherit from, which is fatal.
    EXPECT_DEATH(Orphan->Bind(), "Can't find ClassConstructor for class /Script/ObjectTest.Orphan");
}

TEST_F(ClassServicesTests, FunctionsBindToTheFirstThunkOfTheirNameInTheOwnerClass) {
    UClass* Owner = Loose(u"ThunkOwner", Base);
    RegisterNativeFunction(Owner, "execJump", &FirstThunk);
    // A second thunk registered under the same name does not replace the first.
    RegisterNativeFunction(Owner, "execJump", &SecondThunk);
    UFunction* Native = NewObject<UFunction>(Owner, UFunction::StaticClass(), FName(u"execJump"));
    Owned.Add(Native);
    Native->FunctionFlags = FNF_Native;
    Native->Bind();
    EXPECT_EQ(Native->NativeThunk, &FirstThunk);
    UFunction* Missing = NewObject<UFunction>(Owner, UFunction::StaticClass(), FName(u"execFly"));
    Owned.Add(Missing);
    Missing->FunctionFlags = FNF_Native;
    // A preset thunk stays as it is when no registered thunk matches the name.
    Missing->NativeThunk = &SecondThunk;
    Missing->Bind();
    EXPECT_EQ(Missing->NativeThunk, &SecondThunk); // no thunk registered: left as it was
    UFunction* Script = NewObject<UFunction>(Owner, UFunction::StaticClass(), FName(u"Walk"));
    Owned.Add(Script);
    // A function without FNF_Native is always bound to the interpreter entry, whatever thunk was
    // preset.
    Script->NativeThunk = &FirstThunk;
    Script->Bind();
    EXPECT_EQ(Script->NativeThunk, &UObject::RunScriptBody); // script functions run in the interpreter
}

TEST_F(ClassServicesTests, DefaultObjectsFollowTheirSupersAndClassRenames) {
    UClass* CdoBase = MakeClass(C->Class, u"CdoBase", Base);
    UClass* Derived = MakeClass(C->Class, u"CdoDerived", CdoBase);
    // Making the derived default object also makes the super's, which the next assertion relies
    // on.
    UObject* DerivedCdo = Derived->EnsureDefaultObject();
    ASSERT_NE(CdoBase->ClassDefaultObject, nullptr);
    EXPECT_EQ(DerivedCdo->GetArchetype(), CdoBase->ClassDefaultObject);
    EXPECT_EQ(Derived->EnsureSuperDefaultObject(), CdoBase->ClassDefaultObject);
    // A default object is named Default__ plus the class name, inside the class's package.
    EXPECT_TRUE(DerivedCdo->GetPathString().Equals(u"/Script/ObjectTest.Default__CdoDerived"));
    // The root class has no super, so it has no super default object.
    EXPECT_EQ(UObject::StaticClass()->EnsureSuperDefaultObject(), nullptr);
    // A class without super other than the root makes none.
    UClass* Rootless = MakeClass(C->Class, u"Rootless", nullptr);
    EXPECT_EQ(Rootless->EnsureDefaultObject(), nullptr);
    Derived->Rename(u"CdoRenamed");
    // Renaming the class renames its default object to match.
    EXPECT_EQ(DerivedCdo->GetFName(), FName(u"Default__CdoRenamed"));
}

TEST_F(ClassServicesTests, PostLoadingAClassPostLoadsItsSuperFirst) {
    UClass* Super = MakeClass(C->Class, u"PostLoadSuper", Base);
    UClass* Derived = MakeClass(C->Class, u"PostLoadDerived", Super);
    Super->SetFlags(RF_NeedPostLoad);
    Derived->SetFlags(RF_NeedPostLoad);
    // Post-loading only Derived also clears Super's flag, because the super is post-loaded first.
    Derived->PostLoadIfNeeded();
    EXPECT_FALSE(Derived->HasAnyFlags(RF_NeedPostLoad));
    EXPECT_FALSE(Super->HasAnyFlags(RF_NeedPostLoad));
}

// Records the objects it is asked to read instead of reading a file.
class FRecordingLinker : public FLinkerLoad {
public:
    using FLinkerLoad::FLinkerLoad;
    void Preload(UObject* Object) override {
        Preloaded.Add(Object);
        // Clearing RF_NeedLoad marks the object as read, as a real preload would.
        Object->ClearFlags(RF_NeedLoad);
    }
    TArray<UObject*> Preloaded;
};

TEST_F(ClassServicesTests, AnAssetClassReadsItsWaitingFieldsBeforeMakingItsDefaultObject) {
    UClass* Asset = MakeClass(C->Class, u"AssetCompiledClass", Base);
    // Only classes compiled from an asset preload their fields before making the default object.
    Asset->ClassFlags |= CLF_CompiledFromAsset;
    UFunction* Waiting = NewObject<UFunction>(Asset, UFunction::StaticClass(), FName(u"Waiting"));
    UFunction* AlreadyRead = NewObject<UFunction>(Asset, UFunction::StaticClass(), FName(u"AlreadyRead"));
    Waiting->SetFlags(RF_NeedLoad);
    // Chain Waiting then AlreadyRead. Only Waiting carries RF_NeedLoad, so only Waiting is
    // expected in the preload record.
    Asset->Children = Waiting;
    Waiting->Next = AlreadyRead;
    UPackage* Package = NewTestPackage(u"/Game/AssetClassPackage");
    Owned.Add(Package);
    {
        // The linker lives on the stack, so the class is detached (nullptr, -1) before the closing
        // brace destroys it.
        FRecordingLinker Linker(Package, u"AssetClassPackage.pkg", 0);
        AttachObjectToLinker(Asset, &Linker, 0, false);
        EXPECT_NE(Asset->EnsureDefaultObject(), nullptr);
        EXPECT_EQ(Linker.Preloaded, TArray<UObject*>{Waiting});
        AttachObjectToLinker(Asset, nullptr, -1, false);
    }
}

TEST_F(ClassServicesTests, LookupsSearchSupersAndInterfaces) {
    UClass* Interface = MakeClass(C->Class, u"Openable", Base);
    Interface->ClassFlags |= CLF_Interface | CLF_Native;
    UFunction* Open = NewObject<UFunction>(Interface, UFunction::StaticClass(), FName(u"Open"));
    Owned.Add(Open);
    Interface->FunctionsByName.Add(FName(u"Open"), Open);
    UClass* Door = MakeClass(C->Class, u"Door", Base);
    UFunction* Slam = NewObject<UFunction>(Base, UFunction::StaticClass(), FName(u"Slam"));
    Owned.Add(Slam);
    Base->FunctionsByName.Add(FName(u"Slam"), Slam);
    // 24 is the byte offset of the interface inside a Door instance, used by FindInterfacePointer
    // below.
    Door->Interfaces.Add(FInterfaceEntry{Interface, 24, false});
    EXPECT_EQ(Door->FindFunctionEntry(FName(u"Open")), Open);
    EXPECT_EQ(Door->FindFunctionEntry(FName(u"Slam")), Slam);
    // With the second argument false, Open, which is only reachable through the interface, is not
    // found.
    EXPECT_EQ(Door->FindFunctionEntry(FName(u"Open"), false), nullptr);
    EXPECT_TRUE(Door->HasInterface(Interface));
    EXPECT_FALSE(Base->HasInterface(Interface));
    EXPECT_FALSE(Door->HasInterface(Base)); // not an interface
    // The interface base class itself never counts.
    Door->Interfaces.Add(FInterfaceEntry{UInterface::StaticClass(), 0, false});
    EXPECT_TRUE(UInterface::StaticClass()->HasAllClassFlags(CLF_Interface | CLF_Abstract | CLF_Intrinsic));
    EXPECT_FALSE(Door->HasInterface(UInterface::StaticClass()));
    UObject* Instance = Make(Door, nullptr, u"FrontDoor");
    // The interface pointer is the instance address plus the entry's offset: here, instance + 24.
    EXPECT_EQ(UObject::FindInterfacePointer(Instance, Interface), reinterpret_cast<uint8*>(Instance) + 24);
    // Base is shared by every test through the static in SetUp, so Slam is removed to keep later
    // tests unaffected.
    Base->FunctionsByName.Remove(FName(u"Slam"));
}

TEST_F(ClassServicesTests, OverwritingAClassCarriesItsNativeStateOver) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/ClassOverwrite");
    UClass* Old = NewObject<UClass>(Pkg, UClass::StaticClass(), FName(u"Generated"));
    Owned.Add(Old);
    Old->ClassConstructorFn = C->Thing->ClassConstructorFn;
    Old->CastFlags = CASTCLASS_Actor;
    Old->ClassFlags = CLF_Abstract | CLF_Deprecated;
    RegisterNativeFunction(Old, "execRun", &FirstThunk);
    // Creating a class with the same outer and name returns the existing object. Its constructor,
    // cast flags and native function table carry over, but CLF_Deprecated is dropped.
    UClass* New = NewObject<UClass>(Pkg, UClass::StaticClass(), FName(u"Generated"));
    EXPECT_EQ(New, Old);
    EXPECT_EQ(New->ClassConstructorFn, C->Thing->ClassConstructorFn);
    EXPECT_EQ(New->CastFlags, uint64(CASTCLASS_Actor));
    EXPECT_EQ(New->ClassFlags, uint32(CLF_Abstract)); // only the abstract bit is carried over
    ASSERT_EQ(New->NativeFunctionTable.Num(), 1);
    EXPECT_EQ(New->NativeFunctionTable[0].Pointer, &FirstThunk);
}

TEST_F(ClassServicesTests, DispatchTableConstructorsAreOffUnlessConfigured) {
    // Calling the class's dispatch-table helper constructor is fatal unless it is configured.
    EXPECT_DEATH(UObjectRedirector::StaticClass()->VTableHelperCtorFn(), "This constructor is disabled.");
}

TEST_F(ClassServicesTests, ConfigurationFileFollowsTheClassConfigName) {
    UClass* Configured = MakeClass(C->Class, u"Configured", Base);
    UObject* Object = Make(Configured, nullptr, u"ConfiguredObject");
    Configured->ConfigName = FName(u"Engine");
    // Engine and Input map to the global ini names; any other config name maps to a file ending in
    // Name.ini.
    EXPECT_TRUE(Object->GetConfigName().Equals(GEngineIni));
    Configured->ConfigName = FName(u"Input");
    EXPECT_TRUE(Object->GetConfigName().Equals(GInputIniFile));
    Configured->ConfigName = FName(u"Fencewatch");
    EXPECT_TRUE(Object->GetConfigName().EndsWith(u"Fencewatch.ini"));
    Configured->ConfigName = FName();
    // With no config name the call is fatal, and the message reports the class flags.
    EXPECT_DEATH(Object->GetConfigName(), "UObject::GetConfigName\\(\\) called on class with config name 'None'. Class flags = 0");
}

TEST_F(ClassServicesTests, RedirectorDescribesItsDestination) {
    UObject* Pkg = Make(C->Package, nullptr, u"/Game/Moved");
    UObject* Target = Make(C->Thing, Pkg, u"Target", RF_Public);
    UObjectRedirector* Redirector = NewObject<UObjectRedirector>(Pkg, UObjectRedirector::StaticClass(), FName(u"OldName"));
    Owned.Add(Redirector);
    TArray<FAssetRegistryTag> Tags;
    // With no destination, the single tag's value is "None".
    Redirector->CollectAssetTags(Tags);
    ASSERT_EQ(Tags.Num(), 1);
    EXPECT_TRUE(Tags[0].Value.Equals(u"None"));
    Redirector->DestinationObject = Target;
    Tags.Empty();
    Redirector->CollectAssetTags(Tags);
    // With a destination, the tag value is the class name followed by the quoted object path.
    EXPECT_TRUE(Tags[0].Value.Equals(u"Thing'/Game/Moved.Target'"));
    TMap<FString, FString> Values;
    EXPECT_TRUE(Redirector->CollectNativePropertyValues(Values, 0x2000));
    // The native value is written as class name and object name separated by a space.
    EXPECT_TRUE(Values.FindRef(FString(u"DestinationObject")).Equals(u"Thing Target"));
    // Before saving, the redirector takes on its destination's transient flag: clear while Target
    // is not transient, set once it is.
    Redirector->BeforeSave();
    EXPECT_FALSE(Redirector->HasAnyFlags(RF_Transient));
    Target->SetFlags(RF_Transient);
    Redirector->BeforeSave();
    EXPECT_TRUE(Redirector->HasAnyFlags(RF_Transient));
}

// FindFunctionNamed walks each class's field chain, then its supers'. FindFunctionEntry reads the
// FunctionsByName maps, which stay empty here, so it finds nothing.
TEST_F(ClassServicesTests, FunctionsAreFoundByNameAlongTheFieldChainsOfSupers) {
    UClass* Door = MakeClass(C->Class, u"ChainDoor", Base);
    UFunction* Creak = NewObject<UFunction>(Base, UFunction::StaticClass(), FName(u"Creak"));
    UFunction* Knock = NewObject<UFunction>(Door, UFunction::StaticClass(), FName(u"Knock"));
    Owned.Add(Creak);
    Owned.Add(Knock);
    // Fields chained as registration would; the class function maps stay empty.
    Creak->Next = Base->Children;
    Base->Children = Creak;
    Knock->Next = Door->Children;
    Door->Children = Knock;
    EXPECT_EQ(Door->FindFunctionNamed(FName(u"Knock")), Knock);
    EXPECT_EQ(Door->FindFunctionNamed(FName(u"Creak")), Creak);
    EXPECT_EQ(Base->FindFunctionNamed(FName(u"Knock")), nullptr);
    // NAME_None matches no function.
    EXPECT_EQ(Door->FindFunctionNamed(NAME_None), nullptr);
    EXPECT_EQ(Door->FindFunctionEntry(FName(u"Knock")), nullptr);
    // The chains are restored because Base is shared across tests.
    Base->Children = Creak->Next;
    Door->Children = Knock->Next;
}
