#include "UObject/Class.h"

#include "Internationalization/Text.h"
#include "Misc/Guid.h"

FText UStruct::NameToDisplayText(FName Name) const { return FText::FromName(Name); }

// Native structs are identified by name alone; structs defined in content override this with the
// GUID they store.
FGuid UScriptStruct::GetStructGuid() const { return FGuid(); }

UFunction* UStruct::FindFunctionNamed(FName Name) const {
    if (Name.IsNone()) return nullptr;
    for (FFieldWalk It(this, CASTCLASS_Function, FFieldWalk::IncludeSupers); It; ++It) {
        if (It->GetFName() == Name) return static_cast<UFunction*>(*It);
    }
    return nullptr;
}
