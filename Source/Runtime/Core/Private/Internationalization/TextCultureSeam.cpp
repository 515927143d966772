#include "TextCultureSeam.h"

#include <unicode/ucol.h>

namespace TextCultureSeam {
namespace {

// One collator per strength, made once from the root rules. ICU's comparison functions only read
// the collator, so the objects are shared by every thread.
struct FRootCollators {
    UCollator* ByLevel[7] = {};

    FRootCollators() {
        static const UColAttributeValue Strengths[7] = {UCOL_DEFAULT, UCOL_PRIMARY, UCOL_SECONDARY, UCOL_TERTIARY,
                                                        UCOL_QUATERNARY, UCOL_IDENTICAL, UCOL_DEFAULT};
        for (int32 Index = 0; Index < 7; ++Index) {
            UErrorCode Status = U_ZERO_ERROR;
            ByLevel[Index] = ucol_open("", &Status);
            // Index 0 is the collator as the culture made it; 6 stands for any unknown level,
            // which asks for the default strength explicitly.
            if (ByLevel[Index] && Index != 0) {
                ucol_setAttribute(ByLevel[Index], UCOL_STRENGTH, Strengths[Index], &Status);
            }
        }
    }
    ~FRootCollators() {
        for (UCollator* Collator : ByLevel) {
            if (Collator) ucol_close(Collator);
        }
    }
};

} // namespace

int32 Compare(const FString& A, const FString& B, ETextComparisonLevel::Type Level) {
    static FRootCollators Collators;
    const int32 Index = (Level >= ETextComparisonLevel::Default && Level <= ETextComparisonLevel::Identical) ? int32(Level) : 6;
    const UCollator* Collator = Collators.ByLevel[Index];
    if (!Collator) {
        // No collation data at all: fall back to the ordinal order so sorting stays total.
        const int32 Ordinal = A.Compare(B, ESearchCase::CaseSensitive);
        return Ordinal < 0 ? -1 : (Ordinal > 0 ? 1 : 0);
    }
    return int32(ucol_strcoll(Collator, reinterpret_cast<const UChar*>(*A), A.Len(), reinterpret_cast<const UChar*>(*B),
                              B.Len()));
}

} // namespace TextCultureSeam
