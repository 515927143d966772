// The reference token stream of a class: a compact program of 32-bit words that tells the
// garbage collector where an instance of the class holds object references, so that marking needs
// no reflection. Built once per class on the game thread (start-up, the first collection that
// meets the class, or registration); read concurrently by marking tasks and never changed while a
// collection runs.
//
// Token word: bits 0-7 return count (array frames that end after the token), bits 8-11 the kind,
// bits 12-31 the byte offset from the current base. Some kinds are followed by data words; a
// pointer takes two words, low half first. The stream ends with the word 0x900.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class UObject;
class UClass;
class UProperty;
class UStruct;
class UScriptStruct;
class FReferenceCollector;

enum class EReferenceTokenKind : uint32 {
    None = 0,               // never emitted
    Object = 1,             // object pointer; cleared when its target is pending kill
    KeptObject = 2,         // object pointer never cleared (the outer)
    ObjectArray = 3,        // dynamic array of object pointers, each like Object
    StructArray = 4,        // + stride, skip word; the tokens up to the skip target describe one element
    FixedArray = 5,         // + stride, count; the following tokens describe element 0
    StructFunction = 6,     // + function pointer; called with the struct's address
    ClassFunction = 7,      // + function pointer; called with the object
    SerializedProperty = 8, // + property pointer; references found by serializing the value
    EndOfStream = 9,
};

// A class's native reference function and a struct's.
using FClassReferenceFn = void (*)(UObject* Object, FReferenceCollector& Collector);
// The struct's own pointers are reported through the collector, which may clear them.
using FStructReferenceFn = void (*)(const void* StructAddress, FReferenceCollector& Collector);

struct FObjectReferenceTokens {
    static constexpr uint32 EndOfStreamToken = 0x900;
    static constexpr uint32 SkipPlaceholder = 0xDEADBABE;
    // Offsets fill the top 20 bits of a token word.
    static constexpr uint32 MaxOffset = 0xFFFFF;

    // Fatal when the offset does not fit its 20 bits: a truncated offset would make the
    // collector read and clear the wrong memory.
    static uint32 MakeToken(uint32 Offset, EReferenceTokenKind Kind, uint32 ReturnCount = 0);
    static FORCEINLINE uint32 ReturnCountOf(uint32 Token) { return Token & 0xFF; }
    static FORCEINLINE EReferenceTokenKind KindOf(uint32 Token) { return EReferenceTokenKind((Token >> 8) & 0xF); }
    static FORCEINLINE uint32 OffsetOf(uint32 Token) { return Token >> 12; }
    // Skip word of a struct array: bits 0-7 the inner return count, bits 8-31 the distance from
    // the skip word to the first token after the element's tokens.
    static FORCEINLINE uint32 InnerReturnCountOf(uint32 SkipWord) { return SkipWord & 0xFF; }
    static FORCEINLINE uint32 SkipDistanceOf(uint32 SkipWord) { return SkipWord >> 8; }
    // Words that follow a token of the kind (the element tokens of arrays not counted).
    static int32 DataWordsOf(EReferenceTokenKind Kind);

    // ---- Raw appends ----
    // Appends a token word and returns its index; the token becomes the "last token" whose
    // return count array closes increase.
    int32 AppendToken(uint32 Word);
    // A stride or count word.
    void AppendWord(uint32 Value);
    // Two words, low 32 bits first.
    void AppendPointer(const void* Pointer);
    // 0xDEADBABE until the struct array it belongs to is closed; returns its index.
    int32 AppendSkipPlaceholder();
    // Replaces the stream by the super stream (without its end token) followed by this stream.
    void PrependTokens(const FObjectReferenceTokens& Super);
    // Stores the class function in the existing top-level ClassFunction token, or appends one.
    void SetClassFunctionToken(FClassReferenceFn Function);
    // Adds one to the last token's return count (low byte only, wrapping within it).
    void IncrementLastReturnCount();

