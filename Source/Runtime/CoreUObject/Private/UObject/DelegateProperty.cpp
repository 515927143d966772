/*
 * Implements the property types for single-cast and multicast script delegates, where each binding
 * is an object plus a function name. Both types share the helpers in DelegatePropertyDetail:
 * archive serialization of bindings and signatures, signature comparison and C++ type naming.
 * ParseDelegateBinding reads one "Object.Function" or "Function" word pair, resolves it against
 * loaded objects and checks it against the signature function. The single-cast text import calls
 * it once; the multicast import, add and remove paths call it for each list item. LinkValueLayout
 * sets each type's value size and memory flags, and these must agree with how InitializeValues,
 * CopyValues and DestroyValues treat the memory.
 */
#include "UObject/DelegateProperty.h"

#include "UObject/LinkerPlaceholders.h"

#include "Misc/Char.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/UObjectGlobals.h"
#include "ScriptLookup.h"

namespace DelegatePropertyDetail {

// A weak pointer travels as the object reference it designates (pending kill included).
void SerializeBinding(FArchive& Ar, FScriptBinding& Binding) {
    // Get(true) also returns objects marked pending kill, so those bindings are still written.
    // Only loading assigns the weak pointer back.
    UObject* Object = Binding.Object.Get(true);
    Ar.SerializeObject(Object);
    if (Ar.IsLoading()) Binding.Object = Object;
    Ar.SerializeName(Binding.FunctionName);
}

void SerializeSignature(FArchive& Ar, UFunction*& Signature) {
    UObject* Object = reinterpret_cast<UObject*>(Signature);
    Ar.SerializeObject(Object);
    // On load, an object that is not a function becomes a null signature instead of being cast.
    if (Ar.IsLoading()) Signature = HasAnyCastFlags(Object, CASTCLASS_Function) ? static_cast<UFunction*>(Object) : nullptr;
}

bool SameSignature(const UProperty* Other, uint64 CastFlag, UFunction* Signature) {
    // Other must carry CastFlag. It is then cast to whichever delegate property class it is, and
    // signatures are compared by pointer.
    if (Other == nullptr || !HasAnyCastFlags(Other, CastFlag)) return false;
    if (HasAnyCastFlags(Other, CASTCLASS_DelegateProperty)) {
        return static_cast<const UDelegateProperty*>(Other)->SignatureFunction == Signature;
    }
    return static_cast<const UMulticastDelegateProperty*>(Other)->SignatureFunction == Signature;
}

// Words of a binding text hold at most this many characters.
constexpr int32 MaxBindingWord = 1023;

// Copies characters up to the end of the text or one of the stop characters; false when the
// word is longer than MaxBindingWord.
bool ReadBindingWord(const TCHAR*& Cursor, FString& Out, const TCHAR* StopCharacters) {
    // Stops at the terminator or any stop character. On failure Out is untouched, but Cursor has
    // already moved past the over-long word. For example, "Obj.Func)" with stops ").," gives "Obj"
    // and leaves Cursor on '.'.
    const TCHAR* Start = Cursor;
    while (*Cursor) {
        bool bStop = false;
        for (const TCHAR* Stop = StopCharacters; *Stop && !bStop; ++Stop) bStop = *Cursor == *Stop;
        if (bStop) break;
        ++Cursor;
    }
    if (Cursor - Start > MaxBindingWord) return false;
    Out = FString();
    for (const TCHAR* At = Start; At < Cursor; ++At) Out += FString::Printf(u"%c", *At);
    return true;
}

void Warn(FOutputDevice* ErrorText, const FString& Message) {
    if (ErrorText) ErrorText->LogWithVerbosity(EVerbosityLevel::Warning, Message);
}

const TCHAR* SkipWhitespace(const TCHAR* Cursor) {
    while (*Cursor && FChar::IsWhitespace(*Cursor)) ++Cursor;
    return Cursor;
}

// Whether Function's parameters match Signature's one for one: same property class, same
// output flag.
bool SameParameters(const UFunction* Function, const UFunction* Signature, bool& bCountMatches) {
    // bCountMatches tells the caller which kind of mismatch occurred. The first ParameterCount
    // children of each function are compared in order, and a chain that ends early counts as a
    // mismatch.
    bCountMatches = Function->ParameterCount == Signature->ParameterCount;
    if (!bCountMatches) return false;
    const UField* A = Function->Children;
    const UField* B = Signature->Children;
    for (int32 Index = 0; Index < Function->ParameterCount; ++Index, A = A->Next, B = B->Next) {
        if (A == nullptr || B == nullptr || A->GetClass() != B->GetClass()) return false;
        const bool bOutA = static_cast<const UProperty*>(A)->HasAnyPropertyFlags(CPF_OutParm);
        const bool bOutB = static_cast<const UProperty*>(B)->HasAnyPropertyFlags(CPF_OutParm);
        if (bOutA != bOutB) return false;
    }
    return true;
}

// Generated signature functions are named "<Delegate>__DelegateSignature": the type is F<Delegate>.
FString DelegateTypeText(const UFunction* Signature, uint32 CPPExportFlags, const TCHAR* KindSuffix) {
    // For example, "OnHit__DelegateSignature" has 24 characters, so Keep is 5 and the text is
    // "FOnHit". A name of 19 characters or fewer keeps nothing and gives "F". KindSuffix is added
    // only when bit 0x8 is set.
    constexpr int32 SignatureSuffixLength = 19;  // "__DelegateSignature"
    const FString Name = Signature ? Signature->GetFName().ToString() : FString();
    const int32 Keep = Name.Len() > SignatureSuffixLength ? Name.Len() - SignatureSuffixLength : 0;
    FString Out(u"F");
    Out += Name.Left(Keep);
    if (CPPExportFlags & 0x8) Out += KindSuffix;
    return Out;
}

} // namespace DelegatePropertyDetail

