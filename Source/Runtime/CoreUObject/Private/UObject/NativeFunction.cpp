// The non-template half of describing native functions from their signatures.
#include "UObject/NativeFunction.h"

#include "Misc/AssertionMacros.h"
#include "UObject/NativeClass.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace NativeFunctionDetail {

// Creates the function object as public, native and transient, with the given function flags.
UFunction* NewFunctionRecord(UObject* Outer, UClass* FunctionClass, const TCHAR* Name, uint32 Flags) {
    UFunction* Function = NewObject<UFunction>(Outer, FunctionClass, FName(Name), RF_Public | RF_Native | RF_Transient);
    Function->FunctionFlags = Flags;
    return Function;
}

FName DefaultParameterName(int32 Index) { return FName(*FString::Printf(u"Param%d", Index)); }

// Sets FNF_HasOutParams when any child property is an out parameter; the flag is never cleared
// here.
void LinkParameters(UFunction* Function) {
    Function->LinkProperties(true);
    for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next) {
        if (!HasAnyCastFlags(Field, CASTCLASS_Property)) continue;
        if (static_cast<UProperty*>(Field)->HasAnyPropertyFlags(CPF_OutParm)) Function->FunctionFlags |= FNF_HasOutParams;
    }
}

// A null thunk adds no table entry; the function is still bound and registered by name.
void AddFunctionToClass(UClass* Class, UFunction* Function, FNativeFuncPtr Thunk) {
    if (Thunk != nullptr) Class->NativeFunctionTable.Add(FNativeFunctionEntry{Function->GetFName(), Thunk});
    Function->Bind();
    Class->FunctionsByName.Add(Function->GetFName(), Function);
}

} // namespace NativeFunctionDetail

// Runs the setter on a zeroed block and takes the first byte it changed as the offset, and that
// byte as the mask. A setter that sets bit 2 of byte 3 gives {3, 0x04}. The block is freed before
// the check.
FBitFieldLocation LocateBitField(SIZE_T Size, SIZE_T Alignment, void (*Set)(void* Object)) {
    void* Block = FMemoryOps::Malloc(Size, uint32(Alignment));
    FMemoryOps::Memzero(Block, Size);
    Set(Block);
    FBitFieldLocation Location{-1, 0};
    for (SIZE_T Index = 0; Index < Size; ++Index) {
        const uint8 Byte = static_cast<const uint8*>(Block)[Index];
        if (Byte != 0) {
            Location = FBitFieldLocation{int32(Index), Byte};
            break;
        }
    }
    FMemoryOps::Realloc(Block, 0, uint32(Alignment));
    checkf(Location.Offset >= 0, u"A bit field set on a zeroed block changed no byte");
    return Location;
}

// Builds a bool property that addresses its bit using the offset and mask that LocateBitField
// found.
UProperty* CreateBitFieldProperty(UStruct* Owner, FName Name, FBitFieldLocation Location, uint64 Flags) {
    return new UBoolProperty(EC_CppProperty, UBoolProperty::StaticClass(), Name, Owner, Location.Offset, Flags, Location.Mask,
                             1, false);
}
