/*
 * Checks the engine class table after the object system starts for engine tests. Each row must
 * resolve to one distinct class object in the /Script/Engine package, with a default object, a
 * super class and a native prefix plus name that matches the registered name. Sample rows are
 * checked for their super, config name and within class. Deprecated rows are checked for their
 * stripped names and flag. Native classes must bind to their rows, and a class made only from the
 * table builds on its native super's properties and construction. Deferred class records must
 * return that same class object on every build or register call.
 */
#include "Registrations/EngineClasses.h"

#include "Commandlets/Commandlet.h"
#include "EngineObjectSystemForTests.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "UObject/Class.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/Property.h"
#include "UObject/UObjectGlobals.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// The name a class is registered under: its prefix (deprecated mark included) and its name.
FString RegisteredNameOf(const UClass* Class) {
    return Class ? FString(Class->GetNativePrefix()) + Class->GetFName().ToString() : FString(u"<none>");
}

// Outers are compared against this pointer, so the call is expected to return the package the
// classes were registered in, not a new one.
UPackage* EnginePackage() { return CreatePackageObject(nullptr, u"/Script/Engine"); }

} // namespace

TEST(EngineClasses, StartUpMakesOneClassObjectPerRowInTheEnginePackage) {
    StartObjectSystemForEngineTests();
    // Asserted first, so the loop below and the totals after it are pinned to exactly 785 rows.
    ASSERT_EQ(GetNumEngineClasses(), 785);
    UPackage* Package = EnginePackage();
    std::set<const UClass*> Seen;
    std::map<std::string, int32> DirectlyUnder;
    int32 Actors = 0, Deprecated = 0, EngineConfig = 0, OwnWithin = 0, DeepestChain = 0;
    for (int32 Index = 0; Index < GetNumEngineClasses(); ++Index) {
        const FString Registered = GetEngineClassName(Index);
        const std::string Label = ToUtf8ForTest(*Registered);
        UClass* Class = GetEngineClass(Index);
        ASSERT_NE(Class, nullptr) << Label;
        // Seen fails the check when two rows resolve to the same class object.
        EXPECT_TRUE(Seen.insert(Class).second) << Label;
        EXPECT_EQ(Class->GetOuter(), Package) << Label;
        // The class is looked up by its FName, which carries no prefix.
        EXPECT_EQ(StaticFindObject(UClass::StaticClass(), Package, *Class->GetFName().ToString()), Class) << Label;
        // The prefix the object system derives from the tree (A below AActor) and the flags
        // agrees with the registered name.
        EXPECT_TRUE(RegisteredNameOf(Class).Equals(Registered, ESearchCase::CaseSensitive))
            << Label << " is " << ToUtf8ForTest(*RegisteredNameOf(Class));
        EXPECT_NE(Class->ClassDefaultObject, nullptr) << Label;
        ASSERT_NE(Class->GetSuperClass(), nullptr) << Label;
        // Only supers that live outside the engine package are tallied, keyed by their registered
        // name; Expected lists these tallies.
        if (Class->GetSuperClass()->GetOuter() != Package) ++DirectlyUnder[ToUtf8ForTest(*RegisteredNameOf(Class->GetSuperClass()))];
        Actors += Registered.StartsWith(u"A", ESearchCase::CaseSensitive) ? 1 : 0;
        Deprecated += Class->HasAnyClassFlags(CLF_Deprecated) ? 1 : 0;
        EngineConfig += Class->ConfigName == FName(u"Engine") ? 1 : 0;
        OwnWithin += Class->ClassWithin != UObject::StaticClass() ? 1 : 0;
        int32 Depth = 0;
        // Counts super steps down to UObject; a class directly under UObject has depth 1.
        for (const UClass* Walk = Class; Walk != UObject::StaticClass(); Walk = Walk->GetSuperClass()) ++Depth;
        DeepestChain = std::max(DeepestChain, Depth);
    }
    EXPECT_EQ(Actors, 96);
    EXPECT_EQ(Deprecated, 2);
    EXPECT_EQ(EngineConfig, 757);
    EXPECT_EQ(OwnWithin, 8);
    EXPECT_EQ(DeepestChain, 7);
    const std::map<std::string, int32> Expected = {{"UObject", 148}, {"UInterface", 16}, {"UClass", 1},
                                                   {"UEnum", 1},     {"UScriptStruct", 1}, {"UPackageMap", 1}};
    EXPECT_EQ(DirectlyUnder, Expected);

    // Registered names are in the name table; the class objects carry them without the prefix.
    EXPECT_NE(FindDeferredClassRecordInfo(FName(u"AActor")), nullptr);
    EXPECT_EQ(StaticFindObject(UClass::StaticClass(), Package, u"AActor"), nullptr);
    // Index 785 is one past the last row; a negative index and unknown or null names also give
    // null.
    EXPECT_EQ(GetEngineClass(785), nullptr);
    EXPECT_EQ(GetEngineClassName(-1), nullptr);
    EXPECT_EQ(FindEngineClass(u"UNoSuchEngineClass"), nullptr);
    EXPECT_EQ(FindEngineClass(nullptr), nullptr);
}

