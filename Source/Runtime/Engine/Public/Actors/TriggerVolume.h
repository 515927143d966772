// ATriggerVolume: a brush volume that only raises overlap events (collision profile "Trigger"),
// drawn in the trigger colour. Game thread only.
#pragma once

#include "Actors/Volume.h"

class ATriggerVolume : public AVolume {
    DECLARE_OBJECT_CLASS(ATriggerVolume, AVolume)
public:
    explicit ATriggerVolume(const FObjectInitializer& Initializer);
};
