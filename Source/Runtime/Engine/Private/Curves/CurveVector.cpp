/*
 * Registers a three-channel vector curve asset whose X, Y and Z float curves are evaluated
 * independently and exposed to script. A reflection specialization supplies the core Vector struct
 * so the registered function can return one. The channel listings name the channels X, Y and Z in
 * array order, and the ownership check compares addresses against the three channels.
 */
#include "Curves/CurveVector.h"

#include "UObject/Class.h"
#include "UObject/CoreUObjectReflection.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

// The object system describes FVector in its own package; this lets a native function return
// one.
template <>
struct TNativeStructOf<FVector> {
    // Returns the core struct looked up under the name Vector.
    static UScriptStruct* Get() { return BuildReflectedCoreStruct(TEXT("Vector")); }
};

IMPLEMENT_OBJECT_CLASS(UCurveVector, u"/Script/Engine", CLF_None) {
    Builder.Property(u"FloatCurves", &UCurveVector::FloatCurves);
    Builder.Function<&UCurveVector::GetVectorValue>(u"GetVectorValue", FNF_ScriptCallable | FNF_Public, u"InTime");
}

namespace {
const FName* VectorCurveNames() {
    // The static array is built on the first call and matches the FloatCurves indices.
    static const FName Names[3] = {FName(TEXT("X")), FName(TEXT("Y")), FName(TEXT("Z"))};
    return Names;
}
} // namespace

FVector UCurveVector::GetVectorValue(float InTime) const {
    // Each channel with no keys gives 0. For example, if only Y is keyed at 2, the result is (0,
    // 2, 0).
    return FVector(FloatCurves[0].Eval(InTime, 0.0f), FloatCurves[1].Eval(InTime, 0.0f), FloatCurves[2].Eval(InTime, 0.0f));
}

TArray<FRichCurveEditInfoConst> UCurveVector::ListCurves() const {
    TArray<FRichCurveEditInfoConst> Curves;
    for (int32 Index = 0; Index < 3; ++Index) Curves.Add({VectorCurveNames()[Index], &FloatCurves[Index]});
    return Curves;
}

TArray<FRichCurveEditInfo> UCurveVector::ListCurves() {
    TArray<FRichCurveEditInfo> Curves;
    for (int32 Index = 0; Index < 3; ++Index) Curves.Add({VectorCurveNames()[Index], &FloatCurves[Index]});
    return Curves;
}

bool UCurveVector::OwnsCurve(const FRichCurveEditInfo& CurveInfo) const {
    // The check compares addresses, so an equal copy of a channel does not count as owned.
    for (const FRichCurve& Curve : FloatCurves) {
        if (CurveInfo.CurveToEdit == &Curve) return true;
    }
    return false;
}
