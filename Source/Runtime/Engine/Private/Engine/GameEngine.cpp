#include "Engine/GameEngine.h"

#include "HAL/PlatformMisc.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UGameEngine, u"/Script/Engine", CLF_Config) {
    Builder.Property(u"MaxDeltaTime", &UGameEngine::MaxDeltaTime, CPF_Config);
}

void UGameEngine::Init(IEngineLoop* InEngineLoop) {
    UEngine::Init(InEngineLoop);
    bEngineInitialized = true;
}

void UGameEngine::Tick(float DeltaSeconds, bool) { ConditionalCollectGarbage(DeltaSeconds); }

bool UGameEngine::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"EXIT") || FParseHelpers::MatchCommand(Cursor, u"QUIT")) {
        // A word such as "background" may follow; it changes nothing.
        FParseHelpers::Token(Cursor, false);
        Ar.Log(u"Closing by request");
        FPlatformMisc::RequestExit(false);
        return true;
    }
    return UEngine::Exec(InWorld, Cmd, Ar);
}
