// The hook through which property kinds describe C++ member types to the property builder of
// native class and struct declarations (UObject/NativeClass.h). Light: a kind's header includes
// it to specialise TPropertyKindOf next to the kind's declaration.
#pragma once

#include "CoreTypes.h"

class UField;
class UProperty;
class FName;

namespace PropertyKindOfDetail {
template <typename>
inline constexpr bool TAlwaysFalse = false;
} // namespace PropertyKindOfDetail

// Maps a member's C++ type to the property kind that describes it. A kind specialises it for
// its types (a partial specialisation may use the second parameter for enable_if) with
//
//   static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags);
//
// which constructs ONE property of the kind with Owner as its outer (native registration form:
// RF_Native | RF_Transient, adopted by Owner through AddCppProperty), Offset the byte offset of
// the value in the owner and Flags the property flags given by the builder call, sets whatever
// the kind needs (element size, the class or struct it refers to, inner properties of
// containers, created with the container as Owner and Offset 0), and returns it. Fixed-size
// arrays (T Member[N]) are handled by the builder: Create is called for T and ArrayDim set to N.
//
// Shapes of specialisations (the kinds' own constructor arguments are theirs):
//   template <> struct TPropertyKindOf<int32> {                      // one type
//       static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
//           return new UIntProperty(EC_CppProperty, UIntProperty::StaticClass(), Name, Owner, Offset, Flags);
//       }
//   };
//   template <typename T>                                             // object references
//   struct TPropertyKindOf<T*, std::enable_if_t<std::is_base_of_v<UObject, T>>> { ... T::StaticClass() ... };
//   template <typename T>                                             // DECLARE_SCRIPT_STRUCT types
//   struct TPropertyKindOf<T, std::enable_if_t<CNativeScriptStruct<T>>> { ... TNativeStructOf<T>::Get() ... };
//   template <typename E>                                             // containers: inner first
//   struct TPropertyKindOf<TArray<E>> { ... TPropertyKindOf<E>::Create(ArrayProperty, Name, 0, CPF_None) ... };
template <typename TValue, typename TEnable = void>
struct TPropertyKindOf {
    static_assert(PropertyKindOfDetail::TAlwaysFalse<TValue>,
                  "No property kind describes this member type: include the header of its property kind "
                  "(NumericProperty.h, BoolProperty.h, StrProperty.h, ObjectProperty.h, SoftObjectProperty.h, ArrayProperty.h, MapProperty.h, "
                  "StructProperty.h) or specialise TPropertyKindOf for it.");
};

