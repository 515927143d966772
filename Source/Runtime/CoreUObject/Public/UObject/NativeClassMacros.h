// The class-body half of declaring a native reflected class. Every class derived from UObject
// puts one DECLARE_OBJECT_CLASS in its body and one IMPLEMENT_OBJECT_CLASS in its .cpp
// (UObject/NativeClass.h):
//
//   class UDoor : public UObject {
//       DECLARE_OBJECT_CLASS(UDoor, UObject)
//   public:
//       UDoor(const FObjectInitializer& Initializer);   // optional: inherited when absent
//       int32 Hinges = 2;
//   };
//
// The macro gives the class Super, ThisClass and WithinClass, both StaticClass forms (the
// built-in package and the package given by registration code), the class builder, the
// constructor function the creation path calls and the dispatch-table helper; it inherits the
// super's constructors, so a class without its own constructor is constructed through its
// super's initializer constructor. Members need default initializers: construction does not
// rely on memory being zero.
#pragma once

class UClass;
class UObject;
class FObjectInitializer;

// The form without inherited constructors, for a class whose reflected super (TSuperClass) is
// an indirect C++ base (a kind made from a template): the class inherits or declares its
// constructors itself.
#define DECLARE_OBJECT_CLASS_BODY(TClass, TSuperClass, TWithinClass)                                       \
public:                                                                                                   \
    using Super = TSuperClass;                                                                            \
    using ThisClass = TClass;                                                                             \
    using WithinClass = TWithinClass;                                                                     \
    /* The class object, registered on first call under the class's own package. */                     \
    static UClass* StaticClass();                                                                         \
    /* The same class object; a first call registers it under PackageName. */                            \
    static UClass* StaticClass(const TCHAR* PackageName);                                                 \
    /* Builds the description once (super first) and answers the finished class. */                     \
    static UClass* BuildNativeClass();                                                                    \
    /* The class's constructor function: constructs the object the initializer names. */                 \
    static void InternalConstructor(const FObjectInitializer& Initializer);                               \
    /* Makes a throw-away instance through the dispatch-table constructor. */                            \
    static UObject* VTableHelperConstructor();                                                            \
                                                                                                          \
public:

#define DECLARE_OBJECT_CLASS_WITHIN(TClass, TSuperClass, TWithinClass) \
    DECLARE_OBJECT_CLASS_BODY(TClass, TSuperClass, TWithinClass)       \
    using TSuperClass::TSuperClass;                                    \
                                                                       \
public:

// The common case: the within class is the super's.
#define DECLARE_OBJECT_CLASS(TClass, TSuperClass) DECLARE_OBJECT_CLASS_WITHIN(TClass, TSuperClass, TSuperClass::WithinClass)

// ---- Native structs ----
// A C++ struct described to reflection: DECLARE_SCRIPT_STRUCT(FHinge) after the struct in its
// header, IMPLEMENT_SCRIPT_STRUCT(FHinge, u"/Script/Engine", SF_Atomic) { Builder.Property(...); }
// in its .cpp (UObject/NativeClass.h). TNativeStructOf<FHinge>::Get() answers the struct
// description (built on first call; deferred registration calls it at start-up), which is what
// a struct property kind uses to describe members of that type.
class UScriptStruct;
template <typename TStruct>
struct TNativeStructOf; // specialised by DECLARE_SCRIPT_STRUCT only

// Whether the type was declared with DECLARE_SCRIPT_STRUCT (visible where it was declared).
template <typename TStruct>
concept CNativeScriptStruct = requires { TNativeStructOf<TStruct>::Get(); };

#define DECLARE_SCRIPT_STRUCT(TStruct)          \
    template <>                                 \
    struct TNativeStructOf<TStruct> {           \
        static UScriptStruct* Get();            \
    };

// ---- Native enumerations ----
// A C++ enumeration described to reflection: declared from one list of its enumerators
// (DECLARE_SCRIPT_ENUM_CLASS below, IMPLEMENT_SCRIPT_ENUM_LIST in its .cpp, UObject/NativeEnum.h),
// or DECLARE_SCRIPT_ENUM(EDoorState) after an enumeration declared by hand with
// IMPLEMENT_SCRIPT_ENUM and the names in its .cpp. TNativeEnumOf<EDoorState>::Get() answers the UEnum (built on
// first call; deferred registration calls it at start-up); a one-byte enumeration member is then
// described as a byte property carrying it.
class UEnum;
template <typename TEnum>
struct TNativeEnumOf; // specialised by DECLARE_SCRIPT_ENUM only

template <typename TEnum>
concept CNativeScriptEnum = requires { TNativeEnumOf<TEnum>::Get(); };

#define DECLARE_SCRIPT_ENUM(TEnum)    \
    template <>                       \
    struct TNativeEnumOf<TEnum> {     \
        static UEnum* Get();          \
    };

// The enumerators listed once, as an X-macro that applies its argument to each name in value
// order; the C++ enumeration and (IMPLEMENT_SCRIPT_ENUM_LIST, UObject/NativeEnum.h) its value
// names both come from it:
//
//   #define FW_DOOR_STATES(Each) Each(Closed) Each(Open)
//   DECLARE_SCRIPT_ENUM_CLASS(EDoorState, uint8, FW_DOOR_STATES)    // enum class EDoorState : uint8 { Closed, Open };
//   DECLARE_SCRIPT_ENUM_PLAIN(EOldState, uint8, FW_OLD_STATES)       // enum EOldState : uint8 { ... };
#define FW_SCRIPT_ENUMERATOR(Name) Name,
#define DECLARE_SCRIPT_ENUM_CLASS(TEnum, TUnderlying, List) \
    enum class TEnum : TUnderlying { List(FW_SCRIPT_ENUMERATOR) }; \
    DECLARE_SCRIPT_ENUM(TEnum)
#define DECLARE_SCRIPT_ENUM_PLAIN(TEnum, TUnderlying, List) \
    enum TEnum : TUnderlying { List(FW_SCRIPT_ENUMERATOR) }; \
    DECLARE_SCRIPT_ENUM(TEnum)
