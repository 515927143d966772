// UInterface: the class of every interface class's class object (CLF_Interface); never
// instantiated for its own sake. Interface classes are found through UClass::Interfaces.
#pragma once

#include "UObject/Object.h"

class UInterface : public UObject {
    DECLARE_OBJECT_CLASS(UInterface, UObject)
};
