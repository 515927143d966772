// The small engine object types: settings groups, the engine's construction defaults, the game
// instance's hold on its players, documentation actors, content-made enumerations and structs,
// exporters, and loading the assets below a content folder.
#include "EngineTestFixture.h"
#include "MapTestFixture.h"
#include "../Actors/ActorTestWorld.h"

#include "Actors/DocumentationActor.h"
#include "Actors/Volume.h"
#include "Curves/CurveFloat.h"
#include "Curves/CurveVector.h"
#include "Misc/OutputDevice.h"
#include "Engine/AssetsUnderPath.h"
#include "Engine/DeveloperSettings.h"
#include "Engine/Exporter.h"
#include "Engine/UserDefinedEnum.h"
#include "Engine/UserDefinedStruct.h"
#include "Engine/UserInterfaceSettings.h"
#include "../Components/SceneTestFixture.h"
#include "Physics/PhysicsSettings.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NativeClass.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

// Settings groups kept in other configuration files than the engine's.
class UTestGameSettingsGroup : public UDeveloperSettings {
    // These five groups differ only in the configuration file named by the last argument of their
    // IMPLEMENT_OBJECT_CLASS_EX below, which is what the test shows the container, category and
    // section following.
    DECLARE_OBJECT_CLASS(UTestGameSettingsGroup, UDeveloperSettings)
};
class UTestEditorUserSettingsGroup : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UTestEditorUserSettingsGroup, UDeveloperSettings)
};
class UTestInputSettingsGroup : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UTestInputSettingsGroup, UDeveloperSettings)
};
class UTestLayoutSettingsGroup : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UTestLayoutSettingsGroup, UDeveloperSettings)
};
class UTestNumberedSettingsGroup : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UTestNumberedSettingsGroup, UDeveloperSettings)
};
IMPLEMENT_OBJECT_CLASS_EX(UTestGameSettingsGroup, u"/Script/EngineTests", 0, CASTCLASS_None, u"Game") {}
IMPLEMENT_OBJECT_CLASS_EX(UTestEditorUserSettingsGroup, u"/Script/EngineTests", 0, CASTCLASS_None,
                          u"EditorPerProjectUserSettings") {}
IMPLEMENT_OBJECT_CLASS_EX(UTestInputSettingsGroup, u"/Script/EngineTests", 0, CASTCLASS_None, u"Input") {}
IMPLEMENT_OBJECT_CLASS_EX(UTestLayoutSettingsGroup, u"/Script/EngineTests", 0, CASTCLASS_None, u"EditorLayout") {}
IMPLEMENT_OBJECT_CLASS_EX(UTestNumberedSettingsGroup, u"/Script/EngineTests", 0, CASTCLASS_None, u"Editor_2") {}

