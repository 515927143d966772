// Lookups the script machine needs beyond the class services: an array's element property and
// a function's return-value property. Private to the module.
#pragma once

#include "UObject/Class.h"
#include "UObject/Property.h"

#include <alloca.h>

// Stack memory of the calling function, 16-byte aligned; released when that function returns.
#define FW_SCRIPT_STACK_ALLOC(Size) \
    reinterpret_cast<uint8*>((UPTRINT(alloca(SIZE_T(Size) + 15)) + 15) & ~UPTRINT(15))

class UProperty;

namespace ScriptLookup {

// The element property (Inner) of an array property; null for any other property.
UProperty* FindArrayElementProperty(const UProperty* Property);
// The parameter with CPF_ReturnParm; null when the function returns nothing.
UProperty* FindReturnProperty(const UFunction* Function);

} // namespace ScriptLookup

// Places whose value is thrown away: the statement area of the running body loop (64 bytes) and
// the area that assignments through None write to (1024 bytes). Values that own memory are not
// built there (they would leak or be assigned over garbage), values larger than the area are not
// written at all, and calls returning into them use a buffer of the return value's own size.
namespace ScriptDiscard {

constexpr int32 StatementAreaSize = 64;
constexpr int32 NoneAreaSize = 1024;
extern thread_local void* GStatementArea;
extern uint8 GNoneArea[NoneAreaSize];

FORCEINLINE bool IsDiscardArea(const void* Result) {
    return Result != nullptr && (Result == GStatementArea || Result == static_cast<const void*>(GNoneArea));
}
// Whether copying a value of Property into Result must be left out: plain bytes that fit the
// statement area do no harm there, anything else does.
FORCEINLINE bool SkipCopy(const UProperty* Property, const void* Result) {
    return (Property->GetSize() > StatementAreaSize || !Property->HasAnyPropertyFlags(CPF_IsPlainOldData)) &&
           IsDiscardArea(Result);
}

} // namespace ScriptDiscard
