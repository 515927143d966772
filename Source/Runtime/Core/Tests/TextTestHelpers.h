// Helpers shared by the text tests: exact (case-sensitive) views of display strings.
#pragma once

#include "Containers/String.h"
#include "Internationalization/Text.h"

#include <string>

inline std::u16string TextU16(const FString& String) { return std::u16string(*String); }
inline std::u16string TextU16(const FText& Text) { return std::u16string(*Text.ToString()); }