// Reading the table: Game gives Project and Game, EditorPerProjectUserSettings gives Editor and
// General, Input gives Project and Engine, EditorLayout gives Project and Editor, and Editor_2
// falls back to Project and Engine. The section is the class name without its U prefix, while the
// physics settings report Physics.
TEST(DeveloperSettingsTest, ContainerCategoryAndSectionFollowTheConfigurationFile) {
    // No fixture runs here, so the test starts the object system itself before making objects.
    EngineTest::StartObjectSystem();
    struct FCase {
        UDeveloperSettings* Settings;
        const TCHAR* Container;
        const TCHAR* Category;
        const TCHAR* Section;
    };
    const FCase Cases[] = {
        {EngineTest::MakeObject<UTestGameSettingsGroup>(), u"Project", u"Game", u"TestGameSettingsGroup"},
        {EngineTest::MakeObject<UTestEditorUserSettingsGroup>(), u"Editor", u"General", u"TestEditorUserSettingsGroup"},
        {EngineTest::MakeObject<UTestInputSettingsGroup>(), u"Project", u"Engine", u"TestInputSettingsGroup"},
        {EngineTest::MakeObject<UTestLayoutSettingsGroup>(), u"Project", u"Editor", u"TestLayoutSettingsGroup"},
        // A fixed name with a number suffix is another name.
        {EngineTest::MakeObject<UTestNumberedSettingsGroup>(), u"Project", u"Engine", u"TestNumberedSettingsGroup"},
        {UPhysicsSettings::Get(), u"Project", u"Engine", u"Physics"},
    };
    for (const FCase& Case : Cases) {
        // Each failure is labelled with the class name, narrowed for gtest's trace.
        SCOPED_TRACE(MapTest::Narrow(Case.Settings->GetClass()->GetFName().ToString()));
        EXPECT_EQ(Case.Settings->GetSettingsContainer(), FName(Case.Container));
        EXPECT_EQ(Case.Settings->GetSettingsCategory(), FName(Case.Category));
        EXPECT_EQ(Case.Settings->GetSettingsSection(), FName(Case.Section));
    }
    // A category set by the class wins over every rule.
    UDeveloperSettings* Settings = Cases[1].Settings;
    Settings->SettingsCategory = FName(u"Tools");
    EXPECT_EQ(Settings->GetSettingsCategory(), FName(u"Tools"));
}

// A freshly constructed engine holds these values before any ini is read; the smoothed range has
// both bounds open until it is configured.
TEST_F(FEngineTest, ConstructionLeavesTheDefaultsAMissingIniKeyYields) {
    EXPECT_FLOAT_EQ(Engine->FixedFrameRate, 30.0f);
    EXPECT_FALSE(Engine->bUseFixedFrameRate);
    EXPECT_TRUE(Engine->SmoothedFrameRateRange.LowerBound.IsOpen());
    EXPECT_TRUE(Engine->SmoothedFrameRateRange.UpperBound.IsOpen());
    EXPECT_FLOAT_EQ(Engine->PriorityAsyncLoadingExtraTime, 20.0f);
    EXPECT_FLOAT_EQ(Engine->HoverHighlightIntensity, 10.0f);
    EXPECT_FLOAT_EQ(Engine->PhysicErrorCorrection.AngularDeltaThreshold, 0.6283185f);
    EXPECT_FLOAT_EQ(Engine->PhysicErrorCorrection.BodySpeedThresholdSq, 0.2f);
    EXPECT_EQ(Engine->C_WorldBox, FColor(0, 0, 40, 255));
    EXPECT_EQ(Engine->C_NonSolidWire, FColor(63, 192, 32, 255));

    // The shipped engine ini's range reads into the reflected range.
    UProperty* Range = UEngine::StaticClass()->FindPropertyNamed(FName(u"SmoothedFrameRateRange"));
    ASSERT_NE(Range, nullptr);
    ASSERT_NE(Range->ImportText(u"(LowerBound=(Type=Inclusive,Value=22),UpperBound=(Type=Exclusive,Value=62))",
                                Range->ValueAddressIn(Engine), 0, Engine),
              nullptr);
    EXPECT_EQ(Engine->SmoothedFrameRateRange.LowerBound.Type, ERangeBoundTypes::Inclusive);
    EXPECT_FLOAT_EQ(Engine->SmoothedFrameRateRange.LowerBound.Value, 22.0f);
    EXPECT_EQ(Engine->SmoothedFrameRateRange.UpperBound.Type, ERangeBoundTypes::Exclusive);
    EXPECT_FLOAT_EQ(Engine->SmoothedFrameRateRange.UpperBound.Value, 62.0f);
}

