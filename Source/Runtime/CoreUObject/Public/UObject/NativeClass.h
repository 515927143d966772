// The .cpp half of declaring a native reflected class, and the builder that describes its
// properties by member pointer. With the class-body half (NativeClassMacros.h):
//
//   // Door.cpp
//   #include "UObject/NativeClass.h"
//   IMPLEMENT_OBJECT_CLASS(UDoor, u"/Script/Engine", CLF_None) {
//       Builder.Property(u"Hinges", &UDoor::Hinges, CPF_Edit);
//       Builder.Function<&UDoor::Open>(u"Open", FNF_Exec, u"Angle");
//   }
//
// IMPLEMENT_OBJECT_CLASS defines both StaticClass forms, the constructor function, the
// dispatch-table helper and the class builder, and queues (at static initialisation, creating
// nothing) the class record and the builder for deferred registration. The braces after it are
// the body of the builder's description step, run once when deferred registration builds the
// class (super classes first); `Builder` is a TPropertyBuilder<UDoor>. Registration-time
// values other than the class flags (cast flag, configuration name) go through
// IMPLEMENT_OBJECT_CLASS_EX. Functions are described from their C++ signatures
// (UObject/NativeFunction.h): record, parameters, native thunk and function map entry in one line.
//
// Property kinds plug in through TPropertyKindOf (UObject/PropertyKindOf.h): each kind
// specialises it, next to its own declaration, for the C++ member types it describes.
#pragma once

#include "UObject/DeferredRegistration.h"
#include "UObject/NativeFunction.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"

#include <bit>
#include <cstddef>
#include <new>
#include <type_traits>

// Where a bit field lives: the byte that holds it and its bits there.
struct FBitFieldLocation {
    int32 Offset;
    uint8 Mask;
};
// Finds the bit Set sets in a zeroed block of Size bytes; fatal when it sets none.
FBitFieldLocation LocateBitField(SIZE_T Size, SIZE_T Alignment, void (*Set)(void* Object));
// A native bit-field bool property of Owner at Location.
UProperty* CreateBitFieldProperty(UStruct* Owner, FName Name, FBitFieldLocation Location, uint64 Flags);

// The location of the bit-field bool TOwner::Member, for TPropertyBuilder::Property:
//   Builder.Property(u"bOpen", FW_BIT_FIELD(UDoor, bOpen), CPF_Edit);
// The member is set on a zeroed block of the owner's size (never constructed: only the bit's
// place is wanted), so the access is exempt from the dynamic type check.
#define FW_BIT_FIELD(TOwner, Member)                                                              \
    LocateBitField(sizeof(TOwner), alignof(TOwner), [](void* Object) {                            \
        struct FSetter {                                                                          \
            __attribute__((no_sanitize("vptr"))) static void Set(void* Block) {                   \
                static_cast<TOwner*>(Block)->Member = 1;                                          \
            }                                                                                     \
        };                                                                                        \
        FSetter::Set(Object);                                                                     \
    })

// Adds properties to a class or struct by member pointer, the kind deduced from the member
// type. Properties come out in the owner's field chain in the order of the calls.
template <typename TOwner>
class TPropertyBuilder {
public:
    explicit TPropertyBuilder(UStruct* InOwner) : Owner(InOwner) {}

    UStruct* GetOwner() const { return Owner; }
    UClass* GetClass() const { return static_cast<UClass*>(Owner); }

    template <typename TMember, typename TDeclaringType>
    UProperty* Property(const TCHAR* Name, TMember TDeclaringType::*Member, uint64 Flags = CPF_None) {
        static_assert(std::is_base_of_v<TDeclaringType, TOwner>, "the member must belong to the described type");
        TMember TOwner::*OwnMember = Member;
        static_assert(sizeof(OwnMember) == sizeof(std::ptrdiff_t), "a data member pointer is its byte offset");
        const int32 Offset = int32(std::bit_cast<std::ptrdiff_t>(OwnMember));
        using FElement = std::remove_all_extents_t<TMember>;
        UProperty* Created = TPropertyKindOf<FElement>::Create(Owner, FName(Name), Offset, Flags);
        if constexpr (std::is_array_v<TMember>) Created->ArrayDim = int32(sizeof(TMember) / sizeof(FElement));
        CreatedProperties.Add(Created);
        CreatedFields.Add(Created);
        return Created;
    }

