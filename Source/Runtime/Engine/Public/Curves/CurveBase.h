// UCurveBase: the abstract base of curve assets, content objects that hold keyed float curves
// (RichCurve.h) under names and answer the curve-owner interface for them. Subclasses list
// their curves; the ranges here span all of them. Loaded from packages through their reflected
// properties. Game thread.
#pragma once

#include "Containers/String.h"
#include "Curves/CurveOwnerInterface.h"
#include "UObject/Object.h"

class UCurveBase : public UObject, public ICurveOwner {
    DECLARE_OBJECT_CLASS(UCurveBase, UObject)

    // Earliest first key and latest last key over the curves, a keyless curve counting as
    // (0, 0). Outputs untouched when the asset has no curves.
    void GetTimeRange(float& MinTime, float& MaxTime) const;
    // Union of the curves' value ranges (FRichCurve::GetValueRange). Outputs untouched when the
    // asset has no curves.
    void GetValueRange(float& MinValue, float& MaxValue) const;

    TArray<FRichCurveEditInfoConst> ListCurves() const override { return {}; }
    TArray<FRichCurveEditInfo> ListCurves() override { return {}; }
    void MarkOwnerModified() override;
    void MarkOwnerTransactional() override;
    void NotifyCurveChanged(const TArray<FRichCurveEditInfo>& ChangedCurves) override {}
    bool IsColorCurve() const override { return false; }
    FLinearColor GetLinearColorValue(float InTime) const override { return FLinearColor(0.0f, 0.0f, 0.0f, 1.0f); }
    bool HasAlphaKeys() const override { return false; }
    bool OwnsCurve(const FRichCurveEditInfo& CurveInfo) const override { return false; }

    // The source the asset was made from; no run-time behaviour.
    FString ImportPath;
};
