#include "Internationalization/TextHistory.h"

#include "Internationalization/TextLocalizationManager.h"

FTextHistory::FTextHistory() : BuiltRevision(FTextLocalizationManager::Get().GetTextRevision()) {}

bool FTextHistory::NeedsRebuild() const {
    return BuiltRevision < FTextLocalizationManager::Get().GetTextRevision();
}

void FTextHistory::CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const {
    OutTexts.Add(std::move(Text));
}

void FTextHistory::RefreshDisplayString(const FTextDisplayStringRef& DisplayString) {
    const bool bStale = NeedsRebuild();
    BuiltRevision = FTextLocalizationManager::Get().GetTextRevision();
    if (!bStale) return;
    const FText NewText = BuildText(false);
    if (&NewText.GetDisplayStringRef().Get() != &DisplayString.Get()) {
        DisplayString.Get() = NewText.GetDisplayStringRef().Get();
    }
}

// ---- Plain ----

FText FPlainTextHistory::BuildText(bool bAsSource) const {
    if (bAsSource && SourceString.IsValid()) return FText::FromString(*SourceString);
    return FText::GetEmpty();
}