    // A native function of the class described from its C++ signature (Fn: a member function
    // of the class or a base, or a static function): see UObject/NativeFunction.h. Names: one
    // per parameter, or none.
    template <auto Fn, typename... TNames>
    UFunction* Function(const TCHAR* Name, uint32 Flags = FNF_None, TNames... ParameterNames) {
        return DescribeFunction<Fn>(Name, Flags, true, ParameterNames...);
    }
    // An event: raised by the C++ function Fn (which calls the reflected function), with a script
    // body; the record has Fn's parameters and no native thunk.
    template <auto Fn, typename... TNames>
    UFunction* Event(const TCHAR* Name, uint32 Flags = FNF_None, TNames... ParameterNames) {
        return DescribeFunction<Fn>(Name, Flags, false, ParameterNames...);
    }

    // A bit-field bool, located by FW_BIT_FIELD (member pointers to bit fields do not exist).
    UProperty* Property(const TCHAR* Name, FBitFieldLocation Location, uint64 Flags = CPF_None) {
        UProperty* Created = CreateBitFieldProperty(Owner, FName(Name), Location, Flags);
        CreatedProperties.Add(Created);
        CreatedFields.Add(Created);
        return Created;
    }

    // Puts the properties made here first in the owner's chain, in call order (each kind
    // prepends its property), then the functions in call order, then links with relink off:
    // offsets are the native ones.
    void Finish() {
        if (CreatedFields.Num() > 0) {
            UField* Rest = nullptr;
            UField** RestTail = &Rest;
            for (UField* Field = Owner->Children; Field != nullptr; Field = Field->Next) {
                if (CreatedFields.Contains(Field)) continue;
                *RestTail = Field;
                RestTail = &Field->Next;
            }
            *RestTail = nullptr;
            UField* Head = Rest;
            for (int32 Index = CreatedFunctions.Num() - 1; Index >= 0; --Index) {
                CreatedFunctions[Index]->Next = Head;
                Head = CreatedFunctions[Index];
            }
            for (int32 Index = CreatedProperties.Num() - 1; Index >= 0; --Index) {
                CreatedProperties[Index]->Next = Head;
                Head = CreatedProperties[Index];
            }
            Owner->Children = Head;
        }
        Owner->LinkProperties(false);
    }

private:
    template <auto Fn, typename... TNames>
    UFunction* DescribeFunction(const TCHAR* Name, uint32 Flags, bool bNative, TNames... ParameterNames) {
        using FSignature = NativeFunctionDetail::TSignature<decltype(Fn)>;
        using FDeclaring = typename FSignature::FDeclaringType;
        static_assert(std::is_base_of_v<UObject, TOwner>, "functions belong to classes");
        static_assert(std::is_void_v<FDeclaring> || std::is_base_of_v<FDeclaring, TOwner>,
                      "the function must belong to the described class");
        static_assert(sizeof...(TNames) == 0 || int32(sizeof...(TNames)) == FSignature::NumArgs,
                      "name every parameter or none");
        const TCHAR* const Names[] = {static_cast<const TCHAR*>(ParameterNames)..., nullptr};
        UFunction* Created = NativeFunctionDetail::MakeFunction<Fn>(GetClass(), Name, Flags, Names, bNative);
        CreatedFunctions.Add(Created);
        CreatedFields.Add(Created);
        return Created;
    }

    UStruct* Owner;
    TArray<UProperty*> CreatedProperties;
    TArray<UFunction*> CreatedFunctions;
    // Both of the above, for the chain rebuild.
    TArray<UField*> CreatedFields;
};

template <typename TOwner>
using TNativeClassBuilder = TPropertyBuilder<TOwner>;

// ---- Registration bodies ----

// The class slot of one native class: the class object (first word) and the built class.
struct FNativeClassSlot {
    UClass* Class = nullptr;
    UClass* Built = nullptr;
};

struct FNativeClassParams {
    const TCHAR* ClassName; // without prefix: "Door"
    uint32 InstanceSize;
    uint32 ClassFlags;
    uint64 CastFlags;
    const TCHAR* ConfigName;
    FClassConstructorFn ClassConstructor;
    FVTableHelperCtorFn VTableHelperCtor;
    FReferenceCollectorFn ReferenceCollector;
    UClass* (*GetWithinClass)();
    UClass* (*GetSuperClass)();
    // Calls RegisterNativeFunction for each native thunk of the class; may be null.
    void (*RegisterNatives)();
};

// The registration body: the class object from the slot, or (first call) a new class object in
// the permanent pool, stored in the slot at once (re-entrant requests answer it), then within
// and super classes, InitializeNativeClass and the native function registration.
UClass* RegisterNativeClassObject(FNativeClassSlot& Slot, const TCHAR* PackageName, const FNativeClassParams& Params);

