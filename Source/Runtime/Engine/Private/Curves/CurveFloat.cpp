/*
 * Registers a single-channel float curve asset and a struct that holds either inline curve data or
 * a pointer to such an asset. The asset lists its one rich curve, under the default name, to
 * generic curve code. The struct's accessors return the external asset's curve whenever one is
 * set, and otherwise the inline data.
 */
#include "Curves/CurveFloat.h"

#include "Curves/RuntimeFloatCurve.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

IMPLEMENT_OBJECT_CLASS(UCurveFloat, u"/Script/Engine", CLF_None) {
    Builder.Property(u"FloatCurve", &UCurveFloat::FloatCurve);
    Builder.Property(u"bIsEventCurve", &UCurveFloat::bIsEventCurve);
    Builder.Function<&UCurveFloat::GetFloatValue>(u"GetFloatValue", FNF_ScriptCallable | FNF_Public, u"InTime");
}

IMPLEMENT_SCRIPT_STRUCT(FRuntimeFloatCurve, u"/Script/Engine", SF_NoFlags) {
    Builder.Property(u"EditorCurveData", &FRuntimeFloatCurve::EditorCurveData);
    Builder.Property(u"ExternalCurve", &FRuntimeFloatCurve::ExternalCurve);
}

// There is one entry with the default FName, since this asset has a single channel.
TArray<FRichCurveEditInfoConst> UCurveFloat::ListCurves() const { return {FRichCurveEditInfoConst{FName(), &FloatCurve}}; }

TArray<FRichCurveEditInfo> UCurveFloat::ListCurves() { return {FRichCurveEditInfo{FName(), &FloatCurve}}; }

// When ExternalCurve is set, EditorCurveData is ignored, and edits made through the returned
// pointer change the shared asset.
FRichCurve* FRuntimeFloatCurve::GetRichCurve() { return ExternalCurve ? &ExternalCurve->FloatCurve : &EditorCurveData; }

const FRichCurve* FRuntimeFloatCurve::GetRichCurve() const {
    return ExternalCurve ? &ExternalCurve->FloatCurve : &EditorCurveData;
}
