// An in-memory configuration that is the process's while it lives: the engine and game ini files
// get test names and the given texts, and the previous configuration and names come back when it
// goes. For test fixtures (a member lives exactly as long as its test).
#pragma once

#include "Misc/ConfigCacheIni.h"

class FInMemoryConfigForTests : public FConfigCacheIni {
public:
    FInMemoryConfigForTests(const TCHAR* EngineIniName, const TCHAR* EngineText, const TCHAR* GameIniName, const TCHAR* GameText)
        : FConfigCacheIni(EConfigCacheKind::InMemory), PreviousConfig(GConfig), PreviousEngineIni(GEngineIniFile),
          PreviousGameIni(GGameIniFile) {
        GConfig = this;
        GEngineIniFile = EngineIniName;
        GGameIniFile = GameIniName;
        Find(GEngineIni, true)->ParseIniText(FString(EngineText));
        Find(GGameIni, true)->ParseIniText(FString(GameText));
    }
    ~FInMemoryConfigForTests() {
        GConfig = PreviousConfig;
        GEngineIniFile = PreviousEngineIni;
        GGameIniFile = PreviousGameIni;
    }

private:
    FConfigCacheIni* PreviousConfig;
    FString PreviousEngineIni;
    FString PreviousGameIni;
};
