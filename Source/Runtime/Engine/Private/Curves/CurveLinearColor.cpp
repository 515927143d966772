/*
 * Registers a colour curve asset built from four float channels in R, G, B, A order and exposes
 * its evaluation to script. A reflection specialization supplies the core LinearColor struct so
 * the registered function can return one. The channel listings pair each channel with a fixed name
 * in array order, and the ownership check compares curve addresses against the four channels.
 */
#include "Curves/CurveLinearColor.h"

#include "UObject/Class.h"
#include "UObject/CoreUObjectReflection.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

// The object system describes FLinearColor in its own package; this lets a native function
// return one.
template <>
struct TNativeStructOf<FLinearColor> {
    // Returns the core struct looked up under the name LinearColor.
    static UScriptStruct* Get() { return BuildReflectedCoreStruct(TEXT("LinearColor")); }
};

IMPLEMENT_OBJECT_CLASS(UCurveLinearColor, u"/Script/Engine", CLF_None) {
    Builder.Property(u"FloatCurves", &UCurveLinearColor::FloatCurves);
    Builder.Function<&UCurveLinearColor::GetLinearColorValue>(u"GetLinearColorValue", FNF_ScriptCallable | FNF_Public,
                                                              u"InTime");
}

namespace {
const FName* ColorCurveNames() {
    // The static array is built on the first call and reused afterwards. Its order matches the
    // FloatCurves indices.
    static const FName Names[4] = {FName(TEXT("R")), FName(TEXT("G")), FName(TEXT("B")), FName(TEXT("A"))};
    return Names;
}
} // namespace

FLinearColor UCurveLinearColor::GetLinearColorValue(float InTime) const {
    // Without alpha keys, alpha is 1 rather than the 0 that an empty channel would give. Any other
    // channel with no keys gives 0, so keying only R at 0.5 yields (0.5, 0, 0, 1).
    const float Alpha = HasAlphaKeys() ? FloatCurves[3].Eval(InTime, 0.0f) : 1.0f;
    return FLinearColor(FloatCurves[0].Eval(InTime, 0.0f), FloatCurves[1].Eval(InTime, 0.0f),
                        FloatCurves[2].Eval(InTime, 0.0f), Alpha);
}

TArray<FRichCurveEditInfoConst> UCurveLinearColor::ListCurves() const {
    TArray<FRichCurveEditInfoConst> Curves;
    // Entries point at the member curves themselves, so they stay valid only while this asset
    // lives.
    for (int32 Index = 0; Index < 4; ++Index) Curves.Add({ColorCurveNames()[Index], &FloatCurves[Index]});
    return Curves;
}

TArray<FRichCurveEditInfo> UCurveLinearColor::ListCurves() {
    TArray<FRichCurveEditInfo> Curves;
    for (int32 Index = 0; Index < 4; ++Index) Curves.Add({ColorCurveNames()[Index], &FloatCurves[Index]});
    return Curves;
}

bool UCurveLinearColor::OwnsCurve(const FRichCurveEditInfo& CurveInfo) const {
    // The check compares addresses, so a copy of a channel with identical keys does not count as
    // owned.
    for (const FRichCurve& Curve : FloatCurves) {
        if (CurveInfo.CurveToEdit == &Curve) return true;
    }
    return false;
}
