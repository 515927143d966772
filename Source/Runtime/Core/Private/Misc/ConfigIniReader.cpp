// Reading ini text into a config file: the parse and merge modes and the file-level operations
// built on them.
#include "Misc/ConfigCacheIni.h"

#include "Misc/ConfigFileIO.h"
#include "Misc/ConfigIniText.h"

namespace {

// Packs the pairs to the front of the section's storage in their order and rebuilds its hash,
// so that pairs added later go to the end rather than into the holes left by removals.
void CompactSection(FConfigSection& Section) {
    FConfigSection Packed(Section);
    Section = std::move(Packed);
}

void ApplyMergeLine(FConfigSection& Section, TCHAR Operator, const FName& Key, FString&& Value) {
    switch (Operator) {
    case u'+':
        if (!Section.FindPair(Key, Value)) Section.Emplace(Key, std::move(Value));
        break;
    case u'.':
        Section.Emplace(Key, std::move(Value));
        break;
    case u'-':
        Section.RemoveSingle(Key, Value);
        CompactSection(Section);
        break;
    case u'!':
        Section.Remove(Key);
        break;
    default:
        if (FString* Existing = Section.Find(Key)) {
            *Existing = std::move(Value);
        } else {
            Section.Emplace(Key, std::move(Value));
        }
        break;
    }
}

} // namespace

void FConfigFile::ProcessIniText(const FString& Text, bool bMerge) {
    const FString Substituted = ConfigIniText::SubstituteTokens(Text, bMerge);
    ConfigIniText::FLineReader Reader(*Substituted, Substituted.Len());
    TArray<TCHAR> Line;
    // The section table may move its elements when a section is added, so the current section
    // is kept as a pointer only between headers (the only place sections are added).
    FConfigSection* Current = nullptr;
    ConfigIniText::FParsedLine Parsed;
    while (Reader.Next(Line)) {
        ConfigIniText::ClassifyLine(Line.GetData(), Line.Num() - 1, bMerge, Parsed);
        if (Parsed.Kind == ConfigIniText::FParsedLine::Section) {
            const FString SectionName(Parsed.Name);
            Current = Find(SectionName);
            if (!Current) Current = &FindOrAdd(SectionName);
            continue;
        }
        if (Parsed.Kind != ConfigIniText::FParsedLine::KeyValue || !Current) continue;

        const FName Key(Parsed.Name);
        FString Value = ConfigIniText::DecodeValue(Parsed.Value, bMerge);
        if (bMerge) {
            ApplyMergeLine(*Current, Parsed.Operator, Key, std::move(Value));
            bDirty = true;
        } else {
            Current->Emplace(Key, std::move(Value));
        }
    }
}

void FConfigFile::ParseIniText(const FString& Text) { ProcessIniText(Text, false); }

void FConfigFile::MergeIniText(const FString& Text) { ProcessIniText(Text, true); }

void FConfigFile::Read(const FString& Filename) {
    if (GConfig && GConfig->AreFileOperationsDisabled()) return;
    Empty();
    FString Text;
    if (ConfigFileIO::LoadFileToString(Text, *Filename)) ParseIniText(Text);
}

bool FConfigFile::MergeFile(const FString& Filename) {
    FString Text;
    if (!ConfigFileIO::LoadFileToString(Text, *Filename)) return false;
    MergeIniText(Text);
    return true;
}

void FConfigFile::AddMissingKeys(const FConfigFile& Source) {
    for (const auto& SourcePair : Source) {
        FConfigSection* Target = Find(SourcePair.Key);
        if (!Target) {
            Target = &FindOrAdd(SourcePair.Key);
            bDirty = true;
        }
        for (const auto& Pair : SourcePair.Value) {
            if (Target->Find(Pair.Key)) continue;
            TArray<FString> Values;
            SourcePair.Value.MultiFind(Pair.Key, Values, true);
            for (FString& Value : Values) {
                Target->Emplace(Pair.Key, std::move(Value));
                bDirty = true;
            }
        }
    }
}

void LoadIniContents(const FString& IniName, const FString& FileToLoad, FConfigFile& Config, bool bDoEmptyConfig,
                     bool bDoCombine) {
    // Emptying first applies only to texts served by a remote store; a local read replaces the
    // sections anyway and a local merge adds to them.
    (void)IniName;
    (void)bDoEmptyConfig;
    if (bDoCombine) {
        Config.MergeFile(FileToLoad);
    } else {
        Config.Read(FileToLoad);
    }
}
