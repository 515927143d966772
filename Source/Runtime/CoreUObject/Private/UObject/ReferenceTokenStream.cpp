/*
 * Builds each class's garbage-collection token stream, a flat array of 32-bit words that says
 * where object references lie inside an instance. Each token packs a byte offset, a kind and a
 * return count; some kinds are followed by two data words such as a stride, an array size or a
 * pointer. Struct arrays store a skip word so a walker can jump over their element tokens.
 * Property emitters append tokens while the class walks its own properties; BuildReferenceTokens
 * then puts the superclass's stream in front, sets the single class function and ends the stream.
 * Two guard lists stop self-containing structs from recursing forever.
 */
#include "UObject/ReferenceTokenStream.h"

#include "Misc/AssertionMacros.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Property.h"

namespace ReferenceTokenStreamDetail {

// Struct properties under examination by StructHoldsReferences, one list per question. A struct
// that contains itself (through an array of itself, say) would otherwise recurse forever.
TArray<const UProperty*> GStrongReferenceGuard;
TArray<const UProperty*> GWeakReferenceGuard;

// Pointers are stored as two 32-bit words, low word first, matching the two data words a function
// or property token carries.
FORCEINLINE uint32 LowWord(const void* Pointer) { return uint32(UPTRINT(Pointer) & 0xFFFFFFFFu); }
FORCEINLINE uint32 HighWord(const void* Pointer) { return uint32(UPTRINT(Pointer) >> 32); }

} // namespace ReferenceTokenStreamDetail

// ---- FObjectReferenceTokens ----

uint32 FObjectReferenceTokens::MakeToken(uint32 Offset, EReferenceTokenKind Kind, uint32 ReturnCount) {
    // The offset lives in the top 20 bits; a larger value is a fatal error rather than a silently
    // truncated offset.
    if (Offset > MaxOffset) {
        LowLevelFatalError(__FILE__, __LINE__, u"Reference token offset %u does not fit the token's 20 bits.", Offset);
    }
    // Offset in bits 12 to 31, kind in bits 8 to 11, return count in bits 0 to 7: offset 16 with
    // return count 2 gives 65536 | kind<<8 | 2.
    return (Offset << 12) | ((uint32(Kind) & 0xF) << 8) | (ReturnCount & 0xFF);
}

// These kinds are followed by two data words: stride and skip word, stride and array size, or a
// pointer split in two.
int32 FObjectReferenceTokens::DataWordsOf(EReferenceTokenKind Kind) {
    switch (Kind) {
    case EReferenceTokenKind::StructArray:
    case EReferenceTokenKind::FixedArray:
    case EReferenceTokenKind::StructFunction:
    case EReferenceTokenKind::ClassFunction:
    case EReferenceTokenKind::SerializedProperty:
        return 2;
    default:
        return 0;
    }
}

int32 FObjectReferenceTokens::AppendToken(uint32 Word) {
    // Only tokens update LastTokenIndex; data words and skip placeholders do not, so the return
    // count is always bumped on a real token.
    LastTokenIndex = Tokens.Add(Word);
    return LastTokenIndex;
}

void FObjectReferenceTokens::AppendWord(uint32 Value) { Tokens.Add(Value); }

void FObjectReferenceTokens::AppendPointer(const void* Pointer) {
    Tokens.Add(ReferenceTokenStreamDetail::LowWord(Pointer));
    Tokens.Add(ReferenceTokenStreamDetail::HighWord(Pointer));
}

int32 FObjectReferenceTokens::AppendSkipPlaceholder() { return Tokens.Add(SkipPlaceholder); }

