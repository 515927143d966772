// ASkyLight: places a sky light component ("SkyLightComponent0", the root). Game thread only.
#pragma once

#include "Actors/Info.h"

class USkyLightComponent;

class ASkyLight : public AInfo {
    DECLARE_OBJECT_CLASS(ASkyLight, AInfo)
public:
    explicit ASkyLight(const FObjectInitializer& Initializer);
    // The replicated switch arrived: the component's visibility follows it, children untouched.
    void OnRep_bEnabled();

    USkyLightComponent* LightComponent = nullptr;
    uint32 bEnabled : 1 = 0;
};