    // ---- Structured emission (what the property kinds and the class registrations use) ----
    void EmitObjectToken(int32 Offset, EReferenceTokenKind Kind = EReferenceTokenKind::Object);
    void EmitObjectArrayToken(int32 Offset);
    // StructArray token, stride and placeholder; returns the placeholder's index. The element's
    // tokens follow, with offsets relative to the element.
    int32 BeginStructArrayTokens(int32 Offset, int32 Stride);
    void EndStructArrayTokens(int32 SkipIndex);
    // With ArrayDim > 1 a FixedArray token, stride and count; nothing otherwise.
    void BeginStaticArray(int32 Offset, int32 Stride, int32 ArrayDim);
    void EndStaticArray(int32 ArrayDim);
    void EmitStructFunction(int32 Offset, FStructReferenceFn Function);
    void EmitSerializedProperty(int32 Offset, const UProperty* Property);

    // ---- Reading ----
    FORCEINLINE int32 Num() const { return Tokens.Num(); }
    FORCEINLINE bool IsEmpty() const { return Tokens.Num() == 0; }
    FORCEINLINE uint32 operator[](int32 Index) const { return Tokens[Index]; }
    FORCEINLINE const uint32* GetData() const { return Tokens.GetData(); }
    FORCEINLINE const void* ReadPointer(int32 Index) const {
        return reinterpret_cast<const void*>(UPTRINT(Tokens[Index]) | (UPTRINT(Tokens[Index + 1]) << 32));
    }
    // Appends the end token and trims the storage to its size.
    void Finish();
    void Empty();

    TArray<uint32> Tokens;
    // Index of the last token word (not data word); -1 when none.
    int32 LastTokenIndex = -1;
};

// ---- Token emission of the property kinds ----
// Each property kind's EmitGarbageCollectionTokens override is one call of these; the base
// offset is the offset of the container the property lies in (0 for a class's own members).

// Object and class properties (stride 8) and interface properties (stride 16: the object half
// comes first): static-array wrapper, then one Object token at BaseOffset + the offset.
void EmitObjectPropertyTokens(const UProperty* Property, FObjectReferenceTokens& Stream, int32 BaseOffset);
// Dynamic arrays. Inner must be the array's inner property. Nothing when the inner property
// holds no object references; fatal for an inner kind that holds them but is not a struct,
// object or interface property.
void EmitArrayPropertyTokens(const UProperty* ArrayProperty, UProperty* Inner, FObjectReferenceTokens& Stream,
                             int32 BaseOffset);
// Maps holding object references: a SerializedProperty token with the map property.
void EmitMapPropertyTokens(const UProperty* MapProperty, bool bHoldsObjectReferences, FObjectReferenceTokens& Stream,
                           int32 BaseOffset);
// Struct properties: when the struct has native references (struct flag 0x40), a StructFunction
// token with NativeReferences (the function its native operations answer); else the tokens of
// the struct's properties. Both inside the static-array wrapper.
void EmitStructPropertyTokens(const UProperty* StructProperty, UScriptStruct* Struct, FStructReferenceFn NativeReferences,
                              FObjectReferenceTokens& Stream, int32 BaseOffset);
// Whether any property of Struct's property chain holds strong (or, with bWeak, weak)
// references. StructProperty is the property asking; a struct reached again through itself
// answers false. Game thread only: the cycle guards are process-wide.
bool StructHoldsReferences(const UProperty* StructProperty, const UStruct* Struct, bool bWeak);

// The native reference members of the object system's own type records, emitted into the
// streams of their classes (before the streams are built): Field's Next; Struct's SuperStruct,
// Children and ScriptObjectReferences; Class's ClassDefaultObject, ClassWithin, ClassGeneratedBy
// and NetFields. Called once by the registration of those classes; any of them may be null.
void EmitObjectSystemNativeReferenceTokens(UClass* FieldClass, UClass* StructClass, UClass* ClassClass);
