/*
 * Returns the localization search paths of the game, editor, tool tips, property names and engine,
 * each read from the Internationalization section of its ini file. Each getter keeps one
 * function-static FPathList. Once the config cache is ready, the list reads its key and keeps the
 * result. Before then it returns only its default, or an empty list when it has none.
 */
#include "Misc/Paths.h"

#include "Misc/ConfigCacheIni.h"

namespace LocalizationPathsDetail {

// One list: read once the configuration is ready, the default alone until then. Game thread.
struct FPathList {
    const TCHAR* Key;
    const TCHAR* Default; // null: no default
    TArray<FString> Configured;
    TArray<FString> Early;
    bool bConfigured = false;

    // The returned reference points to a member that a later call may change, because Early is
    // rebuilt on each early call.
    const TArray<FString>& Get(const FString& IniFile) {
        if (bConfigured) return Configured;
        if (GConfig && GConfig->bReadyForUse) {
            GConfig->GetArray(u"Internationalization", Key, Configured, IniFile);
            // Set whatever GetArray found, so each list reads the ini only once.
            bConfigured = true;
            return Configured;
        }
        // Rebuilt on every call, so the default never appears twice.
        Early.Empty();
        if (Default) Early.Add(FString(Default));
        return Early;
    }
};

} // namespace LocalizationPathsDetail

const TArray<FString>& FPaths::GetGameLocalizationPaths() {
    // The game list has no default, so it stays empty until the config cache is ready.
    static LocalizationPathsDetail::FPathList List{u"LocalizationPaths", nullptr};
    return List.Get(GGameIni);
}

const TArray<FString>& FPaths::GetEditorLocalizationPaths() {
    static LocalizationPathsDetail::FPathList List{u"LocalizationPaths", u"../../../Engine/Content/Localization/Editor"};
    return List.Get(GEditorIni);
}

const TArray<FString>& FPaths::GetToolTipLocalizationPaths() {
    static LocalizationPathsDetail::FPathList List{u"ToolTipLocalizationPaths",
                                                   u"../../../Engine/Content/Localization/ToolTips"};
    return List.Get(GEditorIni);
}

const TArray<FString>& FPaths::GetPropertyNameLocalizationPaths() {
    static LocalizationPathsDetail::FPathList List{u"PropertyNameLocalizationPaths",
                                                   u"../../../Engine/Content/Localization/PropertyNames"};
    return List.Get(GEditorIni);
}

const TArray<FString>& FPaths::GetEngineLocalizationPaths() {
    static LocalizationPathsDetail::FPathList List{u"LocalizationPaths", u"../../../Engine/Content/Localization/Engine"};
    return List.Get(GEngineIni);
}
