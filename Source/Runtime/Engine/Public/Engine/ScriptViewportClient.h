// UScriptViewportClient: the base of the viewport clients that scripts can reach. Nothing of its
// own yet.
#pragma once

#include "UObject/Object.h"

class UScriptViewportClient : public UObject {
    DECLARE_OBJECT_CLASS(UScriptViewportClient, UObject)
};