// Skip distances are relative to their own position, so shifting this stream behind the super's
// tokens keeps them valid; only LastTokenIndex needs adjusting.
void FObjectReferenceTokens::PrependTokens(const FObjectReferenceTokens& Super) {
    int32 SuperCount = Super.Num();
    // The super's end-of-stream word is dropped so the merged stream has a single end at its
    // close.
    if (SuperCount > 0 && Super.Tokens[SuperCount - 1] == EndOfStreamToken) --SuperCount;
    TArray<uint32> Combined;
    Combined.Reserve(SuperCount + Tokens.Num());
    Combined.Append(Super.Tokens.GetData(), SuperCount);
    Combined.Append(Tokens);
    if (LastTokenIndex >= 0) {
        LastTokenIndex += SuperCount;
    } else {
        // With no tokens of its own, the stream takes the super's last token unless that was the
        // dropped end-of-stream word.
        LastTokenIndex = Super.LastTokenIndex < SuperCount ? Super.LastTokenIndex : -1;
    }
    Tokens = std::move(Combined);
}

void FObjectReferenceTokens::SetClassFunctionToken(FClassReferenceFn Function) {
    const void* Pointer = reinterpret_cast<const void*>(Function);
    int32 Index = 0;
    // Walks top-level tokens only, stepping over each token's data words, to find an existing
    // class function.
    while (Index < Tokens.Num()) {
        const uint32 Token = Tokens[Index];
        const EReferenceTokenKind Kind = KindOf(Token);
        switch (Kind) {
        case EReferenceTokenKind::None:
        case EReferenceTokenKind::Object:
        case EReferenceTokenKind::KeptObject:
        case EReferenceTokenKind::ObjectArray:
        case EReferenceTokenKind::EndOfStream:
            Index += 1;
            break;
        case EReferenceTokenKind::StructArray: {
            // Element tokens belong to the array; a class function is only ever at top level.
            const int32 SkipIndex = Index + 2;
            // The skip word counts from its own position: a struct array at 10, stride at 11, skip
            // at 12 and one element token at 13 gives distance 2, so the walk resumes at 14.
            Index = SkipIndex + int32(SkipDistanceOf(Tokens[SkipIndex]));
            break;
        }
        case EReferenceTokenKind::FixedArray:
        case EReferenceTokenKind::StructFunction:
        case EReferenceTokenKind::SerializedProperty:
            Index += 3;
            break;
        case EReferenceTokenKind::ClassFunction:
            // A subclass's own function replaces the inherited one in place: the collector calls
            // one class function per object.
            Tokens[Index + 1] = ReferenceTokenStreamDetail::LowWord(Pointer);
            Tokens[Index + 2] = ReferenceTokenStreamDetail::HighWord(Pointer);
            return;
        default:
            LowLevelFatalError(__FILE__, __LINE__, u"Unknown token type (%u) when trying to add ARO token.",
                               uint32(Kind));
        }
    }
    // No class function was found, so one is appended with offset 0, followed by its pointer.
    AppendToken(MakeToken(0, EReferenceTokenKind::ClassFunction));
    AppendPointer(Pointer);
}

void FObjectReferenceTokens::IncrementLastReturnCount() {
    checkf(LastTokenIndex >= 0, u"No token to end an array frame on");
    uint32& Token = Tokens[LastTokenIndex];
    // The low byte wraps on its own and never carries into the kind bits.
    Token = (Token & ~0xFFu) | ((Token + 1) & 0xFFu);
}

void FObjectReferenceTokens::EmitObjectToken(int32 Offset, EReferenceTokenKind Kind) {
    // Only the two object kinds are accepted here; array and function kinds have their own
    // emitters.
    checkf(Kind == EReferenceTokenKind::Object || Kind == EReferenceTokenKind::KeptObject,
           u"Object tokens are of kind Object or KeptObject");
    AppendToken(MakeToken(uint32(Offset), Kind));
}

void FObjectReferenceTokens::EmitObjectArrayToken(int32 Offset) {
    AppendToken(MakeToken(uint32(Offset), EReferenceTokenKind::ObjectArray));
}