namespace {
// Notes each reported reference and clears the slot it is handed, as a collector may.
class FClearingReferenceRecorder : public FReferenceCollector {
public:
    // The recorder skips neither archetype nor transient references, and ignores which property is
    // reporting.
    bool SkipsArchetypeReferences() const override { return false; }
    bool SkipsTransientObjects() const override { return false; }
    void SetMayClearReferences(bool) override {}
    void SetReportingProperty(const UProperty*) override {}
    const UProperty* GetReportingProperty() const override { return nullptr; }
    // Records the slot's value in report order, expects no property to be named, then clears the
    // slot; a caller that handed over its own storage would lose that reference.
    void ReportReference(UObject*& Slot, const UObject* Referencer, const UProperty* Property) override {
        Reported.Add(Slot);
        EXPECT_EQ(Property, nullptr);
        Slot = nullptr;
    }
    TArray<UObject*> Reported;
};
}  // namespace

// An instance with no local players reports nothing. With First, null and Second it reports all
// three, the null included, in array order; LocalPlayers still holds all three afterwards although
// the recorder cleared every slot it was handed, so the slots reported are not the array's
// elements.
TEST_F(FEngineTest, GameInstanceReportsItsLocalPlayersWithoutLettingTheCollectorChangeThem) {
    UGameInstance* Instance = EngineTest::MakeObject<UGameInstance>();
    FClearingReferenceRecorder Empty;
    UGameInstance::ReportReferencedObjects(Instance, Empty);
    EXPECT_EQ(Empty.Reported.Num(), 0);

    ULocalPlayer* First = NewObject<ULocalPlayer>(Instance);
    ULocalPlayer* Second = NewObject<ULocalPlayer>(Instance);
    Instance->LocalPlayers = {First, nullptr, Second};
    FClearingReferenceRecorder Recorder;
    UGameInstance::ReportReferencedObjects(Instance, Recorder);
    ASSERT_EQ(Recorder.Reported.Num(), 3);
    EXPECT_EQ(Recorder.Reported[0], First);
    EXPECT_EQ(Recorder.Reported[1], nullptr);
    EXPECT_EQ(Recorder.Reported[2], Second);
    EXPECT_EQ(Instance->LocalPlayers, (TArray<ULocalPlayer*>{First, nullptr, Second}));
    Instance->RemoveFromRoot();
}

using EngineObjectTypesWorldTest = ActorWorldTest;

// The documentation actor's root is a scene component named SceneComp, and a move to a location is
// read back exactly. A spawned volume cannot be damaged and does not replicate movement.
TEST_F(EngineObjectTypesWorldTest, DocumentationActorIsAMovableSceneRootAndVolumesTakeNoDamage) {
    ADocumentationActor* Actor = World->SpawnActor<ADocumentationActor>();
    ASSERT_NE(Actor, nullptr);
    USceneComponent* Root = Actor->RootComponent;
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Root->GetFName(), FName(u"SceneComp"));
    ASSERT_TRUE(Actor->MoveActorTo(FVector(10.0f, 20.0f, 30.0f)));
    EXPECT_EQ(Actor->K2_GetActorLocation(), FVector(10.0f, 20.0f, 30.0f));

    AVolume* Volume = World->SpawnActor<AVolume>();
    ASSERT_NE(Volume, nullptr);
    EXPECT_FALSE(Volume->bCanBeDamaged);
    EXPECT_FALSE(Volume->bReplicateMovement);
}

// Value names carry the enum's own prefix, Mood::, and display texts cover only value 0. The
// fallback text for value 1 is culture invariant, and value 40, beyond the three values, gives an
// empty text. GenerateFullEnumName adds the Mood:: prefix to a bare name, keeps a name that
// already has a prefix, and returns an empty string for an empty or null name.
TEST(UserDefinedTypesTest, EnumTextsAndFullNames) {
    EngineTest::StartObjectSystem();
    UUserDefinedEnum* Enum = NewNamedObject<UUserDefinedEnum>(GetTransientPackageObject(), FName(u"Mood"));
    Enum->SetValueNames({FName(u"Mood::Calm"), FName(u"Mood::Angry"), FName(u"Mood::Sleepy")}, 1);
    Enum->DisplayNames = {FText::FromString(FString(u"Peaceful"))};
    EXPECT_EQ(Enum->GetDisplayTextOfValue(0).ToString(), FString(u"Peaceful"));
    // Past the display texts, within the values: the short value name.
    EXPECT_EQ(Enum->GetDisplayTextOfValue(1).ToString(), FString(u"Angry"));
    EXPECT_TRUE(Enum->GetDisplayTextOfValue(1).IsCultureInvariant());
    EXPECT_EQ(Enum->GetDisplayTextOfValue(40).ToString(), FString());

    EXPECT_EQ(Enum->GenerateFullEnumName(u"Calm"), FString(u"Mood::Calm"));
    EXPECT_EQ(Enum->GenerateFullEnumName(u"Other::Calm"), FString(u"Other::Calm"));
    EXPECT_EQ(Enum->GenerateFullEnumName(u""), FString());
    EXPECT_EQ(Enum->GenerateFullEnumName(nullptr), FString());
}

