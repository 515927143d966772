// The modes of a game window; a resolution text may end with one ("f", "wf", "w", "wm").
#pragma once

#include "CoreTypes.h"

namespace EWindowMode {
enum Type : int32 {
    Fullscreen = 0,
    WindowedFullscreen = 1,
    Windowed = 2,
    // Treated as windowed by the platform layer.
    WindowedMirror = 3,
};
}
