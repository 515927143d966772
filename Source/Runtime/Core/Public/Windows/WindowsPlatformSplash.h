// The splash screen shown while the engine starts: a bitmap centred on the primary screen,
// fading in, with up to four lines of text over it, in a window run by a thread of its own so
// it stays responsive while the game thread loads. Show and hide it from the game thread.
#pragma once

#include "CoreTypes.h"

namespace ESplashTextType {
enum Type : int32 {
    StartupProgress = 0,
    VersionInfo = 1,
    LegalNotice = 2,
    GameName = 3,
    NumTextTypes = 4,
};
}

struct FWindowsPlatformSplash {
    // Shows the game's own "Splash/Splash.bmp" from its content folder, else the engine's with
    // the game's name over it ("SplashDefault.bmp" for a game without a name). Nothing happens
    // while a splash is shown, with the switch "NOSPLASH", or when neither bitmap exists; a
    // bitmap that cannot be read or a window that cannot be made shows nothing either.
    static void ShowSplash();
    // Closes the splash and returns once its thread has ended; nothing without a splash.
    static void HideSplash();
    // Stores the text (empty for null) drawn for that type the next time the splash paints.
    static void SetSplashText(ESplashTextType::Type Type, const TCHAR* Text);
};
