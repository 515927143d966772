// Test support for the script machine: a tiny assembler that writes bytecode in its stored form
// (opcode bytes, little-endian operands, 8-byte object addresses, 12-byte names), small property
// kinds for int, pointer and string values, an object class with room for instance variables,
// and a fixture that builds classes and functions the way registration and linking do.
#pragma once

#include "ReflectionTestHelpers.h"
#include "Misc/CString.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Script.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/ScriptOpcodes.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace ScriptTest {

// ---- Assembler ----

class FScriptAsm {
public:
    FScriptAsm& Op(uint8 Code) { return Byte(Code); }
    FScriptAsm& Byte(uint8 Value) {
        Code.Add(Value);
        return *this;
    }
    FScriptAsm& U16(uint16 Value) { return Raw(&Value, 2); }
    FScriptAsm& Int(int32 Value) { return Raw(&Value, 4); }
    FScriptAsm& Float(float Value) { return Raw(&Value, 4); }
    FScriptAsm& Ptr(const void* Value) {
        const uint64 Address = uint64(UPTRINT(Value));
        return Raw(&Address, 8);
    }
    FScriptAsm& Name(FName Value) {
        Int(Value.GetComparisonIndex());
        Int(0x5A5A5A5A);  // ignored by the interpreter
        return Int(Value.GetNumber());
    }
    // 8-bit string with its zero byte.
    FScriptAsm& Str(const char* Text) { return Raw(Text, int32(strlen(Text)) + 1); }
    FScriptAsm& WStr(const char16_t* Text) {
        int32 Length = 0;
        while (Text[Length]) ++Length;
        return Raw(Text, (Length + 1) * 2);
    }
    // Placeholder code offset; Patch fills it later.
    int32 OffsetSlot() {
        const int32 At = Code.Num();
        Int(0);
        return At;
    }
    void Patch(int32 Slot, int32 Value) { FMemoryOps::Memcpy(Code.GetData() + Slot, &Value, 4); }
    int32 Here() const { return Code.Num(); }

    // Expression helpers.
    FScriptAsm& IntConst(int32 Value) { return Op(EX_IntConst).Int(Value); }
    FScriptAsm& Local(const UProperty* Property) { return Op(EX_LocalVariable).Ptr(Property); }
    FScriptAsm& Instance(const UProperty* Property) { return Op(EX_InstanceVariable).Ptr(Property); }
    FScriptAsm& Let() { return Op(EX_Let); }
    FScriptAsm& Call(const UFunction* Function) { return Op(EX_FinalFunction).Ptr(Function); }
    FScriptAsm& EndParms() { return Op(EX_EndFunctionParms); }
    FScriptAsm& ReturnNothing() { return Op(EX_Return).Op(EX_Nothing); }

    TArray<uint8> Code;

private:
    FScriptAsm& Raw(const void* Data, int32 Size) {
        const uint8* Bytes = static_cast<const uint8*>(Data);
        for (int32 Index = 0; Index < Size; ++Index) Code.Add(Bytes[Index]);
        return *this;
    }
};

// The native thunk's last step: consume the caller's EndFunctionParms.
inline void FinishParameters(FFrame& Stack) {
    if (Stack.CodePtr) ++Stack.CodePtr;
}

// ---- Metaclasses of the test kinds ----

struct FScriptMetaClasses {
    UClass* StrProperty;
    UClass* DelegateProperty;
    UClass* MulticastDelegateProperty;
};

inline const FScriptMetaClasses& ScriptMetaClasses() {
    static FScriptMetaClasses M = [] {
        const ReflectionTest::FPropertyClasses& P = ReflectionTest::PropertyClasses();
        FScriptMetaClasses R;
        R.StrProperty = P.StrProperty;
        R.DelegateProperty = ReflectionTest::MakePropertyClass(u"DelegateProperty", CASTCLASS_DelegateProperty, P.Property);
        R.MulticastDelegateProperty =
            ReflectionTest::MakePropertyClass(u"MulticastDelegateProperty", CASTCLASS_MulticastDelegateProperty, P.Property);
        return R;
    }();
    return M;
}