// Accepts optional whitespace, any number of '(' and then "Object.Function" or a bare "Function".
// Returns the position after the function word, or null. Out is written whenever a lookup was
// attempted, and is cleared when the binding is rejected.
const TCHAR* ParseDelegateBinding(FScriptBinding& Out, UFunction* Signature, const TCHAR* Buffer, UObject* OwnerObject,
                                  FOutputDevice* ErrorText) {
    using namespace DelegatePropertyDetail;
    const TCHAR* Cursor = SkipWhitespace(Buffer);
    while (*Cursor == '(') ++Cursor;
    FString ObjectWord;
    if (!ReadBindingWord(Cursor, ObjectWord, u").,")) return nullptr;

    FString FunctionWord;
    UObject* Object = nullptr;
    const UClass* Class = nullptr;
    if (*Cursor == '.') {
        ++Cursor;
        if (!ReadBindingWord(Cursor, FunctionWord, u"),")) return nullptr;
        // A class names its default object, made now when it does not exist yet.
        if (UClass* FoundClass = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *ObjectWord))) {
            Class = FoundClass;
            Object = FoundClass->GetDefaultObject<UObject>();
        } else if (UObject* Found = StaticFindObject(nullptr, ANY_PACKAGE, *ObjectWord)) {
            Object = Found;
            Class = Found->GetClass();
        }
    } else {
        if (OwnerObject == nullptr) {
            Warn(ErrorText, FString(u"Cannot import unqualified delegate name; no object to search"));
            return nullptr;
        }
        // A subobject owned by a default object searches that default object instead of itself.
        if (!OwnerObject->HasAnyFlags(RF_ClassDefaultObject) && OwnerObject->GetOuter() != nullptr &&
            OwnerObject->GetOuter()->HasAnyFlags(RF_ClassDefaultObject)) {
            OwnerObject = OwnerObject->GetOuter();
        }
        FunctionWord = ObjectWord;
        Object = OwnerObject;
        Class = OwnerObject->GetClass();
    }

    // Find mode does not add unknown names. An unknown word becomes None, which ends in the
    // "unable to find" warning.
    const FName FunctionName(*FunctionWord, ENameFindMode::Find);
    UFunction* Function = (Class != nullptr && !FunctionName.IsNone())
                              ? Class->FindFunctionEntry(FunctionName, true)
                              : nullptr;
    bool bAccepted = false;
    if (Function != nullptr) {
        bool bCountMatches = false;
        // A null Signature accepts any function that exists.
        bAccepted = Signature == nullptr || SameParameters(Function, Signature, bCountMatches);
        if (!bAccepted) {
            const FString SignatureName = Signature->GetFName().ToString();
            Warn(ErrorText, bCountMatches ? FString::Printf(u"Function %s does not match param types with delegate signature %s",
                                                            *Function->GetFName().ToString(), *SignatureName)
                                          : FString::Printf(u"Function %s does not match number of params with delegate signature %s",
                                                            *Function->GetFName().ToString(), *SignatureName));
        }
    } else {
        Warn(ErrorText, FString::Printf(u"Unable to find function %s in object %s for delegate (found class: %s)", *FunctionWord,
                                        *ObjectWord, Class ? *Class->GetFName().ToString() : u"None"));
    }
    // A rejected binding leaves Out empty, not half filled.
    Out.Object = bAccepted ? Object : nullptr;
    Out.FunctionName = bAccepted ? Function->GetFName() : FName();
    // An accepted function on a null object still fails the parse.
    return (bAccepted && Object != nullptr) ? Cursor : nullptr;
}

