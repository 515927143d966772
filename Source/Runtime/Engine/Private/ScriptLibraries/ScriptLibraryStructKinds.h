// Reflected parameter kinds for the core value types the script libraries pass: each is the
// object system's own description of that struct ("/Script/CoreUObject").
#pragma once

#include "Math/Color.h"
#include "Math/Plane.h"
#include "Math/RandomStream.h"
#include "Math/Transform.h"
#include "Math/Vector2D.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "UObject/StructProperty.h"

#define FW_SCRIPT_LIBRARY_STRUCT_KIND(TCpp, Reflected)                                      \
    struct FScriptLibraryKindName_##Reflected {                                             \
        static constexpr const TCHAR* ReflectedName = u"" #Reflected;                       \
    };                                                                                      \
    template <>                                                                             \
    struct TPropertyKindOf<TCpp> : TCoreStructPropertyKind<FScriptLibraryKindName_##Reflected> {};
FW_SCRIPT_LIBRARY_STRUCT_KIND(FVector2D, Vector2D)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FLinearColor, LinearColor)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FColor, Color)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FPlane, Plane)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FTransform, Transform)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FRandomStream, RandomStream)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FDateTime, DateTime)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FTimespan, Timespan)
FW_SCRIPT_LIBRARY_STRUCT_KIND(FGuid, Guid)
#undef FW_SCRIPT_LIBRARY_STRUCT_KIND
