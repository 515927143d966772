// FRuntimeFloatCurve: a float curve held inline or taken from a curve asset. Value type; game
// thread.
#pragma once

#include "Curves/RichCurve.h"

class UCurveFloat;

struct FRuntimeFloatCurve {
    // The curve to evaluate: the asset's FloatCurve when ExternalCurve is set, else EditorCurveData.
    // Points into this value or into the asset.
    FRichCurve* GetRichCurve();
    const FRichCurve* GetRichCurve() const;

    FRichCurve EditorCurveData;
    UCurveFloat* ExternalCurve = nullptr;
};
DECLARE_SCRIPT_STRUCT(FRuntimeFloatCurve)
