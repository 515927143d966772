// Builds the document model from a reader's notations, without recursion, so deeply nested
// text cannot exhaust the stack.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "JsonTypes.h"
#include "Templates/SharedPointer.h"

class FJsonObject;
class FJsonTextReader;
class FJsonValue;

// The outermost container of a document: an object (Object set, Values empty) or an array
// (Values, Object null).
struct FJsonRootContainer {
    EJsonKind Kind = EJsonKind::None;
    FString Identifier;
    TArray<TSharedPtr<FJsonValue>> Values;
    TSharedPtr<FJsonObject> Object;
};

struct FJsonParser {
    // Runs the reader to its end. True, with the root container, when the document was read
    // without error; on false the reader's error message says why (OutRoot is then not to be
    // used). Callers wanting an object check that OutRoot.Object is set.
    static bool ParseObject(const TSharedRef<FJsonTextReader>& Reader, FJsonRootContainer& OutRoot);
};
