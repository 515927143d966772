// UUserDefinedStruct: a struct made as content. Its members are named "<Visible>_<n>_<32-character
// identifier>" so that renaming one keeps stored values; only the visible part is shown. Loaded
// on demand: PreloadAndLink reads it whole from its package before first use.
#pragma once

#include "Misc/Guid.h"
#include "UObject/Class.h"

class UUserDefinedStruct : public UScriptStruct {
    DECLARE_OBJECT_CLASS(UUserDefinedStruct, UScriptStruct)
public:
    // The visible part of a generated member name; other names whole.
    FString PropertyNameToDisplayName(FName InName) const override;
    FGuid GetStructGuid() const override { return Guid; }
    // Preloads everything inside the struct, then the struct, and links it when that left it
    // unlinked. Nothing for a struct made in memory or one already linked.
    void PreloadAndLink();

    FGuid Guid;
};
