#include "Misc/FeedbackContext.h"

bool FFeedbackContext::YesNo(const FText& Question) {
    (void)Question;
    return false;
}
