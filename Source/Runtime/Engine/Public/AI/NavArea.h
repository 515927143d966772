// UNavArea: the base of the navigation area classes (walkable, obstacle, null, ...). Only the
// class default objects are used: they say which agents an area applies to. The navigation
// system's own area logic is a later piece's; this is what navigation data reads of an area.
#pragma once

#include "UObject/Object.h"

class UNavArea : public UObject {
    DECLARE_OBJECT_CLASS(UNavArea, UObject)
public:
    explicit UNavArea(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // Bit n set: the area applies to the navigation data of supported agent n (0..15).
    uint32 SupportedAgentsBits = 0xFFFFFFFFu;
};