using namespace DelegatePropertyDetail;

static_assert(sizeof(FScriptBinding) == 16 && alignof(FScriptBinding) == 4, "a binding is 16 bytes, 4-aligned");

// ---- Delegate ----

UDelegateProperty::UDelegateProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UDelegateProperty::UDelegateProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset,
                                     uint64 InFlags, UFunction* InSignatureFunction)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), SignatureFunction(InSignatureFunction) {}

void UDelegateProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    SerializeSignature(Ar, SignatureFunction);
    if (Ar.IsLoading()) TrackPlaceholderType(this, SignatureFunction);
}

// A binding holds no owned memory, so it needs no destructor and all-zero bytes are a valid empty
// value. It is still not plain old data.
void UDelegateProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FScriptBinding));
    PropertyFlags = (PropertyFlags & ~uint64(CPF_IsPlainOldData)) | CPF_NoDestructor | CPF_ZeroConstructor;
}

bool UDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    const FScriptBinding& Left = *static_cast<const FScriptBinding*>(A);
    // A null B means comparison with the default value, which matches only when no function is
    // bound.
    if (B == nullptr) return Left.FunctionName.IsNone();
    const FScriptBinding& Right = *static_cast<const FScriptBinding*>(B);
    if (Left.FunctionName != Right.FunctionName) return false;
    const UObject* LeftObject = Left.Object.Get();
    const UObject* RightObject = Right.Object.Get();
    // The same function and the same live object, or both objects gone, count as identical. When
    // exactly one side is gone, PPF_StaleBindingsEqual decides.
    if (LeftObject == RightObject) return true;
    if (LeftObject != nullptr && RightObject != nullptr) return false;
    return (PortFlags & PPF_StaleBindingsEqual) != 0;
}

void UDelegateProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    SerializeBinding(Ar, *static_cast<FScriptBinding*>(Value));
}

// Writes nothing to the archive and reports success.
bool UDelegateProperty::SerializeItemForNetwork(FArchive&, UPackageMap*, void*) const { return true; }

FString UDelegateProperty::GetCPPType(FString*, uint32 CPPExportFlags) const {
    return DelegateTypeText(SignatureFunction, CPPExportFlags, u"__SinglecastDelegate");
}

void UDelegateProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32,
                                       UObject*) const {
    const FScriptBinding& Binding = *static_cast<const FScriptBinding*>(PropertyValue);
    const UObject* Object = Binding.Object.Get();
    // Writes "Name.Function", with "(null)" when the object is gone. Only the object's short name
    // is written, and import searches every package for it.
    ValueStr += FString::Printf(u"%s.%s", Object ? *Object->GetFName().ToString() : u"(null)",
                                *Binding.FunctionName.ToString());
}

const TCHAR* UDelegateProperty::ImportText(const TCHAR* Buffer, void* Data, int32, UObject* OwnerObject,
                                           FOutputDevice* ErrorText) const {
    return ParseDelegateBinding(*static_cast<FScriptBinding*>(Data), SignatureFunction, Buffer, OwnerObject, ErrorText);
}

void UDelegateProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        static_cast<FScriptBinding*>(Dest)[Index] = static_cast<const FScriptBinding*>(Src)[Index];
    }
}

void UDelegateProperty::ResetValue(void* Data) const { *static_cast<FScriptBinding*>(Data) = FScriptBinding(); }

void UDelegateProperty::InitializeValues(void* Dest) const {
    // Placement-constructs each of the ArrayDim elements.
    for (int32 Index = 0; Index < ArrayDim; ++Index) new (static_cast<FScriptBinding*>(Dest) + Index) FScriptBinding();
}

bool UDelegateProperty::IsSameType(const UProperty* Other) const {
    // Requires the exact same property class as well as the same signature pointer.
    return Other != nullptr && Other->GetClass() == GetClass() &&
           SameSignature(Other, CASTCLASS_DelegateProperty, SignatureFunction);
}

// ---- Multicast delegate ----

UMulticastDelegateProperty::UMulticastDelegateProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags,
                                                       UObject* InOuter, FName InName)
    : UProperty(EC_InternalConstructor, InClass, InFlags, InOuter, InName) {}