namespace NativeClassDetail {

// Fatal when fresh memory for Object is smaller than NativeSize (a class whose properties size
// was not taken from its native type): constructing would write past the block.
void CheckNativeSizeFits(const UObject* Object, SIZE_T NativeSize);

template <typename T>
void Construct(const FObjectInitializer& Initializer) {
    CheckNativeSizeFits(Initializer.GetObj(), sizeof(T));
    if constexpr (std::is_constructible_v<T, const FObjectInitializer&>) {
        ::new (static_cast<void*>(Initializer.GetObj())) T(Initializer);
    } else {
        ::new (static_cast<void*>(Initializer.GetObj())) T();
    }
}

template <typename T>
UObject* ConstructForVTable() {
    bool bRecycled = false;
    UObject* Memory = AllocateOrReuseObject(T::StaticClass(), GetTransientPackageObject(), FName(),
                                            RF_NeedLoad | RF_TagGarbageTemp | RF_ClassDefaultObject, false, &bRecycled);
    if (bRecycled) return Memory;
    FVTableHelper Helper;
    return ::new (static_cast<void*>(Memory)) T(Helper);
}

template <typename T>
UClass* BuildClass(FNativeClassSlot& Slot, void (*Describe)(TPropertyBuilder<T>&)) {
    if (Slot.Built != nullptr) return Slot.Built;
    if constexpr (!std::is_same_v<typename T::Super, T>) T::Super::BuildNativeClass();
    UClass* Class = T::StaticClass();
    Slot.Built = Class;
    CompleteDeferredObjectRegistration(Class);
    TPropertyBuilder<T> Builder(Class);
    Describe(Builder);
    Builder.Finish();
    return Class;
}

// The checksum a class's deferred record carries: the root object class has a fixed one, other
// native classes none.
template <typename T>
inline constexpr uint32 TNativeClassRecordChecksum = 0;
template <>
inline constexpr uint32 TNativeClassRecordChecksum<UObject> = 0x6A827184u;

template <typename T>
class TClassRegistrar : public FDeferredClassRecord {
public:
    explicit TClassRegistrar(const TCHAR* NativeName) {
        AddDeferredClassRecord(this, NativeName, uint32(sizeof(T)), TNativeClassRecordChecksum<T>);
        AddDeferredClassBuilder(&T::BuildNativeClass, NativeName);
    }
    UClass* RegisterClass() const override { return T::StaticClass(); }
    UClass* BuildClass() const override { return T::BuildNativeClass(); }
};

} // namespace NativeClassDetail

// The object flags of every native class object: public, standalone, native, transient, root.
#define FW_NATIVE_CLASS_OBJECT_FLAGS EObjectFlags(0xC7)

