// IModularFeature: the common base of every implementation registered with the modular features
// registry. A provider registers a pointer to this part of its object under a feature's type
// name; a consumer turns the pointer back into the interface that the name stands for.
#pragma once

class IModularFeature {
public:
    virtual ~IModularFeature() = default;
};