TEST(EngineClasses, RowsStandUnderTheirSuperWithinAndConfiguration) {
    StartObjectSystemForEngineTests();
    struct FCase {
        const TCHAR* Name;
        const TCHAR* Super;
        const TCHAR* Config;
        const TCHAR* Within;
    };
    const FCase Cases[] = {
        {u"AActor", u"UObject", u"Engine", u"UObject"},
        {u"ALogVisualizerCameraController", u"ADebugCameraController", u"Input", u"UObject"},
        {u"AWorldSettings", u"AInfo", u"game", u"UObject"},
        {u"ASpectatorPawn", u"ADefaultPawn", u"Game", u"UObject"},
        {u"UHierarchicalInstancedStaticMeshComponent", u"UInstancedStaticMeshComponent", u"Engine", u"UObject"},
        {u"UDeviceProfile", u"UTextureLODSettings", u"DeviceProfiles", u"UObject"},
        {u"UAnimCompress_PerTrackCompression", u"UAnimCompress_RemoveLinearKeys", u"Engine", u"UObject"},
        {u"UNavigationSystem", u"UBlueprintFunctionLibrary", u"Engine", u"UWorld"},
        {u"UDebugDrawService", u"UBlueprintFunctionLibrary", u"Engine", u"UObject"},
        {u"UCollisionProfile", u"UDeveloperSettings", u"Engine", u"UObject"},
        {u"UCameraModifier_CameraShake", u"UCameraModifier", u"Camera", u"UObject"},
        {u"UConsole", u"UObject", u"Input", u"UGameViewportClient"},
        {u"UGameViewportClient", u"UScriptViewportClient", u"Engine", u"UEngine"},
        {u"UPlayerInput", u"UObject", u"Input", u"APlayerController"},
        {u"UGameUserSettings", u"UObject", u"GameUserSettings", u"UObject"},
        {u"UBlueprintGeneratedClass", u"UClass", u"Engine", u"UPackage"},
        {u"UAnimBlueprintGeneratedClass", u"UBlueprintGeneratedClass", u"Engine", u"UPackage"},
        {u"UUserDefinedEnum", u"UEnum", u"Engine", u"UObject"},
        {u"UPackageMapClient", u"UPackageMap", u"Engine", u"UObject"},
        {u"UNavAgentInterface", u"UInterface", u"Engine", u"UObject"},
        {u"UParticleModuleLocationPrimitiveSphere_Seeded", u"UParticleModuleLocationPrimitiveSphere", u"Engine", u"UObject"},
        {u"UDivovavSpriteRendererProperties", u"UDivovavEffectRendererProperties", u"Engine", u"UObject"},
        {u"UWorldComposition", u"UObject", u"Engine", u"UObject"},
    };
    for (const FCase& Case : Cases) {
        const std::string Label = ToUtf8ForTest(Case.Name);
        UClass* Class = FindEngineClass(Case.Name);
        ASSERT_NE(Class, nullptr) << Label;
        EXPECT_EQ(RegisteredNameOf(Class->GetSuperClass()), FString(Case.Super)) << Label;
        EXPECT_EQ(Class->ConfigName, FName(Case.Config)) << Label;
        EXPECT_EQ(RegisteredNameOf(Class->ClassWithin), FString(Case.Within)) << Label;
        // Supers outside the engine package, such as UObject or UClass, are not table rows. Only
        // supers inside the package are cross-checked against FindEngineClass.
        if (Class->GetSuperClass()->GetOuter() == EnginePackage()) {
            EXPECT_EQ(Class->GetSuperClass(), FindEngineClass(Case.Super)) << Label;
        }
    }
    // IsChildOf follows the super chain: ASpectatorPawn reaches AActor through ADefaultPawn, while
    // UActorComponent never reaches it.
    EXPECT_TRUE(FindEngineClass(u"ASpectatorPawn")->IsChildOf(FindEngineClass(u"AActor")));
    EXPECT_FALSE(FindEngineClass(u"UActorComponent")->IsChildOf(FindEngineClass(u"AActor")));
}