// A member name of the form Visible_Number_ followed by a 32-character id shows only the visible
// part; underscores inside that part stay, so Max_Speed_12_ plus the id shows Max_Speed. The other
// cases fall outside the form and are shown whole.
TEST(UserDefinedTypesTest, StructMemberNamesShowTheirVisiblePartAndInMemoryStructsAreNotRelinked) {
    EngineTest::StartObjectSystem();
    UUserDefinedStruct* Struct = NewObject<UUserDefinedStruct>(GetTransientPackageObject());
    const FString Id(u"0123456789ABCDEF0123456789ABCDEF");
    struct FCase {
        FString Name;
        FString Shown;
    };
    const FCase Cases[] = {
        {FString(u"Speed_2_") + Id, FString(u"Speed")},
        {FString(u"Max_Speed_12_") + Id, FString(u"Max_Speed")},
        // 35 characters or less: whole.
        {FString(u"AB_") + Id, FString(u"AB_") + Id},
        // 36 characters, no '_' among the first three.
        {FString(u"ABCD") + Id, FString(u"ABCD") + Id},
        // The only '_' that qualifies is the first character.
        {FString(u"_BC_") + Id, FString(u"_BC_") + Id},
        {FString(u"Short"), FString(u"Short")},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Struct->PropertyNameToDisplayName(FName(*Case.Name)), Case.Shown) << MapTest::Narrow(Case.Name);
    }

    // The struct has no valid guid until Guid is set, and then reports that value.
    EXPECT_FALSE(Struct->GetStructGuid().IsValid());
    Struct->Guid = FGuid(1, 2, 3, 4);
    EXPECT_EQ(Struct->GetStructGuid(), FGuid(1, 2, 3, 4));

    // PreloadAndLink leaves a struct made in memory without a property chain.
    Struct->PreloadAndLink();
    EXPECT_EQ(Struct->PropertyChain, nullptr);
}

// With no SupportedClass an exporter supports nothing; with UCurveBase, a plain object is still
// refused while a float curve is accepted.
TEST(ExporterTest, SupportsOnlyItsClassAndStoresItsFormats) {
    EngineTest::StartObjectSystem();
    class UExporter* Exporter = NewObject<class UExporter>(GetTransientPackageObject());
    UObject* Plain = NewObject<UObject>(GetTransientPackageObject());
    EXPECT_FALSE(Exporter->SupportsObject(Plain));
    Exporter->SupportedClass = UCurveBase::StaticClass();
    EXPECT_FALSE(Exporter->SupportsObject(Plain));
    EXPECT_TRUE(Exporter->SupportsObject(NewObject<UCurveFloat>(GetTransientPackageObject())));

    // The format lists and the preferred index survive a write into a byte array and a read into a
    // fresh exporter.
    Exporter->FormatExtension = {FString(u"T3D"), FString(u"COPY")};
    Exporter->FormatDescription = {FString(u"Text"), FString(u"Clipboard")};
    Exporter->PreferredFormatIndex = 1;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Exporter->SerializeToArchive(Writer);

    class UExporter* Copy = NewObject<class UExporter>(GetTransientPackageObject());
    FMemoryReader Reader(Bytes);
    Copy->SerializeToArchive(Reader);
    EXPECT_EQ(Copy->FormatExtension, Exporter->FormatExtension);
    EXPECT_EQ(Copy->FormatDescription, Exporter->FormatDescription);
    EXPECT_EQ(Copy->PreferredFormatIndex, 1);
}

