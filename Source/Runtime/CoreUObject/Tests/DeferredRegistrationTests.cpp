// Draining the deferred registration queues: pass order, classes registered while builders run,
// early completion, packages of enums and structs, and the default-property report.
#include "ObjectTestHelpers.h"

#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Modules/ModuleManager.h"
#include "UObject/NativeClass.h"
#include "UObject/Script.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectGlobals.h"

using namespace ObjectTest;

namespace DeferredRegistrationTest {

TArray<FString>& Log() {
    static TArray<FString> Entries;
    return Entries;
}

// Classes registered by hand through the registration body, as a module's class getter would.
FNativeClassSlot LateSlot;
FNativeClassSlot EarlySlot;

UClass* GetLateClass() {
    static const FNativeClassParams Params = {u"DeferredLate", uint32(sizeof(UObject)), CLF_None, CASTCLASS_None, u"Engine",
                                              &UObject::InternalConstructor, nullptr, nullptr,
                                              [] { return UObject::StaticClass(); }, [] { return UObject::StaticClass(); },
                                              nullptr};
    return RegisterNativeClassObject(LateSlot, u"/Script/DeferredTest", Params);
}

UClass* GetEarlyClass() {
    static const FNativeClassParams Params = {u"DeferredEarly", uint32(sizeof(UObject)), CLF_None, CASTCLASS_None, u"Engine",
                                              &UObject::InternalConstructor, nullptr, nullptr,
                                              [] { return UObject::StaticClass(); }, [] { return UObject::StaticClass(); },
                                              nullptr};
    return RegisterNativeClassObject(EarlySlot, u"/Script/DeferredTest", Params);
}

UClass* BuildLate() {
    UClass* Late = GetLateClass();
    Log().Add(FString(u"build late, named ") + Late->GetFName().ToString());
    return Late;
}

// Registers a new class while it runs and queues that class's builder.
UClass* BuildOuterBuilder() {
    UClass* Late = GetLateClass();
    Log().Add(FString(u"outer builder, late pending ") + (IsDeferredObjectRegistrationPending(Late) ? u"yes" : u"no"));
    AddDeferredClassBuilder(&BuildLate, u"UDeferredLate");
    return UObject::StaticClass();
}

// Completes its class itself before the queue comes to it.
UClass* BuildEarly() {
    UClass* Early = GetEarlyClass();
    CompleteDeferredObjectRegistration(Early);
    Log().Add(FString(u"early builder, named ") + Early->GetFName().ToString());
    return Early;
}

UEnum* EnumGetter() {
    Log().Add(FString(u"enum, package ") + (StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Script/SharedPkg")) ? u"yes" : u"no"));
    return nullptr;
}
UScriptStruct* StructGetter() {
    Log().Add(FString(u"struct, package ") + (StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Script/SharedPkg")) ? u"yes" : u"no"));
    return nullptr;
}

// Where an unattended message dialog puts its text.
class FShownMessages : public FFeedbackContext {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Texts.Add(FString(Text)); }
    TArray<FString> Texts;
};

// A class record appended while the object system runs, as a module loaded later appends its own.
class FLateRecord : public FDeferredClassRecord {
public:
    UClass* RegisterClass() const override {
        Log().Add(FString(u"late record"));
        return nullptr;
    }
    UClass* BuildClass() const override { return nullptr; }
};
const FLateRecord GLateRecord;

UClass* BuildAfterLateRecord() {
    Log().Add(FString(u"builder"));
    return UObject::StaticClass();
}

UClass* BuildAfterModuleLoad() {
    Log().Add(FString(u"after module load"));
    return UObject::StaticClass();
}

UClass* BuildComplaining() {
    FDefaultPropertyMessages& Collector = GetDefaultPropertyMessages();
    Collector.bTreatWarningsAsErrors = false;
    Collector.Serialize(u"first warning", EVerbosityLevel::Warning, FName());
    Collector.Serialize(u"the error", EVerbosityLevel::Error, FName());
    Collector.Serialize(u"second warning", EVerbosityLevel::Warning, FName());
    Collector.Serialize(u"only logged", EVerbosityLevel::Display, FName());
    Collector.bTreatWarningsAsErrors = true;
    return UObject::StaticClass();
}

FString JoinLog() {
    FString Out;
    for (const FString& Line : Log()) {
        Out += Line;
        Out += u"|";
    }
    return Out;
}

class DeferredRegistrationTests : public ObjectTestBase {
protected:
    void SetUp() override {
        ObjectTestBase::SetUp();
        Log().Empty();
    }
};

} // namespace DeferredRegistrationTest

using namespace DeferredRegistrationTest;

TEST_F(DeferredRegistrationTests, StaticInitialisationOnlyQueues) {
    // Every class of this program registered itself before main; no object existed until the
    // object system started.
    EXPECT_EQ(ObjectsBeforeStartUp(), 0);
    EXPECT_GT(GUObjectArray.GetObjectArrayNum(), 0);
}

TEST_F(DeferredRegistrationTests, ClassesRegisteredByABuilderCompleteInTheNextPass) {
    AddDeferredClassBuilder(&BuildOuterBuilder, u"UOuterBuilder");
    ProcessNewlyLoadedObjects();
    EXPECT_TRUE(JoinLog().Equals(u"outer builder, late pending yes|build late, named DeferredLate|"));
    UClass* Late = GetLateClass();
    EXPECT_FALSE(IsDeferredObjectRegistrationPending(Late));
    EXPECT_TRUE(Late->GetPathString().Equals(u"/Script/DeferredTest.DeferredLate"));
    // The pass made its default object.
    ASSERT_NE(Late->ClassDefaultObject, nullptr);
    EXPECT_EQ(Late->ClassDefaultObject->GetFName(), FName(u"Default__DeferredLate"));
}

TEST_F(DeferredRegistrationTests, EarlyCompletionLeavesNothingForTheQueue) {
    AddDeferredClassBuilder(&BuildEarly, u"UDeferredEarly");
    ProcessNewlyLoadedObjects();
    EXPECT_TRUE(JoinLog().Equals(u"early builder, named DeferredEarly|"));
    UClass* Early = GetEarlyClass();
    EXPECT_FALSE(IsDeferredObjectRegistrationPending(Early));
    // Completed once: one entry in the object array and one in the hash.
    EXPECT_EQ(GUObjectArray.IndexToObject(Early->GetUniqueID()), Early);
    EXPECT_EQ(StaticFindObjectFast(nullptr, Early->GetOuter(), FName(u"DeferredEarly")), Early);
    CompleteDeferredObjectRegistration(Early); // not pending: nothing happens
    EXPECT_EQ(Early->GetFName(), FName(u"DeferredEarly"));
}

TEST_F(DeferredRegistrationTests, PackageOfEnumsAndStructsExistsBeforeAnyGetter) {
    AddDeferredEnumRegistration(&EnumGetter, u"/Script/SharedPkg");
    AddDeferredStructRegistration(&StructGetter, u"/Script/SharedPkg");
    ProcessNewlyLoadedObjects();
    EXPECT_TRUE(JoinLog().Equals(u"enum, package yes|struct, package yes|"));
    TArray<UObject*> Roots;
    CollectObjectsWithOuter(nullptr, Roots, false);
    int32 Named = 0;
    for (UObject* Root : Roots) Named += Root->GetFName() == FName(u"/Script/SharedPkg") ? 1 : 0;
    EXPECT_EQ(Named, 1);
}

TEST_F(DeferredRegistrationTests, CollectedDefaultPropertyProblemsAreShownOnceErrorsFirst) {
    // Unattended, the message dialog hands its text to the warning device instead of waiting.
    FShownMessages Shown;
    const bool bWasUnattended = GIsUnattended;
    FFeedbackContext* const PreviousWarnings = WarningOutputDevice;
    GIsUnattended = true;
    WarningOutputDevice = &Shown;

    AddDeferredClassBuilder(&BuildComplaining, u"UComplaining");
    ProcessNewlyLoadedObjects();
    ASSERT_EQ(Shown.Texts.Num(), 1);
    EXPECT_TRUE(Shown.Texts[0].Equals(u"Default Property warnings and errors:\nError: the error\nWarning: first warning\n"
                                      u"Warning: second warning\n"));
    EXPECT_FALSE(GetDefaultPropertyMessages().HasLines());

    // A pass whose builders collected nothing shows nothing.
    AddDeferredClassBuilder(&BuildAfterModuleLoad, u"UQuiet");
    ProcessNewlyLoadedObjects();
    EXPECT_EQ(Shown.Texts.Num(), 1);

    WarningOutputDevice = PreviousWarnings;
    GIsUnattended = bWasUnattended;
}

TEST_F(DeferredRegistrationTests, ClassRecordsAppendedLaterRunBeforeThatPassesBuilders) {
    AddDeferredClassBuilder(&BuildAfterLateRecord, u"UAfterLateRecord");
    AddDeferredClassRecord(&GLateRecord, u"ULateRecord", 0, 0);
    ProcessNewlyLoadedObjects();
    EXPECT_TRUE(JoinLog().Equals(u"late record|builder|"));
    // Processed records leave the list: the next pass does not register the class again.
    ProcessNewlyLoadedObjects();
    EXPECT_TRUE(JoinLog().Equals(u"late record|builder|"));
}

TEST_F(DeferredRegistrationTests, DuplicateInterpreterHandlersStopTheTick) {
    TickObjectSystem(false, 0.005f); // nothing registered twice: nothing happens
    EXPECT_DEATH(
        {
            GDuplicateOpcode = 0x41;
            TickObjectSystem(false, 0.005f);
        },
        "Duplicate native registered: 65");
    EXPECT_DEATH(
        {
            GDuplicateCast = 7;
            TickObjectSystem(false, 0.005f);
        },
        "Duplicate cast registered: 7");
}

TEST_F(DeferredRegistrationTests, ModuleLoadsProcessWhatTheModuleQueued) {
    BindProcessNewlyLoadedObjectsToModuleLoads();
    BindProcessNewlyLoadedObjectsToModuleLoads(); // bound once
    AddDeferredClassBuilder(&BuildAfterModuleLoad, u"UAfterModuleLoad");
    FModuleManager::Get().OnModulesChanged().Broadcast(FName(u"SomeModule"), EModuleChangeReason::ModuleListChanged);
    EXPECT_EQ(Log().Num(), 0);
    FModuleManager::Get().OnModulesChanged().Broadcast(FName(u"SomeModule"), EModuleChangeReason::ModuleLoaded);
    EXPECT_TRUE(JoinLog().Equals(u"after module load|"));
}
