/*
 * Two names match when they share a pointer or compare equal ignoring case; a null name matches
 * only another null and prints as empty.
 */
#include "Logging/LogCategoryName.h"

#include "Containers/String.h"

FString FLogCategoryName::ToString() const { return FString(Text ? Text : u""); }

bool FLogCategoryName::operator==(const FLogCategoryName& Other) const {
    if (Text == Other.Text) return true;
    if (!Text || !Other.Text) return false;
    return FCString::Stricmp(Text, Other.Text) == 0;
}
