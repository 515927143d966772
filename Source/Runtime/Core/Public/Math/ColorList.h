// FColorList: the process-wide list of 99 named 8-bit colours, for debug displays that turn an
// index into a colour and its name. Filled once at engine start-up (CreateColorMap) on the game
// thread and only read afterwards; no locking. Names are lower case; the name map compares them
// ignoring case. Each entry is its own constant colour object (alpha 255); white, black, red,
// green, blue, yellow, cyan and magenta are FColor's shared constants themselves.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Math/Color.h"

class FColorList {
public:
    // Adds the 99 entries in index order. Call once, before anything reads the list.
    void CreateColorMap();

    // The colour at Index; FColor::White for an index out of range.
    const FColor& GetColorByIndex(int32 Index) const;
    // The name of the colour object at Index (found by identity, so two names of equal value
    // keep their own names); "BadIndex" for an index out of range. The reference stays valid
    // for the life of the list (the "BadIndex" text for the process).
    const FString& GetColorNameByIndex(int32 Index) const;

private:
    void AddColor(const TCHAR* Name, const FColor* Color);

    TMap<FString, const FColor*> ColorsMap;
    TArray<const FColor*> ColorsLookup;
};

// The one list of the process; empty until start-up calls CreateColorMap.
extern FColorList GColorList;
