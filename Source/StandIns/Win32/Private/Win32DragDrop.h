// Drops from the desktop: SDL's drop events become calls of the window's drop target.
#pragma once

#include <SDL.h>

namespace Win32StandIn {

// Files arriving between a begin and a complete make one drop of a file list; text makes a drop
// of its own. A file or text without a begin is dropped at once. Call on the pumping thread.
void TranslateDrop(const SDL_DropEvent& Event);

} // namespace Win32StandIn
