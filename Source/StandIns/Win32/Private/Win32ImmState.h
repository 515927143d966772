// The input method side of SDL's text events.
#pragma once

#include "Win32Imm.h"

#include <string>

namespace Win32StandIn {

// SDL's editing text for the window: starts or updates (or, empty, drops) the composition of
// the window's input context. False when the window has no input context.
bool TranslateComposition(HWND Window, const std::u16string& Text, LONG Cursor);
// Committed text ending a composition: the result string. False when no composition runs
// (the text is then typed characters).
bool TranslateCommittedText(HWND Window, const std::u16string& Text);
// The text services' objects of this layer: S_OK, or REGDB_E_CLASSNOTREG for another class.
HRESULT CreateTextServicesObject(REFCLSID ClassId, REFIID Id, LPVOID* Object);

} // namespace Win32StandIn
