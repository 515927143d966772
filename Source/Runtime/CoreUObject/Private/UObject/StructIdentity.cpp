#include "UObject/Class.h"

#include "Internationalization/Text.h"
#include "Misc/Guid.h"

FText UStruct::NameToDisplayText(FName Name) const { return FText::FromName(Name); }

// Native structs are identified by name alone; structs defined in content override this with the
// GUID they store.
FGuid UScriptStruct::GetStructGuid() const { return FGuid(); }
