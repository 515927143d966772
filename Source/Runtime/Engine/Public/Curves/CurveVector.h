// UCurveVector: a curve asset with three float curves, "X", "Y" and "Z".
#pragma once

#include "Curves/CurveBase.h"
#include "Curves/RichCurve.h"
#include "Math/Vector.h"

class UCurveVector : public UCurveBase {
    DECLARE_OBJECT_CLASS(UCurveVector, UCurveBase)

    // The three curves at InTime, each 0 without keys.
    FVector GetVectorValue(float InTime) const;

    TArray<FRichCurveEditInfoConst> ListCurves() const override;
    TArray<FRichCurveEditInfo> ListCurves() override;
    bool OwnsCurve(const FRichCurveEditInfo& CurveInfo) const override;

    FRichCurve FloatCurves[3];
};