TEST(EngineClasses, DeprecatedClassesAreNamedWithoutPrefixAndMark) {
    StartObjectSystemForEngineTests();
    for (const TCHAR* Name : {u"CurveEdPresetCurve", u"PhysicalMaterialPropertyBase"}) {
        const std::string Label = ToUtf8ForTest(Name);
        // The table is searched by the full registered name, for example
        // UDEPRECATED_CurveEdPresetCurve. The class object is named without the "U" and without
        // "DEPRECATED_".
        UClass* Class = FindEngineClass(*(FString(u"UDEPRECATED_") + Name));
        ASSERT_NE(Class, nullptr) << Label;
        EXPECT_EQ(Class->GetFName(), FName(Name)) << Label;
        EXPECT_TRUE(Class->HasAnyClassFlags(CLF_Deprecated)) << Label;
        EXPECT_EQ(StaticFindObject(UClass::StaticClass(), EnginePackage(), Name), Class) << Label;
        // No object exists under the name that keeps the mark.
        EXPECT_EQ(StaticFindObject(UClass::StaticClass(), EnginePackage(), *(FString(u"DEPRECATED_") + Name)), nullptr)
            << Label;
    }
}

TEST(EngineClasses, NativeClassesBindToTheirRowsAndTableClassesBuildOnThem) {
    StartObjectSystemForEngineTests();
    // A native class's row gives back the native StaticClass object itself, not a separate class.
    EXPECT_EQ(FindEngineClass(u"UEngine"), UEngine::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UGameEngine"), UGameEngine::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UCommandlet"), UCommandlet::StaticClass());
    EXPECT_EQ(UGameEngine::StaticClass()->GetSuperClass(), FindEngineClass(u"UEngine"));
    // The native declaration's own flags, not a row-made copy's.
    EXPECT_TRUE(UEngine::StaticClass()->HasAnyClassFlags(CLF_Abstract | CLF_Config));

    // A class without native code under a native one: the native part's properties are in its
    // chains, and its objects are built as the native class.
    UClass* Plugin = FindEngineClass(u"UPluginCommandlet");
    ASSERT_NE(Plugin, nullptr);
    EXPECT_EQ(Plugin->GetSuperClass(), UCommandlet::StaticClass());
    // IsServer comes from the native UCommandlet part. It is found by name here and, in the loop
    // below, by walking PropertyChain through NextInPropertyLink.
    EXPECT_NE(Plugin->FindPropertyNamed(FName(u"IsServer")), nullptr);
    bool bChainHasIsServer = false;
    for (UProperty* Property = Plugin->PropertyChain; Property; Property = Property->NextInPropertyLink)
        bChainHasIsServer |= Property->GetFName() == FName(u"IsServer");
    EXPECT_TRUE(bChainHasIsServer);
    // The object is created with Plugin as its class but built as a UCommandlet. Its IsServer
    // comes out true, and Main on an empty string returns 0.
    UCommandlet* Job = NewObject<UCommandlet>(GetTransientPackageObject(), Plugin);
    ASSERT_NE(Job, nullptr);
    EXPECT_EQ(Job->GetClass(), Plugin);
    EXPECT_TRUE(Job->IsServer);
    EXPECT_EQ(Job->Main(FString()), 0);

    // Every record of a name answers the one class object, however often it is asked.
    const FDeferredClassRecord* Record = FindOtherDeferredClassRecord(FName(u"UPluginCommandlet"), nullptr);
    ASSERT_NE(Record, nullptr);
    // BuildClass called twice and RegisterClass called once all return the same Plugin object.
    EXPECT_EQ(Record->BuildClass(), Plugin);
    EXPECT_EQ(Record->BuildClass(), Plugin);
    EXPECT_EQ(Record->RegisterClass(), Plugin);
    const FDeferredClassRecord* First = FindOtherDeferredClassRecord(FName(u"UEngine"), nullptr);
    // Passing First as the previous record finds a second record for UEngine; both records give
    // UEngine::StaticClass.
    const FDeferredClassRecord* Second = FindOtherDeferredClassRecord(FName(u"UEngine"), First);
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(First->RegisterClass(), UEngine::StaticClass());
    EXPECT_EQ(Second->BuildClass(), UEngine::StaticClass());
}