UMulticastDelegateProperty::UMulticastDelegateProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner,
                                                       int32 InOffset, uint64 InFlags, UFunction* InSignatureFunction)
    : UProperty(EC_CppProperty, InClass, InName, Owner, InOffset, InFlags), SignatureFunction(InSignatureFunction) {}

void UMulticastDelegateProperty::SerializeToArchive(FArchive& Ar) {
    UProperty::SerializeToArchive(Ar);
    SerializeSignature(Ar, SignatureFunction);
    if (Ar.IsLoading()) TrackPlaceholderType(this, SignatureFunction);
}

void UMulticastDelegateProperty::LinkValueLayout(FArchive&) {
    ElementSize = int32(sizeof(FMulticastScriptDelegate));
    // Unlike the single-cast binding, the list owns memory. NoDestructor is cleared so
    // DestroyValues runs, while zero bytes still form a valid empty list.
    PropertyFlags = (PropertyFlags & ~uint64(CPF_IsPlainOldData | CPF_NoDestructor)) | CPF_ZeroConstructor;
}

bool UMulticastDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const {
    const FMulticastScriptDelegate& Left = *static_cast<const FMulticastScriptDelegate*>(A);
    // Against the default value, only an empty list is identical.
    if (B == nullptr) return Left.InvocationList.Num() == 0;
    const FMulticastScriptDelegate& Right = *static_cast<const FMulticastScriptDelegate*>(B);
    if (Left.InvocationList.Num() != Right.InvocationList.Num()) return false;
    for (int32 Index = 0; Index < Left.InvocationList.Num(); ++Index) {
        const UObject* LeftObject = Left.InvocationList[Index].Object.Get();
        const UObject* RightObject = Right.InvocationList[Index].Object.Get();
        if (LeftObject != RightObject) return false;
        if (!(PortFlags & PPF_StaleBindingsEqual)) return false;
        if (LeftObject != nullptr && RightObject != nullptr) return false;
    }
    return true;
}

void UMulticastDelegateProperty::SerializeItem(FArchive& Ar, void* Value, const void*) const {
    FMulticastScriptDelegate& Delegate = *static_cast<FMulticastScriptDelegate*>(Value);
    // Stale bindings are dropped before the count is taken, so the count matches the bindings
    // written after it.
    if (Ar.IsSaving()) Delegate.RemoveStaleBindings();
    int32 Count = Delegate.InvocationList.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // A count the remaining data cannot hold (each binding takes bytes) is refused rather
        // than allocated.
        const int64 Remaining = Ar.TotalSize() >= 0 ? Ar.TotalSize() - Ar.Tell() : -1;
        if (Count < 0 || (Remaining >= 0 && Count > Remaining)) {
            Ar.SetError();
            Delegate.InvocationList.Empty();
            return;
        }
        // Reserves and default-fills Count bindings, then reads them in place.
        Delegate.InvocationList.Empty(Count);
        Delegate.InvocationList.AddDefaulted(Count);
    }
    for (FScriptBinding& Binding : Delegate.InvocationList) SerializeBinding(Ar, Binding);
    if (Ar.IsLoading()) Delegate.RemoveStaleBindings();
}

// Writes nothing to the archive and reports success.
bool UMulticastDelegateProperty::SerializeItemForNetwork(FArchive&, UPackageMap*, void*) const { return true; }

FString UMulticastDelegateProperty::GetCPPType(FString*, uint32 CPPExportFlags) const {
    return DelegateTypeText(SignatureFunction, CPPExportFlags, u"__MulticastDelegate");
}

void UMulticastDelegateProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*,
                                                int32, UObject*) const {
    const FMulticastScriptDelegate& Delegate = *static_cast<const FMulticastScriptDelegate*>(PropertyValue);
    ValueStr += u"(";
    bool bFirst = true;
    // Bindings with no name, a dead object or a function the object's class lacks are left out.
    // Two live bindings export as "(A.F,B.G)".
    for (const FScriptBinding& Binding : Delegate.InvocationList) {
        const UObject* Object = Binding.Object.Get();
        if (Binding.FunctionName.IsNone() || Object == nullptr ||
            Object->GetClass()->FindFunctionEntry(Binding.FunctionName, true) == nullptr) {
            continue;
        }
        if (!bFirst) ValueStr += u",";
        bFirst = false;
        ValueStr += FString::Printf(u"%s.%s", *Object->GetFName().ToString(), *Binding.FunctionName.ToString());
    }
    ValueStr += u")";
}