int32 FObjectReferenceTokens::BeginStructArrayTokens(int32 Offset, int32 Stride) {
    AppendToken(MakeToken(uint32(Offset), EReferenceTokenKind::StructArray));
    AppendWord(uint32(Stride));
    // The skip word is a placeholder until EndStructArrayTokens knows how many words the elements
    // took.
    return AppendSkipPlaceholder();
}

void FObjectReferenceTokens::EndStructArrayTokens(int32 SkipIndex) {
    // A struct array with no element tokens cannot be closed, because the frame's end is marked on
    // its last element token.
    checkf(LastTokenIndex > SkipIndex, u"A struct array closed without element tokens");
    const uint32 InnerReturnCount = ReturnCountOf(Tokens[LastTokenIndex]);
    IncrementLastReturnCount();
    // The skip word keeps the last element's return count from before the increment in its low
    // byte and the distance to the stream's end above it: placeholder at 12 and 15 words in all
    // give 3<<8.
    Tokens[SkipIndex] = (uint32(Tokens.Num() - SkipIndex) << 8) | InnerReturnCount;
}

void FObjectReferenceTokens::BeginStaticArray(int32 Offset, int32 Stride, int32 ArrayDim) {
    // Single elements need no fixed-array frame; EndStaticArray applies the same test so begin and
    // end stay paired.
    if (ArrayDim <= 1) return;
    AppendToken(MakeToken(uint32(Offset), EReferenceTokenKind::FixedArray));
    AppendWord(uint32(Stride));
    AppendWord(uint32(ArrayDim));
}

void FObjectReferenceTokens::EndStaticArray(int32 ArrayDim) {
    if (ArrayDim > 1) IncrementLastReturnCount();
}

void FObjectReferenceTokens::EmitStructFunction(int32 Offset, FStructReferenceFn Function) {
    AppendToken(MakeToken(uint32(Offset), EReferenceTokenKind::StructFunction));
    AppendPointer(reinterpret_cast<const void*>(Function));
}

void FObjectReferenceTokens::EmitSerializedProperty(int32 Offset, const UProperty* Property) {
    AppendToken(MakeToken(uint32(Offset), EReferenceTokenKind::SerializedProperty));
    AppendPointer(Property);
}

void FObjectReferenceTokens::Finish() {
    Tokens.Add(EndOfStreamToken);
    Tokens.Shrink();
}

void FObjectReferenceTokens::Empty() {
    Tokens.Empty();
    LastTokenIndex = -1;
}

// ---- Property kinds ----

void EmitObjectPropertyTokens(const UProperty* Property, FObjectReferenceTokens& Stream, int32 BaseOffset) {
    const int32 Offset = BaseOffset + Property->Offset;
    Stream.BeginStaticArray(Offset, Property->ElementSize, Property->ArrayDim);
    Stream.EmitObjectToken(Offset);
    Stream.EndStaticArray(Property->ArrayDim);
}

void EmitArrayPropertyTokens(const UProperty* ArrayProperty, UProperty* Inner, FObjectReferenceTokens& Stream,
                             int32 BaseOffset) {
    // Arrays whose element holds no object reference add nothing.
    if (Inner == nullptr || !Inner->HoldsObjectReference()) return;
    const int32 Offset = BaseOffset + ArrayProperty->Offset;
    if (HasAnyCastFlags(Inner, CASTCLASS_StructProperty)) {
        // Struct elements emit their own tokens at offset 0, relative to each element, inside a
        // struct-array frame.
        const int32 SkipIndex = Stream.BeginStructArrayTokens(Offset, Inner->ElementSize);
        Inner->EmitGarbageCollectionTokens(&Stream, 0);
        Stream.EndStructArrayTokens(SkipIndex);
    } else if (HasAnyCastFlags(Inner, CASTCLASS_ObjectProperty)) {
        Stream.EmitObjectArrayToken(Offset);
    } else if (HasAnyCastFlags(Inner, CASTCLASS_InterfaceProperty)) {
        // The object pointer is the first half of each 16-byte interface value.
        const int32 SkipIndex = Stream.BeginStructArrayTokens(Offset, Inner->ElementSize);
        Stream.AppendToken(FObjectReferenceTokens::MakeToken(0, EReferenceTokenKind::Object));
        Stream.EndStructArrayTokens(SkipIndex);
    } else {
        LowLevelFatalError(__FILE__, __LINE__, u"Encountered unknown property containing object or name reference: %s in %s",
                           *Inner->GetClassAndPathName(), *ArrayProperty->GetClassAndPathName());
    }
}