// ---- Property kinds ----

// Plain bytes (ints, pointers): copied bit for bit. Imports a decimal integer (4 bytes).
class UScriptPodProperty : public UProperty {
public:
    UScriptPodProperty(UClass* Meta, const TCHAR* Name, UField* Owner, uint64 Flags, int32 InSize)
        : UProperty(EC_CppProperty, Meta, FName(Name), Owner, 0, Flags), Size(InSize) {}
    void LinkValueLayout(FArchive&) override {
        ElementSize = Size;
        PropertyFlags |= CPF_IsPlainOldData | CPF_ZeroConstructor | CPF_NoDestructor;
    }
    int32 GetValueAlignment() const override { return Size >= 8 ? 8 : Size; }
    bool Identical(const void* A, const void* B, uint32) const override {
        static const uint8 Zero[16] = {};
        return std::memcmp(A, B ? B : Zero, size_t(ElementSize)) == 0;
    }
    void ResetValue(void* Data) const override { FMemoryOps::Memzero(Data, SIZE_T(ElementSize)); }
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32, UObject*, FOutputDevice*) const override {
        const TCHAR* At = Buffer;
        bool bNegative = false;
        if (*At == '-') {
            bNegative = true;
            ++At;
        }
        if (*At < '0' || *At > '9') return nullptr;
        int32 Value = 0;
        while (*At >= '0' && *At <= '9') Value = Value * 10 + (*At++ - '0');
        *static_cast<int32*>(Data) = bNegative ? -Value : Value;
        return At;
    }
    int32 Size;
};

// FString values. Import: with port flag 2 one token (quoted or up to white space), without it
// the rest of the line.
class UScriptStringProperty : public UProperty {
public:
    UScriptStringProperty(UClass* Meta, const TCHAR* Name, UField* Owner, uint64 Flags)
        : UProperty(EC_CppProperty, Meta, FName(Name), Owner, 0, Flags) {}
    void LinkValueLayout(FArchive&) override {
        ElementSize = sizeof(FString);
        PropertyFlags |= CPF_ZeroConstructor;
    }
    int32 GetValueAlignment() const override { return 8; }
    bool Identical(const void* A, const void* B, uint32) const override {
        return B ? *static_cast<const FString*>(A) == *static_cast<const FString*>(B)
                 : static_cast<const FString*>(A)->IsEmpty();
    }
    void CopyValues(void* Dest, const void* Src, int32 Count) const override {
        for (int32 i = 0; i < Count; ++i) static_cast<FString*>(Dest)[i] = static_cast<const FString*>(Src)[i];
    }
    void DestroyValues(void* Dest) const override {
        for (int32 i = 0; i < ArrayDim; ++i) static_cast<FString*>(Dest)[i].~FString();
        ++Destroyed;
    }
    void InitializeValues(void* Dest) const override {
        for (int32 i = 0; i < ArrayDim; ++i) new (static_cast<FString*>(Dest) + i) FString();
    }
    void ResetValue(void* Data) const override { *static_cast<FString*>(Data) = FString(); }
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject*, FOutputDevice*) const override {
        const TCHAR* At = Buffer;
        FString Value;
        if (PortFlags & PPF_NestedValue) {
            while (*At && *At != ' ' && *At != '\t') Value += FString::Printf(u"%c", *At++);
        } else {
            while (*At && *At != '\r' && *At != '\n') Value += FString::Printf(u"%c", *At++);
        }
        *static_cast<FString*>(Data) = Value;
        return At;
    }
    mutable int32 Destroyed = 0;
};

// ---- Objects ----

