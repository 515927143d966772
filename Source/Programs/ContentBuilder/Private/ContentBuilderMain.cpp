// ContentBuilder <engine config dir> <game config dir> <engine content dir> <game content dir>
// Writes the start-up content for the build; exits 1, saying why on standard error, on failure.
#include "ContentBuilder.h"

#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>
#include <string>

namespace {

FString Widen(const char* Text) {
    FString Out;
    for (const char* Cursor = Text; *Cursor; ++Cursor) Out += TCHAR(uint8(*Cursor));
    return Out;
}

std::string Narrow(const FString& Text) {
    std::string Out;
    for (int32 i = 0; i < Text.Len(); ++i) Out += char((*Text)[i] < 128 ? (*Text)[i] : u'?');
    return Out;
}

// The object system as the builder needs it: every compiled-in class registered and a transient
// package; no engine object, no world ticking.
void StartObjectSystem() {
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    FCommandLine::Set(u"-NoAsyncLoadingThread");
    InitObjectSystemBase();
    InitObjectSystem();
    ProcessNewlyLoadedObjects();
    GIsEngineStartupLoad = false;
    MarkReadyToLoad();
    UPackage* Transient = CreatePackageObject(nullptr, u"/Engine/Transient");
    Transient->AddToRoot();
    SetTransientPackageObject(Transient);
}

} // namespace

int main(int ArgC, char** ArgV) {
    if (ArgC != 5) {
        std::fprintf(stderr, "usage: %s <engine config dir> <game config dir> <engine content dir> <game content dir>\n", ArgV[0]);
        return 1;
    }
    // The engine's base settings with the game's over them, as the game reads them. They are the
    // process's before the object system starts, so that configured classes (the collision
    // profiles the map's pieces name) read them as they do in the game.
    FConfigCacheIni ConfigCache(EConfigCacheKind::InMemory);
    GConfig = &ConfigCache;
    GEngineIniFile = u"ContentBuilderEngine.ini";
    FConfigFile& Config = *ConfigCache.Find(GEngineIni, true);
    Config.MergeFile(Widen(ArgV[1]) + u"/BaseEngine.ini");
    Config.MergeFile(Widen(ArgV[2]) + u"/DefaultEngine.ini");
    StartObjectSystem();

    FString Error;
    if (!WriteEngineDefaultObjects(Config, Widen(ArgV[3]), Error) || !WriteDefaultMap(Config, Widen(ArgV[4]), Error)) {
        std::fprintf(stderr, "ContentBuilder: %s\n", Narrow(Error).c_str());
        return 1;
    }
    return 0;
}