// The full form. InRegisterNatives is a void() function (or nullptr) that calls
// RegisterNativeFunction(TClass::StaticClass(), "execName", &Thunk) for each native thunk of
// the class; the registration body calls it last, once.
#define IMPLEMENT_OBJECT_CLASS_NATIVES(TClass, PackageName, InClassFlags, InCastFlags, InConfigName, InRegisterNatives)                 \
    static FNativeClassSlot GNativeClassSlot_##TClass;                                                          \
    static void NativeClassDescribe_##TClass(TPropertyBuilder<TClass>& Builder);                                \
    UClass* TClass::StaticClass() { return StaticClass(PackageName); }                                          \
    UClass* TClass::StaticClass(const TCHAR* InPackageName) {                                                   \
        if (GNativeClassSlot_##TClass.Class != nullptr) return GNativeClassSlot_##TClass.Class;                  \
        static const FNativeClassParams Params = {TEXT(#TClass) + 1,                                           \
                                                  uint32(sizeof(TClass)),                                      \
                                                  uint32(InClassFlags),                                        \
                                                  uint64(InCastFlags),                                         \
                                                  InConfigName,                                                \
                                                  &TClass::InternalConstructor,                                \
                                                  &TClass::VTableHelperConstructor,                            \
                                                  nullptr,                                                     \
                                                  [] { return TClass::WithinClass::StaticClass(); },           \
                                                  [] { return TClass::Super::StaticClass(); },                 \
                                                  InRegisterNatives};                                          \
        return RegisterNativeClassObject(GNativeClassSlot_##TClass, InPackageName, Params);                     \
    }                                                                                                           \
    void TClass::InternalConstructor(const FObjectInitializer& Initializer) {                                   \
        NativeClassDetail::Construct<TClass>(Initializer);                                                      \
    }                                                                                                           \
    UObject* TClass::VTableHelperConstructor() { return NativeClassDetail::ConstructForVTable<TClass>(); }      \
    UClass* TClass::BuildNativeClass() {                                                                        \
        return NativeClassDetail::BuildClass<TClass>(GNativeClassSlot_##TClass, &NativeClassDescribe_##TClass); \
    }                                                                                                           \
    static NativeClassDetail::TClassRegistrar<TClass> GNativeClassRegistrar_##TClass(TEXT(#TClass));            \
    static void NativeClassDescribe_##TClass([[maybe_unused]] TPropertyBuilder<TClass>& Builder)

// Registration-time values: own cast flag and configuration name; no native thunks.
#define IMPLEMENT_OBJECT_CLASS_EX(TClass, PackageName, InClassFlags, InCastFlags, InConfigName) \
    IMPLEMENT_OBJECT_CLASS_NATIVES(TClass, PackageName, InClassFlags, InCastFlags, InConfigName, nullptr)

// Class flags only; no own cast flag, configuration file "Engine".
#define IMPLEMENT_OBJECT_CLASS(TClass, PackageName, InClassFlags) \
    IMPLEMENT_OBJECT_CLASS_EX(TClass, PackageName, InClassFlags, CASTCLASS_None, u"Engine")

// ---- Native structs ----

namespace NativeClassDetail {

// Creates the struct description in its package (public, native, transient), size and
// alignment of the C++ type, the super's description as super struct, then the properties. The
// native operations come from the C++ type (TNativeStructOps, capabilities from
// TStructOpsTypeTraits); the registrar entered them under the struct's name at start-up, where
// this description and loaded descriptions of the same struct find them.
template <typename TStruct>
UScriptStruct* BuildStruct(UScriptStruct*& Cache, const TCHAR* PackageName, const TCHAR* StructName, uint32 StructFlags,
                           UScriptStruct* SuperStruct, void (*Describe)(TPropertyBuilder<TStruct>&)) {
    if (Cache != nullptr) return Cache;
    StructFlags |= SF_Native;
    UPackage* Package = CreatePackageObject(nullptr, PackageName);
    UScriptStruct* Struct = NewObject<UScriptStruct>(Package, UScriptStruct::StaticClass(), FName(StructName),
                                                     RF_Public | RF_Native | RF_Transient);
    Cache = Struct;
    Struct->SetSuper(SuperStruct);
    Struct->StructSize = int32(sizeof(TStruct));
    Struct->StructAlignment = int32(alignof(TStruct));
    Struct->StructFlags = StructFlags;
    TPropertyBuilder<TStruct> Builder(Struct);
    Describe(Builder);
    Builder.Finish();
    return Struct;
}

// The struct's deferred registration, under its name, then its native operations, as one
// static initialiser.
template <typename TStruct>
class TStructRegistrar {
public:
    TStructRegistrar(FDeferredStructGetter Getter, const TCHAR* PackageName, const TCHAR* StructName) {
        AddDeferredStructRegistration(Getter, PackageName, StructName);
        DeferNativeStructOps(FName(StructName), new TNativeStructOps<TStruct>());
    }
};

} // namespace NativeClassDetail

// TSuperStruct: a struct declared with DECLARE_SCRIPT_STRUCT that TStruct derives from.
#define IMPLEMENT_SCRIPT_STRUCT_DERIVED(TStruct, PackageName, InStructFlags, TSuperStruct)                              \
    static void NativeStructDescribe_##TStruct(TPropertyBuilder<TStruct>& Builder);                                   \
    UScriptStruct* TNativeStructOf<TStruct>::Get() {                                                                  \
        static UScriptStruct* Cache = nullptr;                                                                        \
        return NativeClassDetail::BuildStruct<TStruct>(Cache, PackageName, TEXT(#TStruct) + 1, uint32(InStructFlags),    \
                                                       TNativeStructOf<TSuperStruct>::Get(), &NativeStructDescribe_##TStruct); \
    }                                                                                                                 \
    static NativeClassDetail::TStructRegistrar<TStruct> GNativeStructRegistrar_##TStruct(&TNativeStructOf<TStruct>::Get,        \
                                                                                       PackageName, TEXT(#TStruct) + 1); \
    static void NativeStructDescribe_##TStruct([[maybe_unused]] TPropertyBuilder<TStruct>& Builder)

#define IMPLEMENT_SCRIPT_STRUCT(TStruct, PackageName, InStructFlags)                                                     \
    static void NativeStructDescribe_##TStruct(TPropertyBuilder<TStruct>& Builder);                                   \
    UScriptStruct* TNativeStructOf<TStruct>::Get() {                                                                  \
        static UScriptStruct* Cache = nullptr;                                                                        \
        return NativeClassDetail::BuildStruct<TStruct>(Cache, PackageName, TEXT(#TStruct) + 1, uint32(InStructFlags),    \
                                                       nullptr, &NativeStructDescribe_##TStruct);                      \
    }                                                                                                                 \
    static NativeClassDetail::TStructRegistrar<TStruct> GNativeStructRegistrar_##TStruct(&TNativeStructOf<TStruct>::Get,        \
                                                                                       PackageName, TEXT(#TStruct) + 1); \
    static void NativeStructDescribe_##TStruct([[maybe_unused]] TPropertyBuilder<TStruct>& Builder)
