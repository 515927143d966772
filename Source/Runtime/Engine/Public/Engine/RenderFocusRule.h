// When widgets draw the decoration that shows keyboard focus.
#pragma once

#include "CoreTypes.h"

enum class ERenderFocusRule : uint8 { Always = 0, NonPointer = 1, NavigationOnly = 2, Never = 3 };
