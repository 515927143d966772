// The .cpp half of declaring a reflected native enumeration (the header half,
// DECLARE_SCRIPT_ENUM_CLASS, is in UObject/NativeClassMacros.h). The enumerators are listed once:
//
//   // DoorState.h
//   #define FW_DOOR_STATES(Each) Each(Closed) Each(Open)
//   DECLARE_SCRIPT_ENUM_CLASS(EDoorState, uint8, FW_DOOR_STATES)
//   // DoorState.cpp
//   IMPLEMENT_SCRIPT_ENUM_LIST(EDoorState, u"/Script/Engine", 2, FW_DOOR_STATES);
//
// IMPLEMENT_SCRIPT_ENUM(EDoorState, u"/Script/Engine", 2, u"Closed", u"Open") takes the names
// themselves, for an enumeration declared by hand.
//
// The names are the short value names in value order (value i is the i-th name). The name form
// is 0 for names kept as given (old-style "DS_Closed" prefixes), 1 for a namespaced enumeration
// and 2 for a scoped one (enum class); forms 1 and 2 store "EDoorState::Closed" and end with
// "EDoorState::EDoorState_MAX", form 0 ends with the common prefix and "_MAX".
#pragma once

#include "CoreTypes.h"
#include "UObject/NativeClassMacros.h"

#include <initializer_list>

class UEnum;

// Creates the enumeration in its package (public, native, transient) on the first call, sets
// its names and caches it; later calls answer the cache.
UEnum* BuildNativeEnum(UEnum*& Cache, const TCHAR* PackageName, const TCHAR* EnumName, int32 NameForm,
                       std::initializer_list<const TCHAR*> ShortNames);

namespace NativeEnumDetail {
class FEnumRegistrar {
public:
    FEnumRegistrar(UEnum* (*Getter)(), const TCHAR* PackageName);
};
} // namespace NativeEnumDetail

#define IMPLEMENT_SCRIPT_ENUM(TEnum, PackageName, NameForm, ...)                                              \
    UEnum* TNativeEnumOf<TEnum>::Get() {                                                                    \
        static UEnum* Cache = nullptr;                                                                      \
        return BuildNativeEnum(Cache, PackageName, TEXT(#TEnum), NameForm, {__VA_ARGS__});                  \
    }                                                                                                       \
    static NativeEnumDetail::FEnumRegistrar GNativeEnumRegistrar_##TEnum(&TNativeEnumOf<TEnum>::Get, PackageName)

#define FW_SCRIPT_ENUM_TEXT(Literal) TEXT(Literal)
#define FW_SCRIPT_ENUM_NAME(Name) FW_SCRIPT_ENUM_TEXT(#Name),
#define IMPLEMENT_SCRIPT_ENUM_LIST(TEnum, PackageName, NameForm, List) \
    IMPLEMENT_SCRIPT_ENUM(TEnum, PackageName, NameForm, List(FW_SCRIPT_ENUM_NAME))
