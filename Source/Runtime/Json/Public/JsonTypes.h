// The kinds shared by the JSON document model, the text reader and the text writer. The values
// are fixed: the reader's and writer's container stacks hold EJsonKind values as int32.
#pragma once

#include "CoreTypes.h"

// The kind of a value; Array and Object also mark open containers on the container stacks.
enum class EJsonKind : int32 {
    None = 0,
    Null = 1,
    String = 2,
    Number = 3,
    Boolean = 4,
    Array = 5,
    Object = 6,
};

// The tokens of JSON text.
enum class EJsonTokenKind : int32 {
    None = 0,
    Comma = 1,
    CurlyOpen = 2,
    CurlyClose = 3,
    SquareOpen = 4,
    SquareClose = 5,
    Colon = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};

// The steps the reader reports, one per value or container boundary.
enum class EJsonNotation : int32 {
    ObjectStart = 0,
    ObjectEnd = 1,
    ArrayStart = 2,
    ArrayEnd = 3,
    Boolean = 4,
    String = 5,
    Number = 6,
    Null = 7,
    Error = 8,
};
