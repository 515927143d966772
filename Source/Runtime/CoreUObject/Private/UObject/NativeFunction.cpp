// The non-template half of describing native functions from their signatures.
#include "UObject/NativeFunction.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

namespace NativeFunctionDetail {

UFunction* NewFunctionRecord(UObject* Outer, UClass* FunctionClass, const TCHAR* Name, uint32 Flags) {
    UFunction* Function = NewObject<UFunction>(Outer, FunctionClass, FName(Name), RF_Public | RF_Native | RF_Transient);
    Function->FunctionFlags = Flags;
    return Function;
}

FName DefaultParameterName(int32 Index) { return FName(*FString::Printf(u"Param%d", Index)); }

void LinkParameters(UFunction* Function) {
    Function->LinkProperties(true);
    for (UField* Field = Function->Children; Field != nullptr; Field = Field->Next) {
        if (!HasAnyCastFlags(Field, CASTCLASS_Property)) continue;
        if (static_cast<UProperty*>(Field)->HasAnyPropertyFlags(CPF_OutParm)) Function->FunctionFlags |= FNF_HasOutParams;
    }
}

void AddFunctionToClass(UClass* Class, UFunction* Function, FNativeFuncPtr Thunk) {
    if (Thunk != nullptr) Class->NativeFunctionTable.Add(FNativeFunctionEntry{Function->GetFName(), Thunk});
    Function->Bind();
    Class->FunctionsByName.Add(Function->GetFName(), Function);
}

} // namespace NativeFunctionDetail
