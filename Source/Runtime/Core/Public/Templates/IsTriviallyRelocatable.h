// Whether a value may be moved to another address by copying its bytes. Containers grow and
// close gaps with Realloc and memmove for such types and with move construction otherwise.
// Engine containers and strings own only heap blocks and inline words (no pointers into
// themselves), so they specialise this to true; a type that stores its own address must not.
#pragma once

#include <type_traits>

template <typename T>
struct TIsTriviallyRelocatable {
    static constexpr bool Value = std::is_trivially_copyable_v<T>;
};

template <typename T>
inline constexpr bool TIsTriviallyRelocatable_V = TIsTriviallyRelocatable<std::remove_cv_t<T>>::Value;
