// The ImageWrapper module's object: the factory of image wrappers. Load it by the name
// "ImageWrapper" through the module manager; any thread may create wrappers once it is loaded.
#pragma once

#include "CoreTypes.h"
#include "IImageWrapper.h"
#include "Modules/ModuleInterface.h"
#include "Templates/SharedPointer.h"

class IImageWrapperModule : public IModuleInterface {
public:
    // A new wrapper of the format; null for a value outside EImageFileFormat.
    virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFileFormat InFormat) = 0;
};

class FImageWrapperModule : public IImageWrapperModule {
public:
    TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFileFormat InFormat) override;
};
