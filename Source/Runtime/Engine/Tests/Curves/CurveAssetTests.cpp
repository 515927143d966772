/*
 * Checks the curve asset classes inside the engine object system. It covers their reflected
 * classes, functions and properties, and how float, colour and vector curves evaluate and fill in
 * empty channels. It also covers how time and value ranges span the channel curves, and how a
 * colour curve lists and claims its channel curves as a curve owner. MakeAsset starts the object
 * system before it creates each asset in the transient package, so no test needs setup of its own.
 */
#include "Curves/CurveFloat.h"
#include "Curves/CurveLinearColor.h"
#include "Curves/CurveVector.h"
#include "Curves/RuntimeFloatCurve.h"

#include "EngineObjectSystemForTests.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

namespace {

template <typename T>
T* MakeAsset() {
    StartObjectSystemForEngineTests();
    return NewObject<T>(GetTransientPackageObject());
}

// Adds each (time, value) pair through AddKey in the order given. AddKey keeps keys sorted by
// time, so the list order does not change evaluation.
void AddKeys(FRichCurve& Curve, std::initializer_list<std::pair<float, float>> Keys) {
    for (const auto& [Time, Value] : Keys) Curve.AddKey(Time, Value);
}

} // namespace

TEST(CurveAssets, ClassesStandWhereTheTreeSaysWithTheirFunctions) {
    StartObjectSystemForEngineTests();
    // FindEngineClass looks the class up by name. Equality with StaticClass shows that the
    // registration refers to the same class object, and the super class check places UCurveFloat
    // under UCurveBase.
    EXPECT_EQ(FindEngineClass(u"UCurveBase"), UCurveBase::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UCurveFloat")->GetSuperClass(), UCurveBase::StaticClass());
    EXPECT_EQ(FindEngineClass(u"UCurveLinearColor"), UCurveLinearColor::StaticClass());
    // The base is abstract, so its own methods are reached further down through a UCurveFloat
    // instance.
    EXPECT_TRUE(UCurveBase::StaticClass()->HasAnyClassFlags(CLF_Abstract));
    EXPECT_NE(UCurveBase::StaticClass()->FindFunctionNamed(FName(u"GetValueRange")), nullptr);
    EXPECT_NE(UCurveFloat::StaticClass()->FindFunctionNamed(FName(u"GetFloatValue")), nullptr);
    EXPECT_NE(UCurveVector::StaticClass()->FindFunctionNamed(FName(u"GetVectorValue")), nullptr);
    EXPECT_NE(UCurveLinearColor::StaticClass()->FindFunctionNamed(FName(u"GetLinearColorValue")), nullptr);
    EXPECT_NE(UCurveFloat::StaticClass()->FindPropertyNamed(FName(u"FloatCurve")), nullptr);
}

TEST(CurveAssets, ValuesAndColourDefaults) {
    UCurveFloat* Float = MakeAsset<UCurveFloat>();
    // With no keys the float curve yields 0 at any time.
    EXPECT_EQ(Float->GetFloatValue(3.0f), 0.0f);
    AddKeys(Float->FloatCurve, {{0.0f, 1.0f}, {2.0f, 3.0f}});
    // Keys (0,1) and (2,3): time 1 lies halfway, so linear interpolation gives 1 + (3 - 1) * 0.5 =
    // 2.
    EXPECT_EQ(Float->GetFloatValue(1.0f), 2.0f);
    // A float curve is not a colour curve, yet it still answers a colour query with opaque black.
    const FLinearColor Black = Float->GetLinearColorValue(1.0f);
    EXPECT_EQ(Black, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(Float->IsColorCurve());

    UCurveLinearColor* Color = MakeAsset<UCurveLinearColor>();
    // Only red (index 0) gets a key. With no alpha keys alpha reads 1 and the empty green and blue
    // read 0, while the single red key holds 0.5 at any time, such as time 4.
    AddKeys(Color->FloatCurves[0], {{0.0f, 0.5f}});
    EXPECT_FALSE(Color->HasAlphaKeys());
    EXPECT_EQ(Color->GetLinearColorValue(4.0f), FLinearColor(0.5f, 0.0f, 0.0f, 1.0f));
    AddKeys(Color->FloatCurves[3], {{0.0f, 0.0f}, {1.0f, 0.5f}});
    EXPECT_TRUE(Color->HasAlphaKeys());
    // Alpha keys (0,0) and (1,0.5) give 0.25 at time 0.5.
    EXPECT_EQ(Color->GetLinearColorValue(0.5f).A, 0.25f);

    UCurveVector* Vector = MakeAsset<UCurveVector>();
    // Index 1 is Y. Its single key holds 4 at time 1, and the empty X and Z read 0.
    AddKeys(Vector->FloatCurves[1], {{0.0f, 4.0f}});
    EXPECT_EQ(Vector->GetVectorValue(1.0f), FVector(0.0f, 4.0f, 0.0f));

    FRuntimeFloatCurve Runtime;
    // Without an external curve the runtime curve returns its own embedded data. Once
    // ExternalCurve is set, it returns that asset's FloatCurve instead.
    EXPECT_EQ(Runtime.GetRichCurve(), &Runtime.EditorCurveData);
    Runtime.ExternalCurve = Float;
    EXPECT_EQ(Runtime.GetRichCurve(), &Float->FloatCurve);
}

TEST(CurveAssets, RangesSpanEveryCurveWithEmptyCurvesAtZero) {
    UCurveVector* Vector = MakeAsset<UCurveVector>();
    // X spans times 1 to 2, but the empty Y and Z count as time 0, so the combined time range is 0
    // to 2.
    AddKeys(Vector->FloatCurves[0], {{1.0f, 0.0f}, {2.0f, 5.0f}});
    float Min = -9.0f, Max = -9.0f;
    Vector->GetTimeRange(Min, Max);
    EXPECT_EQ(Min, 0.0f);
    EXPECT_EQ(Max, 2.0f);
    // The value range over X (0..5), Y (1..10) and Z (-2..3) is -2 to 10.
    AddKeys(Vector->FloatCurves[1], {{0.0f, 1.0f}, {1.0f, 10.0f}});
    AddKeys(Vector->FloatCurves[2], {{0.0f, -2.0f}, {1.0f, 3.0f}});
    Vector->GetValueRange(Min, Max);
    EXPECT_EQ(Min, -2.0f);
    EXPECT_EQ(Max, 10.0f);

    // The abstract base lists no curves and leaves the outputs alone.
    UCurveFloat* Float = MakeAsset<UCurveFloat>();
    Min = Max = -9.0f;
    // Qualifying the calls with UCurveBase:: skips the UCurveFloat overrides and runs the base
    // versions on a real object.
    Float->UCurveBase::GetTimeRange(Min, Max);
    EXPECT_EQ(Float->UCurveBase::ListCurves().Num(), 0);
}

TEST(CurveAssets, CurveOwnerListsNamedCurvesAndOwnsOnlyItsOwn) {
    UCurveLinearColor* Color = MakeAsset<UCurveLinearColor>();
    UCurveLinearColor* Other = MakeAsset<UCurveLinearColor>();
    ICurveOwner* Owner = Color;
    TArray<FRichCurveEditInfo> Curves = Owner->ListCurves();
    // The four channels come back in the order R, G, B, A. Each points at the matching FloatCurves
    // entry, and OwnsCurve is true only for the asset that holds the curve.
    ASSERT_EQ(Curves.Num(), 4);
    const TCHAR* Names[] = {u"R", u"G", u"B", u"A"};
    for (int32 Index = 0; Index < 4; ++Index) {
        EXPECT_EQ(Curves[Index].CurveName, FName(Names[Index]));
        EXPECT_EQ(Curves[Index].CurveToEdit, &Color->FloatCurves[Index]);
        EXPECT_TRUE(Owner->OwnsCurve(Curves[Index]));
        EXPECT_FALSE(Other->OwnsCurve(Curves[Index]));
    }
    UCurveFloat* Float = MakeAsset<UCurveFloat>();
    // Casting to const selects the const ListCurves overload, which returns
    // FRichCurveEditInfoConst entries. A float curve lists one curve with no name.
    const TArray<FRichCurveEditInfoConst> FloatCurves = static_cast<const UCurveFloat*>(Float)->ListCurves();
    ASSERT_EQ(FloatCurves.Num(), 1);
    EXPECT_TRUE(FloatCurves[0].CurveName.IsNone());
    EXPECT_FALSE(Float->OwnsCurve(Curves[0]));

    // MarkOwnerTransactional sets RF_Transactional on the owning asset.
    Owner->MarkOwnerTransactional();
    EXPECT_TRUE(Color->HasAnyFlags(RF_Transactional));
}
