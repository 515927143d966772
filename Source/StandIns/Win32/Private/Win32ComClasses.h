// The classes this layer serves itself, beside those a process registers: each service file
// adds its creators while statics are constructed.
#pragma once

#include "Win32ComObjects.h"

namespace Win32StandIn {

// Makes a new object of the class and asks it for Iid (the object's own reference is released
// either way).
using FBuiltInClassCreator = HRESULT (*)(REFIID Iid, void** Object);

// Registration object: a static one per served class.
struct FBuiltInComClass {
    FBuiltInComClass(const CLSID& Class, FBuiltInClassCreator Creator);
};

} // namespace Win32StandIn
