/*
 * Reports array misuse through the failed-check handler: an index outside the array's bounds, or
 * an element count that is negative or would overflow int32.
 */
#include "Containers/Array.h"

void ArrayDetail::OnInvalidIndex(int32 Index, int32 Num) {
    AssertionDetail::FailedCheck("Index >= 0 && Index < Num", __FILE__, __LINE__,
                                 u"Array index out of bounds: %i from an array of size %i", Index, Num);
}

void ArrayDetail::OnInvalidCount(int32 Count) {
    AssertionDetail::FailedCheck("Count >= 0 && Num + Count <= MAX_int32", __FILE__, __LINE__,
                                 u"Invalid array element count: %i", Count);
}
