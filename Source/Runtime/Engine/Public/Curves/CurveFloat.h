// UCurveFloat: a curve asset with one float curve (listed under the name None).
#pragma once

#include "Curves/CurveBase.h"
#include "Curves/RichCurve.h"

class UCurveFloat : public UCurveBase {
    DECLARE_OBJECT_CLASS(UCurveFloat, UCurveBase)

    // FloatCurve at InTime; 0 without keys.
    float GetFloatValue(float InTime) const { return FloatCurve.Eval(InTime, 0.0f); }

    TArray<FRichCurveEditInfoConst> ListCurves() const override;
    TArray<FRichCurveEditInfo> ListCurves() override;
    bool OwnsCurve(const FRichCurveEditInfo& CurveInfo) const override { return CurveInfo.CurveToEdit == &FloatCurve; }

    FRichCurve FloatCurve;
    // Marks a curve whose keys are events rather than values (read by timelines).
    bool bIsEventCurve = false;
};
