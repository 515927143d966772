/*
 * Registers the abstract curve base and its script-callable range queries. Both queries merge the
 * per-channel ranges of whatever rich curves the subclass lists. The first listed curve seeds the
 * outputs and each later curve widens them; when no curves are listed, the output references are
 * left untouched.
 */
#include "Curves/CurveBase.h"

#include "Curves/RichCurve.h"
#include "Math/MathUtility.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StrProperty.h"

IMPLEMENT_OBJECT_CLASS(UCurveBase, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"ImportPath", &UCurveBase::ImportPath);
    Builder.Function<&UCurveBase::GetTimeRange>(u"GetTimeRange", FNF_ScriptCallable | FNF_Public, u"MinTime", u"MaxTime");
    Builder.Function<&UCurveBase::GetValueRange>(u"GetValueRange", FNF_ScriptCallable | FNF_Public, u"MinValue",
                                                 u"MaxValue");
}

void UCurveBase::GetTimeRange(float& MinTime, float& MaxTime) const {
    // Each channel reports its first and last key times. The merge keeps the smallest first time
    // and the largest last time: channels spanning 0..2 and 1..5 give 0..5. An empty channel
    // reports 0..0, which can pull the range toward zero.
    const TArray<FRichCurveEditInfoConst> Curves = ListCurves();
    for (int32 Index = 0; Index < Curves.Num(); ++Index) {
        float First = 0.0f, Last = 0.0f;
        Curves[Index].CurveToEdit->GetTimeRange(First, Last);
        MinTime = Index == 0 ? First : FMath::Min(MinTime, First);
        MaxTime = Index == 0 ? Last : FMath::Max(MaxTime, Last);
    }
}

void UCurveBase::GetValueRange(float& MinValue, float& MaxValue) const {
    // The same merge is applied to values. Each channel's range already includes the overshoot of
    // its cubic segments, as the rich curve computes it.
    const TArray<FRichCurveEditInfoConst> Curves = ListCurves();
    for (int32 Index = 0; Index < Curves.Num(); ++Index) {
        float CurveMin = 0.0f, CurveMax = 0.0f;
        Curves[Index].CurveToEdit->GetValueRange(CurveMin, CurveMax);
        MinValue = Index == 0 ? CurveMin : FMath::Min(MinValue, CurveMin);
        MaxValue = Index == 0 ? CurveMax : FMath::Max(MaxValue, CurveMax);
    }
}

void UCurveBase::MarkOwnerModified() { SaveToTransaction(true); }

void UCurveBase::MarkOwnerTransactional() { SetFlags(RF_Transactional); }