void EmitMapPropertyTokens(const UProperty* MapProperty, bool bHoldsObjectReferences, FObjectReferenceTokens& Stream,
                           int32 BaseOffset) {
    // Map contents are not described by tokens; the property pointer is stored so the collector
    // can handle the whole map through it.
    if (bHoldsObjectReferences) Stream.EmitSerializedProperty(BaseOffset + MapProperty->Offset, MapProperty);
}

void EmitStructPropertyTokens(const UProperty* StructProperty, UScriptStruct* Struct, FStructReferenceFn NativeReferences,
                              FObjectReferenceTokens& Stream, int32 BaseOffset) {
    const int32 Offset = BaseOffset + StructProperty->Offset;
    const int32 ArrayDim = StructProperty->ArrayDim;
    // A struct with native references is covered by its function alone, even if its properties
    // hold no references.
    if (Struct != nullptr && (Struct->StructFlags & SF_NativeReferences)) {
        Stream.BeginStaticArray(Offset, StructProperty->ElementSize, ArrayDim);
        Stream.EmitStructFunction(Offset, NativeReferences);
        Stream.EndStaticArray(ArrayDim);
        return;
    }
    if (Struct == nullptr || !StructProperty->HoldsObjectReference()) return;
    Stream.BeginStaticArray(Offset, StructProperty->ElementSize, ArrayDim);
    // Member tokens are emitted at the struct's offset plus each member's own offset, inside one
    // fixed-array frame when the struct is a static array.
    for (UProperty* Property = Struct->PropertyChain; Property != nullptr; Property = Property->NextInPropertyLink) {
        Property->EmitGarbageCollectionTokens(&Stream, Offset);
    }
    Stream.EndStaticArray(ArrayDim);
}

bool StructHoldsReferences(const UProperty* StructProperty, const UStruct* Struct, bool bWeak) {
    TArray<const UProperty*>& Guard =
        bWeak ? ReferenceTokenStreamDetail::GWeakReferenceGuard : ReferenceTokenStreamDetail::GStrongReferenceGuard;
    // A struct already under examination for the same question counts as holding nothing, which
    // ends recursion through self-containing members.
    if (Struct == nullptr || Guard.Contains(StructProperty)) return false;
    Guard.Add(StructProperty);
    bool bHolds = false;
    for (UProperty* Property = Struct->PropertyChain; Property != nullptr && !bHolds;
         Property = Property->NextInPropertyLink) {
        // The loop stops at the first member that holds a reference of the asked kind.
        bHolds = bWeak ? Property->HoldsWeakObjectReference() : Property->HoldsObjectReference();
    }
    // Removed again so later questions about the same property are answered afresh.
    Guard.RemoveSwap(StructProperty);
    return bHolds;
}

// ---- UClass ----

void UClass::EmitObjectToken(int32 Offset, const TCHAR*, EReferenceTokenKind Kind) {
    // The name arguments of these UClass members are not used; each call goes straight to the
    // class's token stream.
    ReferenceTokens.EmitObjectToken(Offset, Kind);
}

void UClass::EmitObjectArrayToken(int32 Offset, const TCHAR*) { ReferenceTokens.EmitObjectArrayToken(Offset); }

int32 UClass::BeginStructArrayTokens(int32 Offset, const TCHAR*, int32 Stride) {
    return ReferenceTokens.BeginStructArrayTokens(Offset, Stride);
}

