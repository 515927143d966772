// An in-memory engine configuration with the game maps settings the world reads (the default
// map and the project's default game mode), in place of GConfig for one scope.
#pragma once

#include "Misc/ConfigCacheIni.h"
#include "World/URL.h"

class FScopedGameMapsConfig {
public:
    FScopedGameMapsConfig(const TCHAR* DefaultMap, const TCHAR* GlobalDefaultGameMode) {
        PreviousConfig = GConfig;
        PreviousEngineIni = GEngineIniFile;
        GConfig = &Config;
        GEngineIniFile = u"WorldTestEngine.ini";
        Config.Find(GEngineIni, true)->ParseIniText(FString(u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=") +
                                                   DefaultMap + u"\nGlobalDefaultGameMode=" + GlobalDefaultGameMode + u"\n");
        FURL::StaticExit();
        FURL::StaticInit();
    }
    ~FScopedGameMapsConfig() {
        FURL::StaticExit();
        GConfig = PreviousConfig;
        GEngineIniFile = PreviousEngineIni;
    }

private:
    FConfigCacheIni Config{EConfigCacheKind::InMemory};
    FConfigCacheIni* PreviousConfig = nullptr;
    FString PreviousEngineIni;
};
