// ICurveOwner: lets generic code (editors, timelines) list, inspect and change the keyed curves
// of any owner without knowing its class. Entries point into the owner and stay valid while it
// lives and its curves are not reallocated. Game thread.
#pragma once

#include "Containers/Array.h"
#include "Math/Color.h"
#include "UObject/NameTypes.h"

struct FRichCurve;

// One curve of an owner, under its name (None for an owner's only curve).
struct FRichCurveEditInfo {
    FName CurveName;
    FRichCurve* CurveToEdit = nullptr;
};
struct FRichCurveEditInfoConst {
    FName CurveName;
    const FRichCurve* CurveToEdit = nullptr;
};

class ICurveOwner {
public:
    virtual ~ICurveOwner() = default;
    // The owner's curves in their fixed order; a new list the caller owns.
    virtual TArray<FRichCurveEditInfoConst> ListCurves() const = 0;
    virtual TArray<FRichCurveEditInfo> ListCurves() = 0;
    // Records the owner for undo before a change (always marking it dirty).
    virtual void MarkOwnerModified() = 0;
    // Makes the owner take part in undo transactions.
    virtual void MarkOwnerTransactional() = 0;
    virtual void NotifyCurveChanged(const TArray<FRichCurveEditInfo>& ChangedCurves) = 0;
    // Whether the curves are the channels of a colour.
    virtual bool IsColorCurve() const = 0;
    // The colour at InTime; opaque black for owners that hold no colour.
    virtual FLinearColor GetLinearColorValue(float InTime) const = 0;
    virtual bool HasAlphaKeys() const = 0;
    // Whether the entry's curve is one of this owner's (not merely one of the same name).
    virtual bool OwnsCurve(const FRichCurveEditInfo& CurveInfo) const = 0;
};
