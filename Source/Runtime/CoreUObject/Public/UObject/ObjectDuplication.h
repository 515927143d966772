// Object duplication: a deep copy of an object and the subobjects it owns under a new outer and
// name. Copies are made by the ordinary creation path and filled by streaming every source
// through the duplication writer and every copy back through the reader, so references inside
// the copied tree land on the copies and references to anything else stay as they are.
// Game thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UObject;
class UClass;

enum class EDuplicateMode : uint8 {
    Normal = 0,
    // Duplication for play in the editor: PPF_DuplicatingForPlay, AfterDuplicate(true).
    PlayInEditor = 1,
};

struct FObjectDuplicationParameters {
    FObjectDuplicationParameters(UObject* InSource, UObject* InDestinationOuter);

    UObject* Source;
    UObject* DestinationOuter;
    // None lets construction choose a unique name.
    FName DestinationName;
    // Flags of each source object that its copy keeps (RF_ClassDefaultObject and RF_RootSet never).
    EObjectFlags KeepFlagMask = RF_AllFlags;
    EObjectFlags AddedFlags = RF_NoFlags;
    uint32 PortFlags = PPF_None;
    // Null: the source's class.
    UClass* DestinationClass = nullptr;
    // Sources whose copy is given in advance; a null copy only keeps the source out of the map.
    TMap<UObject*, UObject*> SeedCopies;
    // When set, receives source -> copy for every object this duplication created.
    TMap<UObject*, UObject*>* CreatedCopies = nullptr;
};

// The copy of Parameters.Source.
UObject* DuplicateObjectWithParameters(FObjectDuplicationParameters& Parameters);

// DestinationName null: the source's name when DestinationOuter is not the source's outer and
// the name is free there, else a generated one. DestinationClass null: the source's class.
UObject* StaticDuplicateObjectWithMode(UObject* Source, UObject* DestinationOuter, const TCHAR* DestinationName,
                                       EObjectFlags KeepFlagMask, UClass* DestinationClass, EDuplicateMode Mode);

inline UObject* StaticDuplicateObject(UObject* Source, UObject* DestinationOuter, const TCHAR* DestinationName = nullptr,
                                      EObjectFlags KeepFlagMask = RF_AllFlags, UClass* DestinationClass = nullptr,
                                      EDuplicateMode Mode = EDuplicateMode::Normal) {
    return StaticDuplicateObjectWithMode(Source, DestinationOuter, DestinationName, KeepFlagMask, DestinationClass, Mode);
}

template <typename T>
T* DuplicateObject(T* Source, UObject* DestinationOuter, const TCHAR* DestinationName = nullptr) {
    return static_cast<T*>(StaticDuplicateObject(Source, DestinationOuter, DestinationName));
}
