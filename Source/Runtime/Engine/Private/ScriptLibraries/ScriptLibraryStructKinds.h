// The core value types the script libraries pass, with their reflected parameter kinds
// (UObject/StructProperty.h describes each as the object system's own struct).
#pragma once

#include "Math/Color.h"
#include "Math/Plane.h"
#include "Math/RandomStream.h"
#include "Math/Transform.h"
#include "Math/Vector2D.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "UObject/StructProperty.h"
