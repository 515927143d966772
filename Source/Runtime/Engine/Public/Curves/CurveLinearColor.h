// UCurveLinearColor: a curve asset with four float curves, "R", "G", "B" and "A". A keyless
// alpha curve means opaque.
#pragma once

#include "Curves/CurveBase.h"
#include "Curves/RichCurve.h"

class UCurveLinearColor : public UCurveBase {
    DECLARE_OBJECT_CLASS(UCurveLinearColor, UCurveBase)

    TArray<FRichCurveEditInfoConst> ListCurves() const override;
    TArray<FRichCurveEditInfo> ListCurves() override;
    bool IsColorCurve() const override { return true; }
    // R, G, B at InTime (0 without keys); A at InTime, or 1 when the alpha curve has no keys.
    FLinearColor GetLinearColorValue(float InTime) const override;
    bool HasAlphaKeys() const override { return FloatCurves[3].GetNumKeys() > 0; }
    bool OwnsCurve(const FRichCurveEditInfo& CurveInfo) const override;

    FRichCurve FloatCurves[4];
};