class UScriptTestObject : public UObject {
public:
    UScriptTestObject(UClass* Class, UObject* Outer, const TCHAR* Name, EObjectFlags Flags = RF_NoFlags)
        : UObject(EC_InternalConstructor, Class, Flags, Outer, Name ? FName(Name) : FName()) {}

    int32 ResolveFunctionCallSpace(UFunction*, void*, FFrame*) override { return CallSpace; }
    bool SendRemoteFunctionCall(UFunction* Function, void* Parms, FOutParamRecord*, FFrame*) override {
        ++RemoteCalls;
        if (Function->ParameterBlockSize >= 4) FMemoryOps::Memcpy(&RemoteFirstInt, Parms, 4);
        return true;
    }

    int32 CallSpace = 2;
    int32 RemoteCalls = 0;
    int32 RemoteFirstInt = 0;

    // Instance variables the tests describe with properties.
    int32 Ints[4] = {};
    UObject* Target = nullptr;
    FString Str;
    TArray<FString> Strings;
    FScriptBinding Binding;
    FMulticastScriptDelegate Multicast;
};

// Offsets of the members above (the type is not standard layout, which offsetof tolerates here).
#define SCRIPT_TEST_OFFSET(Member)                                                                  \
    ([] {                                                                                           \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")     \
        return int32(offsetof(ScriptTest::UScriptTestObject, Member));                              \
        _Pragma("GCC diagnostic pop")                                                               \
    }())

// A class that keeps one function's frame data in a buffer of its own.
class UPersistentFrameClass : public UClass {
public:
    using UClass::UClass;
    uint8* GetPersistentFrame(UObject*, UFunction* Function) const override {
        return Function == FrameFunction ? Frame : nullptr;
    }
    UFunction* FrameFunction = nullptr;
    uint8* Frame = nullptr;
};

// The metaclass of UPersistentFrameClass: the creation path allocates and constructs one, not a
// plain UClass (whose storage the extra members would run past).
inline UClass* PersistentFrameMetaClass() {
    static UClass* Meta = [] {
        UClass* New = ObjectTest::MakeClass(UClass::StaticClass(), u"ScriptPersistentFrameClass", UClass::StaticClass());
        New->ClassConstructorFn = [](const FObjectInitializer& Initializer) {
            NativeClassDetail::Construct<UPersistentFrameClass>(Initializer);
        };
        New->StructSize = int32(sizeof(UPersistentFrameClass));
        New->StructAlignment = int32(alignof(UPersistentFrameClass));
        return New;
    }();
    return Meta;
}

// Records every script fault while alive.
struct FFaultRecorder {
    FFaultRecorder() {
        Handle = GOnScriptFault.AddLambda([this](UObject* Context, const FFrame&, const FScriptFaultInfo& Info) {
            Messages.Add(Info.Message);
            Kinds.Add(Info.Kind);
            Contexts.Add(Context);
        });
    }
    ~FFaultRecorder() { GOnScriptFault.Remove(Handle); }
    FDelegateHandle Handle;
    TArray<FString> Messages;
    TArray<int32> Kinds;
    TArray<UObject*> Contexts;
};

// ---- Fixture ----

class ScriptTestBase : public ReflectionTest::ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        SM = &ScriptMetaClasses();
        Class = MakeScriptClass<UClass>(u"ScriptTestClass");
        Obj = NewObject(u"ScriptObj");
    }

    // A class below Gadget: its objects are Things, Widgets and Gadgets. The class tree places
    // it when its super is set.
    template <typename T>
    T* MakeScriptClass(const TCHAR* Name) {
        static_assert(std::is_same_v<T, UClass> || std::is_same_v<T, UPersistentFrameClass>, "a class kind with a metaclass");
        UClass* Meta = std::is_same_v<T, UClass> ? UClass::StaticClass() : PersistentFrameMetaClass();
        return MakeStruct<T>(Meta, Name, C->Gadget);
    }
    UScriptTestObject* NewObject(const TCHAR* Name, UClass* InClass = nullptr, EObjectFlags Flags = RF_NoFlags) {
        UScriptTestObject* New = new UScriptTestObject(InClass ? InClass : Class, Pkg, Name, Flags);
        Owned.Add(New);
        return New;
    }
    UFunction* MakeFunction(const TCHAR* Name, uint32 Flags = FNF_None, UClass* Owner = nullptr) {
        UClass* InClass = Owner ? Owner : Class;
        UFunction* New = MakeStruct<UFunction>(M->Function, Name, nullptr, InClass);
        New->FunctionFlags = Flags;
        InClass->FunctionsByName.Add(FName(Name), New);
        return New;
    }
    // Adds at the end of the owner's child chain (declaration order).
    template <typename T>
    T* Append(UStruct* Owner, T* Property) {
        Owner->Children = Property->Next;
        Property->Next = nullptr;
        UField** Tail = &Owner->Children;
        while (*Tail) Tail = &(*Tail)->Next;
        *Tail = Property;
        Owned.Add(Property);
        return Property;
    }
    // The engine's own int32 kind.
    UIntProperty* AddInt(UStruct* Owner, const TCHAR* Name, uint64 Flags = CPF_None) {
        return Append(Owner, new UIntProperty(EC_CppProperty, ReflectionTest::PropertyClasses().IntProperty, FName(Name),
                                              Owner, 0, Flags));
    }
    UScriptPodProperty* AddPointer(UStruct* Owner, const TCHAR* Name, uint64 Flags = CPF_None) {
        return Append(Owner, new UScriptPodProperty(M->IntProperty, Name, Owner, Flags, 8));
    }
    UScriptStringProperty* AddString(UStruct* Owner, const TCHAR* Name, uint64 Flags = CPF_None) {
        return Append(Owner, new UScriptStringProperty(SM->StrProperty, Name, Owner, Flags));
    }
    // An instance variable of Class at a fixed place inside UScriptTestObject.
    template <typename T>
    T* AtOffset(T* Property, int32 Offset) {
        FArchive Ar;
        Property->LinkValueLayout(Ar);
        Property->Offset = Offset;
        return Property;
    }
    // Links the function and gives it its bytecode; script functions run through the interpreter.
    void Finish(UFunction* Function, const FScriptAsm& Asm, FNativeFuncPtr Thunk = nullptr) {
        Function->LinkProperties(true);
        Function->Bytecode = Asm.Code;
        Function->NativeThunk = Thunk ? Thunk : &UObject::RunScriptBody;
    }
    UFunction* ScriptFunction(const TCHAR* Name, const FScriptAsm& Asm, uint32 Flags = FNF_None) {
        UFunction* Function = MakeFunction(Name, Flags);
        Finish(Function, Asm);
        return Function;
    }
    // Runs a parameterless script function on Object, as a call from native code would.
    void Run(UFunction* Function, UObject* Object, void* Result) {
        uint8* Frame = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Function->StructSize) + 16, 16));
        FMemoryOps::Memzero(Frame, SIZE_T(Function->StructSize) + 16);
        {
            FFrame Stack(Object, Function, Frame);
            Function->Invoke(Object, Stack, Result);
        }
        FMemoryOps::Realloc(Frame, 0, 16);
    }
    // Evaluates one expression: the bytecode "Return <expression>".
    void Eval(const FScriptAsm& Expression, void* Result, UObject* Object = nullptr) {
        FScriptAsm Asm;
        Asm.Op(EX_Return);
        for (uint8 Byte : Expression.Code) Asm.Byte(Byte);
        static int32 Counter = 0;
        const FString Name = FString::Printf(u"Eval%d", ++Counter);
        UFunction* Function = ScriptFunction(*Name, Asm);
        Run(Function, Object ? Object : Obj, Result);
    }

    const FScriptMetaClasses* SM = nullptr;
    UClass* Class = nullptr;
    UScriptTestObject* Obj = nullptr;
};

} // namespace ScriptTest
