// UDeroreArrayLibrary: array operations for scripts that work on arrays of any element type.
// Each native receives the untyped script array with the reflected array property describing
// it and does all element work through the property's inner (element) property. Null arrays
// and out-of-range indices are ignored silently; nothing is reported. Game thread.
#pragma once

#include "Containers/Array.h"
#include "ScriptLibraries/BlueprintFunctionLibrary.h"
#include "UObject/NameTypes.h"

class AActor;
class UArrayProperty;
class UClass;

class UDeroreArrayLibrary : public UBlueprintFunctionLibrary {
    DECLARE_OBJECT_CLASS(UDeroreArrayLibrary, UBlueprintFunctionLibrary)

public:
    // TargetArray: a script array (TArray layout) of ArrayProperty's elements; items are values
    // of the inner property. Results for a null array: -1, 0 or false as listed.

    // The new index; -1 for a null array.
    static int32 GenericArray_Add(void* TargetArray, const UArrayProperty* ArrayProperty, const void* NewItem);
    // -1, array unchanged, when an identical item is present.
    static int32 GenericArray_AddUnique(void* TargetArray, const UArrayProperty* ArrayProperty, const void* NewItem);
    static void GenericArray_Append(void* TargetArray, const UArrayProperty* TargetArrayProperty, const void* SourceArray,
                                    const UArrayProperty* SourceArrayProperty);
    // Index = count appends; outside 0 to count does nothing.
    static void GenericArray_Insert(void* TargetArray, const UArrayProperty* ArrayProperty, const void* NewItem, int32 Index);
    static void GenericArray_Remove(void* TargetArray, const UArrayProperty* ArrayProperty, int32 IndexToRemove);
    // Removes every identical item; false when there was none.
    static bool GenericArray_RemoveItem(void* TargetArray, const UArrayProperty* ArrayProperty, const void* Item);
    // Destroys the elements and frees the storage.
    static void GenericArray_Clear(void* TargetArray, const UArrayProperty* ArrayProperty);
    // A negative size does nothing.
    static void GenericArray_Resize(void* TargetArray, const UArrayProperty* ArrayProperty, int32 Size);
    static int32 GenericArray_Length(const void* TargetArray, const UArrayProperty* ArrayProperty);
    static int32 GenericArray_LastIndex(const void* TargetArray, const UArrayProperty* ArrayProperty);
    // An index out of range resets Item to the element type's empty value.
    static void GenericArray_Get(void* TargetArray, const UArrayProperty* ArrayProperty, int32 Index, void* Item);
    // bSizeToFit grows the array to hold Index; otherwise an index out of range does nothing.
    static void GenericArray_Set(void* TargetArray, const UArrayProperty* ArrayProperty, int32 Index, const void* Item,
                                 bool bSizeToFit);
    static int32 GenericArray_Find(const void* TargetArray, const UArrayProperty* ArrayProperty, const void* ItemToFind);
    // Swaps each element with one drawn from the whole array (process-wide random source).
    static void GenericArray_Shuffle(void* TargetArray, const UArrayProperty* ArrayProperty);

    // The non-null actors of TargetArray whose class is FilterClass or derives from it; empty
    // when FilterClass is not an actor class.
    static void FilterArray(const TArray<AActor*>& TargetArray, UClass* FilterClass, TArray<AActor*>& FilteredArray);
    // Copies Value into the first array property named PropertyName of Object's class chain;
    // nothing without an object, with the none name or without such a property.
    static void GenericArray_SetArrayPropertyByName(UObject* Object, FName PropertyName, const void* Value);
};
