// Why a widget gained or lost the keyboard focus.
#pragma once

#include "CoreTypes.h"

enum class EFocusCause : uint8 { Mouse = 0, Navigation = 1, SetDirectly = 2, Cleared = 3, WindowActivate = 4, OtherWidgetLostFocus = 5 };