const TCHAR* UMulticastDelegateProperty::ImportText(const TCHAR* Buffer, void* Data, int32, UObject* OwnerObject,
                                                    FOutputDevice* ErrorText) const {
    // Text not starting with '(' is refused before the existing list is cleared.
    if (Buffer == nullptr || *Buffer != '(') return nullptr;
    FMulticastScriptDelegate& Delegate = *static_cast<FMulticastScriptDelegate*>(Data);
    Delegate.InvocationList.Empty();
    const TCHAR* Cursor = Buffer;
    for (;;) {
        FScriptBinding Binding;
        // A failure part way through returns null with the bindings read so far left in the list.
        Cursor = ParseDelegateBinding(Binding, SignatureFunction, Cursor, OwnerObject, ErrorText);
        if (Cursor == nullptr) return nullptr;
        Delegate.RemoveStaleBindings();
        Delegate.InvocationList.Add(Binding);
        Cursor = SkipWhitespace(Cursor);
        // Whitespace before a comma is skipped here; whitespace after it is skipped by
        // ParseDelegateBinding.
        if (*Cursor != ',') break;
        ++Cursor;
    }
    // Needs a closing ')' and at least one binding. The result points just past the ')'.
    if (*Cursor != ')' || Delegate.InvocationList.Num() == 0) return nullptr;
    return Cursor + 1;
}

const TCHAR* UMulticastDelegateProperty::AddBindingFromText(const TCHAR* Buffer, void* ListAddress, int32 PortFlags,
                                                            UObject* OwnerObject, FOutputDevice* ErrorText) const {
    // CheckImportAllowed can refuse based on PortFlags before anything is parsed.
    if (!CheckImportAllowed(PortFlags, ErrorText)) return nullptr;
    FScriptBinding Binding;
    const TCHAR* After = ParseDelegateBinding(Binding, SignatureFunction, Buffer, OwnerObject, ErrorText);
    if (After == nullptr) return nullptr;
    FMulticastScriptDelegate& Delegate = *static_cast<FMulticastScriptDelegate*>(ListAddress);
    Delegate.RemoveStaleBindings();
    // Appended without a duplicate check, so the same binding can be added twice.
    Delegate.InvocationList.Add(Binding);
    return SkipWhitespace(After);
}

const TCHAR* UMulticastDelegateProperty::RemoveBindingFromText(const TCHAR* Buffer, void* ListAddress, int32 PortFlags,
                                                               UObject* OwnerObject, FOutputDevice* ErrorText) const {
    if (!CheckImportAllowed(PortFlags, ErrorText)) return nullptr;
    FScriptBinding Binding;
    const TCHAR* After = ParseDelegateBinding(Binding, SignatureFunction, Buffer, OwnerObject, ErrorText);
    if (After == nullptr) return nullptr;
    FMulticastScriptDelegate& Delegate = *static_cast<FMulticastScriptDelegate*>(ListAddress);
    // At most one entry is removed, at the index FindBinding returns. No match leaves the list as
    // it was, apart from stale entries.
    const int32 Index = Delegate.FindBinding(Binding);
    if (Index != INDEX_NONE) Delegate.InvocationList.RemoveAt(Index);
    Delegate.RemoveStaleBindings();
    return SkipWhitespace(After);
}

void UMulticastDelegateProperty::CopyValues(void* Dest, const void* Src, int32 Count) const {
    for (int32 Index = 0; Index < Count; ++Index) {
        // Only the invocation lists are assigned, element by element.
        static_cast<FMulticastScriptDelegate*>(Dest)[Index].InvocationList =
            static_cast<const FMulticastScriptDelegate*>(Src)[Index].InvocationList;
    }
}

void UMulticastDelegateProperty::ResetValue(void* Data) const { static_cast<FMulticastScriptDelegate*>(Data)->InvocationList.Empty(); }

void UMulticastDelegateProperty::DestroyValues(void* Dest) const {
    // Runs each element's destructor, which is why LinkValueLayout clears CPF_NoDestructor.
    for (int32 Index = 0; Index < ArrayDim; ++Index) static_cast<FMulticastScriptDelegate*>(Dest)[Index].~FMulticastScriptDelegate();
}

void UMulticastDelegateProperty::InitializeValues(void* Dest) const {
    // Zero-filling ArrayDim elements matches the CPF_ZeroConstructor flag set in LinkValueLayout.
    FMemoryOps::Memzero(Dest, SIZE_T(ArrayDim) * sizeof(FMulticastScriptDelegate));
}

bool UMulticastDelegateProperty::IsSameType(const UProperty* Other) const {
    return Other != nullptr && Other->GetClass() == GetClass() &&
           SameSignature(Other, CASTCLASS_MulticastDelegateProperty, SignatureFunction);
}