// Exporters of curves: one for every curve (only the "copy" type), one for float curves (any type).
class UTestCurveExporter : public UExporter {
    DECLARE_OBJECT_CLASS(UTestCurveExporter, UExporter)
public:
    // The indent set here is 3, yet ExportText expects 0 when it runs, so the export path sets the
    // indent before calling it.
    explicit UTestCurveExporter(const FObjectInitializer& Initializer) : UExporter(Initializer) {
        SupportedClass = UCurveBase::StaticClass();
        FormatExtension = {FString(u"COPY")};
        TextIndent = 3;
    }
    bool ExportText(const FExportObjectInnerContext* Context, UObject* Object, const TCHAR* Type, FOutputDevice& Out,
                    FOutputDevice*, uint32 PortFlags) override {
        EXPECT_EQ(TextIndent, 0);
        // ExportText also checks the exact port flags and that an inner-object context was passed.
        EXPECT_EQ(PortFlags, 0x200A00u);
        EXPECT_NE(Context, nullptr);
        // Writes one line, such as "Curve Path as copy" for the vector curve.
        Out.LogFormat(u"Curve %s as %s", *Object->GetFName().ToString(), Type);
        return true;
    }
};
class UTestFloatCurveExporter : public UTestCurveExporter {
    DECLARE_OBJECT_CLASS(UTestFloatCurveExporter, UTestCurveExporter)
public:
    // Narrowed to float curves, with the "*" extension accepting any type.
    explicit UTestFloatCurveExporter(const FObjectInitializer& Initializer) : UTestCurveExporter(Initializer) {
        SupportedClass = UCurveFloat::StaticClass();
        FormatExtension = {FString(u"*")};
    }
};
IMPLEMENT_OBJECT_CLASS(UTestCurveExporter, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UTestFloatCurveExporter, u"/Script/EngineTests", CLF_None) {}

// Both exporter classes get default objects before the lookups. For the float curve, the more
// derived float exporter wins for "copy" and, through its "*", for "t3d", and the two lookups
// return different instances. The vector curve matches only the base curve exporter, found for
// "Copy" although it lists "COPY", and nothing exports it as t3d.
TEST(ExporterTest, TheMostDerivedSupportedClassChoosesANewExporter) {
    EngineTest::StartObjectSystem();
    UTestCurveExporter::StaticClass()->EnsureDefaultObject();
    UTestFloatCurveExporter::StaticClass()->EnsureDefaultObject();
    UObject* Float = NewNamedObject<UCurveFloat>(GetTransientPackageObject(), FName(u"Lift"));
    UObject* Vector = NewNamedObject<UCurveVector>(GetTransientPackageObject(), FName(u"Path"));

    UExporter* First = UExporter::FindExporter(Float, u"copy");
    UExporter* Second = UExporter::FindExporter(Float, u"t3d");
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->GetClass(), UTestFloatCurveExporter::StaticClass());
    EXPECT_NE(First, Second);
    EXPECT_EQ(Second->GetClass(), UTestFloatCurveExporter::StaticClass());
    UExporter* ForVector = UExporter::FindExporter(Vector, u"Copy");
    ASSERT_NE(ForVector, nullptr);
    EXPECT_EQ(ForVector->GetClass(), UTestCurveExporter::StaticClass());
    EXPECT_EQ(UExporter::FindExporter(Vector, u"t3d"), nullptr);

    // The type reaching ExportText is the lower-case "copy"; an object that no exporter supports
    // exports as an empty string.
    EXPECT_EQ(ExportObjectToText(Vector), FString(u"Curve Path as copy"));
    EXPECT_EQ(ExportObjectToText(NewObject<UObject>(GetTransientPackageObject())), FString());

    // A fresh context maps the transient package to the objects inside it, both curves among them.
    const FExportObjectInnerContext Context;
    const TArray<UObject*>* Inner = Context.ObjectToInnerMap.Find(GetTransientPackageObject());
    ASSERT_NE(Inner, nullptr);
    EXPECT_TRUE(Inner->Contains(Float));
    EXPECT_TRUE(Inner->Contains(Vector));
}

