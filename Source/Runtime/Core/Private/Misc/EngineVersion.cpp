/*
 * Defines the process-wide engine version and formats a version as text, stopping at a chosen
 * component.
 */
#include "Misc/EngineVersion.h"

const FEngineVersion GEngineVersion(4, 8, 3, 2634408, FString(u"++depot+VT4-Releases+4.8"));

FString FEngineVersion::ToString(EVersionComponent LastComponent) const {
    FString Result = FString::Printf(u"%u", uint32(Major));
    // Each later component is added only when LastComponent reaches it, so Minor yields just
    // "4.8"-style text. An empty branch adds nothing.
    if (LastComponent >= EVersionComponent::Minor) Result += FString::Printf(u".%u", uint32(Minor));
    if (LastComponent >= EVersionComponent::Patch) Result += FString::Printf(u".%u", uint32(Patch));
    if (LastComponent >= EVersionComponent::Changelist) Result += FString::Printf(u"-%u", GetChangelist());
    if (LastComponent >= EVersionComponent::Branch && !Branch.IsEmpty()) Result += FString::Printf(u"+%s", *Branch);
    return Result;
}