void UClass::EndStructArrayTokens(int32 SkipIndex) { ReferenceTokens.EndStructArrayTokens(SkipIndex); }

void UClass::EmitBaseObjectTokens() {
    // Measured on this class object itself: it is an object like any other.
    const uint8* Base = reinterpret_cast<const uint8*>(static_cast<const UObjectBase*>(this));
    // Offsets are taken on this object through its UObjectBase part, so they are valid for any
    // object.
    const int32 ClassOffset = int32(reinterpret_cast<const uint8*>(&this->UObjectBase::Class) - Base);
    const int32 OuterOffset = int32(reinterpret_cast<const uint8*>(&this->UObjectBase::Outer) - Base);
    EmitObjectToken(ClassOffset, u"Class", EReferenceTokenKind::Object);
    // The outer is always followed and never cleared: an object keeps its outer alive.
    EmitObjectToken(OuterOffset, u"Outer", EReferenceTokenKind::KeptObject);
}

void UClass::BuildReferenceTokens() {
    // Already-built streams are left alone, which also keeps the recursive superclass calls from
    // rebuilding.
    if (HasAnyClassFlags(CLF_TokenStreamAssembled)) return;
    for (FFieldWalk It(this, CASTCLASS_Property, FFieldWalk::IncludeDeprecated); It; ++It) {
        static_cast<UProperty*>(*It)->EmitGarbageCollectionTokens(&ReferenceTokens, 0);
    }
    if (UClass* SuperClass = GetSuperClass()) {
        // The superclass is built first and its tokens go in front, so inherited references come
        // before this class's own.
        SuperClass->BuildReferenceTokens();
        if (!SuperClass->ReferenceTokens.IsEmpty()) ReferenceTokens.PrependTokens(SuperClass->ReferenceTokens);
    } else {
        // Only a root class emits the Class and Outer tokens; every subclass inherits them through
        // the prepend.
        EmitBaseObjectTokens();
    }
    // Set after the merge so an inherited class function is replaced in place rather than added
    // twice.
    if (ReferenceCollectorFn != nullptr && ReferenceCollectorFn != &CollectNoReferences) {
        ReferenceTokens.SetClassFunctionToken(ReferenceCollectorFn);
    }
    // An empty stream is neither ended nor marked built, so a later call walks the properties
    // again.
    if (ReferenceTokens.IsEmpty()) return;
    ReferenceTokens.Finish();
    ClassFlags |= CLF_TokenStreamAssembled;
}

void EmitObjectSystemNativeReferenceTokens(UClass* FieldClass, UClass* StructClass, UClass* ClassClass) {
    // Offsets are measured on a class object: it is a field, a struct and a class at once.
    UClass* Sample = FieldClass ? FieldClass : (StructClass ? StructClass : ClassClass);
    if (Sample == nullptr) return;
    const uint8* Base = reinterpret_cast<const uint8*>(static_cast<const UObjectBase*>(Sample));
    auto At = [Base](const void* Member) { return int32(static_cast<const uint8*>(Member) - Base); };
    if (FieldClass != nullptr) FieldClass->EmitObjectToken(At(&Sample->Next), u"Next");
    if (StructClass != nullptr) {
        StructClass->EmitObjectToken(At(&Sample->SuperStruct), u"SuperStruct");
        StructClass->EmitObjectToken(At(&Sample->Children), u"Children");
        StructClass->EmitObjectArrayToken(At(&Sample->ScriptObjectReferences), u"ScriptObjectReferences");
    }
    if (ClassClass != nullptr) {
        ClassClass->EmitObjectToken(At(&Sample->ClassDefaultObject), u"ClassDefaultObject");
        ClassClass->EmitObjectToken(At(&Sample->ClassWithin), u"ClassWithin");
        ClassClass->EmitObjectToken(At(&Sample->ClassGeneratedBy), u"ClassGeneratedBy");
        ClassClass->EmitObjectArrayToken(At(&Sample->NetFields), u"NetFields");
    }
}