// The curve is saved to Props/Ramp.uasset under ContentDir, then made non-standalone, collected,
// and its linker deleted, so only the saved file remains for LoadAssetsUnderPath to find.
TEST_F(FMapTest, LoadsTheAssetsBelowAFolderButNeverItsMaps) {
    UCurveBase::StaticClass();
    static_cast<UPackage*>(UCurveFloat::StaticClass()->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
    {
        UPackage* Package = CreatePackageObject(nullptr, u"/Plug/Props/Ramp");
        UCurveFloat* Curve = NewNamedObject<UCurveFloat>(Package, FName(u"Ramp"), EObjectFlags(RF_Public | RF_Standalone));
        std::filesystem::create_directories(ContentDir / "Props");
        ASSERT_TRUE(SavePackage(Package, *FString((ContentDir / "Props" / "Ramp.uasset").string().c_str())));
        Curve->ClearFlags(RF_Standalone);
        Collect();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
    }

    // A map beside the asset, in a subfolder.
    std::filesystem::create_directories(ContentDir / "Props" / "Rooms");
    // A map is copied into a subfolder as Den.umap, next to the saved asset's folder.
    std::filesystem::copy_file(PlugFile("Home"), ContentDir / "Props" / "Rooms" / "Den.umap");

    TArray<UObject*> Found;
    // A string that is not a package path is refused; a path with no content succeeds and finds
    // nothing.
    EXPECT_FALSE(LoadAssetsUnderPath(FString(u"Not a package path"), Found, 0));
    EXPECT_TRUE(LoadAssetsUnderPath(FString(u"/Plug/Nothing"), Found, 0));
    EXPECT_EQ(Found.Num(), 0);

    // Only the curve is found, and the Den package is not even loaded.
    ASSERT_TRUE(LoadAssetsUnderPath(FString(u"/Plug/Props"), Found, 0));
    ASSERT_EQ(Found.Num(), 1);
    EXPECT_EQ(Found[0]->GetFName(), FName(u"Ramp"));
    EXPECT_NE(dynamic_cast<UCurveFloat*>(Found[0]), nullptr);
    EXPECT_EQ(StaticFindObject(UPackage::StaticClass(), nullptr, u"/Plug/Props/Rooms/Den"), nullptr);

    // Appended, not replaced; no classes live there; other kinds collect nothing.
    ASSERT_TRUE(LoadAssetsUnderPath(FString(u"/Plug/Props"), Found, 0));
    EXPECT_EQ(Found.Num(), 2);
    ASSERT_TRUE(LoadAssetsUnderPath(FString(u"/Plug/Props"), Found, 1));
    ASSERT_TRUE(LoadAssetsUnderPath(FString(u"/Plug/Props"), Found, 5));
    EXPECT_EQ(Found.Num(), 2);
    std::filesystem::remove_all(ContentDir / "Props");
}

// A project's own scale rule: the width in thousands of pixels.
class UTestWidthScalingRule : public UDPICustomScalingRule {
    DECLARE_OBJECT_CLASS(UTestWidthScalingRule, UDPICustomScalingRule)
public:
    // A viewport 1920 pixels wide gives 1.92.
    float GetDPIScaleBasedOnSize(FIntPoint Size) const override { return float(Size.X) / 1000.0f; }
};
IMPLEMENT_OBJECT_CLASS(UTestWidthScalingRule, u"/Script/EngineTests", CLF_None) {}

// The settings section is UI. With no curve keys the scale is the application scale, 1 by default.
// A zero application scale and the unknown rule 9 both give 0.01.
TEST(UserInterfaceSettingsTest, ScaleFollowsTheRuleTheCurveAndTheApplicationScale) {
    EngineTest::StartObjectSystem();
    UUserInterfaceSettings* Settings = EngineTest::MakeObject<UUserInterfaceSettings>();
    EXPECT_EQ(Settings->GetSettingsSection(), FName(u"UI"));
    EXPECT_EQ(Settings->RenderFocusRule, uint8(ERenderFocusRule::NavigationOnly));
    // No keys: the application scale alone.
    EXPECT_FLOAT_EQ(Settings->GetScaleForViewportSize(FIntPoint(1920, 1080)), 1.0f);
    Settings->ApplicationScale = 0.0f;
    EXPECT_FLOAT_EQ(Settings->GetScaleForViewportSize(FIntPoint(1920, 1080)), 0.01f);
    Settings->ApplicationScale = 2.0f;

    // The curve maps pixels to scale one to one between its keys.
    Settings->UIScaleCurve.EditorCurveData.AddKey(0.0f, 0.0f);
    Settings->UIScaleCurve.EditorCurveData.AddKey(4000.0f, 4000.0f);
    struct FCase {
        uint8 Rule;
        float Expected;
    };
    const FCase Cases[] = {{EUIScalingRule::ShortestSide, 2160.0f},
                           {EUIScalingRule::LongestSide, 3840.0f},
                           {EUIScalingRule::Horizontal, 3840.0f},
                           {EUIScalingRule::Vertical, 2160.0f},
                           {9, 0.01f}};
    for (const FCase& Case : Cases) {
        Settings->UIScaleRule = Case.Rule;
        EXPECT_NEAR(Settings->GetScaleForViewportSize(FIntPoint(1920, 1080)), Case.Expected, 0.01f) << int32(Case.Rule);
    }
    Settings->RemoveFromRoot();
}

// A custom rule with no class gives 1 rather than anything scaled by 3, and logs one MapCheck line
// naming the empty class. Once the class is the width rule, the result is 1920 / 1000 = 1.92 times
// 3, or 5.76, and the loaded class is kept in CustomScalingRuleClassInstance.
TEST(UserInterfaceSettingsTest, ACustomRuleAnswersAndAMissingOneIsAnErrorWithScaleOne) {
    EngineTest::StartObjectSystem();
    UUserInterfaceSettings* Settings = EngineTest::MakeObject<UUserInterfaceSettings>();
    Settings->UIScaleRule = EUIScalingRule::Custom;
    Settings->ApplicationScale = 3.0f;
    {
        FLogCapture Log(u"MapCheck");
        EXPECT_FLOAT_EQ(Settings->GetScaleForViewportSize(FIntPoint(1920, 1080)), 1.0f);
        ASSERT_EQ(Log.Texts().Num(), 1);
        EXPECT_TRUE(Log.Texts()[0].Contains(FString(u"Custom Scaling Rule '' could not be found.")));
    }
    // Not a rule class: refused the same way.
    Settings->CustomScalingRuleClass = FStringClassReference(UObject::StaticClass()->GetPathString());
    EXPECT_FLOAT_EQ(Settings->GetScaleForViewportSize(FIntPoint(1920, 1080)), 1.0f);

    Settings->CustomScalingRuleClass = FStringClassReference(UTestWidthScalingRule::StaticClass()->GetPathString());
    EXPECT_FLOAT_EQ(Settings->GetScaleForViewportSize(FIntPoint(1920, 1080)), 1.92f * 3.0f);
    EXPECT_EQ(Settings->CustomScalingRuleClassInstance, UTestWidthScalingRule::StaticClass());
    Settings->RemoveFromRoot();
}
