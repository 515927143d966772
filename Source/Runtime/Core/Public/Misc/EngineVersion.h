// An engine version with its branch name, and the running engine's own version.
#pragma once

#include "Containers/String.h"
#include "Misc/EngineVersionBase.h"

// How much of a version ToString writes; each includes the ones before it.
enum class EVersionComponent : int32 {
    Major = 0,
    Minor = 1,
    Patch = 2,
    Changelist = 3,
    Branch = 4,
};

class FEngineVersion : public FEngineVersionBase {
public:
    FEngineVersion() = default;
    FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
        : FEngineVersionBase(InMajor, InMinor, InPatch, InChangelist), Branch(InBranch) {}

    const FString& GetBranch() const { return Branch; }

    // "major.minor.patch-changelist+branch" up to LastComponent; the changelist is written
    // without its licensee bit and "+branch" only when the branch is not empty.
    FString ToString(EVersionComponent LastComponent = EVersionComponent::Branch) const;

private:
    FString Branch;
};

// The running engine's version, fixed before the entry function runs. Static initialisers in
// other files must not read it (their order is not defined).
extern const FEngineVersion GEngineVersion;
