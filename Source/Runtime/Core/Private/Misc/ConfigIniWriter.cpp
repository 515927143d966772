// Writing config files back to ini text, rewriting sections inside an existing ini file, and
// the diagnostic dump of the cache.
#include "Misc/ConfigCacheIni.h"

#include "Containers/Set.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigFileIO.h"
#include "Misc/ConfigIniText.h"
#include "Misc/ConfigIniWriteRules.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/RemoteConfigIni.h"

namespace {

// A value starting with a blank or holding a comment marker is written between quotes.
bool NeedsQuotes(const FString& Value) {
    return (Value.Len() > 0 && Value[0] == u' ') || Value.Contains(u"//", ESearchCase::CaseSensitive);
}

void AppendKeyLine(FString& Text, const FString& Key, const FString& Value, bool bQuote) {
    Text += Key;
    Text += u"=";
    Text += ConfigIniText::FormatValueForWriting(Value, bQuote);
    Text += u"\r\n";
}

// Whether two file names name the same file, whatever their form (relative or absolute,
// either slash, any letter case).
bool IsSameFile(const FString& A, const FString& B) {
    FString StandardA = A;
    FString StandardB = B;
    FPaths::MakeStandardFilename(StandardA);
    FPaths::MakeStandardFilename(StandardB);
    return StandardA.Equals(StandardB, ESearchCase::IgnoreCase);
}

// The file name without directory and extension.
FString BaseFilename(const FString& Path) {
    int32 Start = 0;
    for (int32 Index = 0; Index < Path.Len(); ++Index) {
        if (Path[Index] == u'/' || Path[Index] == u'\\') Start = Index + 1;
    }
    FString Name = Path.Mid(Start);
    int32 Dot;
    if (Name.FindLastChar(u'.', Dot)) Name = Name.Left(Dot);
    return Name;
}

} // namespace

namespace ConfigIniWriteRules {

bool MayWrite(const FConfigFile& File) {
    if (File.bNoSave) return false;
    const TCHAR* const CommandLine = FCommandLine::Get();
    if (FParseHelpers::HasParam(CommandLine, u"nowrite")) return false;
    if (FParseHelpers::HasParam(CommandLine, u"Multiprocess") &&
        !FParseHelpers::HasParam(CommandLine, u"MultiprocessSaveConfig")) {
        return false;
    }
    return true;
}

bool IsGeneratedFile(const FString& Filename) {
    const FString FullPath = FPaths::ConvertRelativePathToFull(Filename);
    const FString GeneratedDir = FPaths::ConvertRelativePathToFull(FPaths::GeneratedConfigDir());
    return !GeneratedDir.IsEmpty() && FullPath.Contains(GeneratedDir, ESearchCase::IgnoreCase);
}

} // namespace ConfigIniWriteRules

bool FConfigFile::Write(const FString& Filename, bool bDoRemoteWrite, const FString& InitialText) {
    if (!bDirty || !ConfigIniWriteRules::MayWrite(*this)) return true;

    const bool bGenerated = ConfigIniWriteRules::IsGeneratedFile(Filename);
    FString Text(InitialText);
    for (const auto& SectionPair : *this) {
        const FString& SectionName = SectionPair.Key;
        const FConfigSection& Section = SectionPair.Value;
        TSet<FName> WrittenKeys;
        bool bWroteHeader = false;
        for (const auto& Pair : Section) {
            if (WrittenKeys.Contains(Pair.Key)) continue;
            // A generated file leaves out what the layers already give. The key is not marked
            // written, so a later pair of it is tested with its own value.
            if (bGenerated && SourceFile && SourceFile->HasEquivalentValue(*SectionName, Pair.Key, Pair.Value)) continue;
            if (!bWroteHeader) {
                Text += u"[";
                Text += SectionName;
                Text += u"]\r\n";
                bWroteHeader = true;
            }
            const bool bQuote = NeedsQuotes(Pair.Value);
            TArray<FString> Values;
            Section.MultiFind(Pair.Key, Values, true);
            const FString KeyText = Pair.Key.ToString();
            if (bGenerated) {
                for (const FString& Value : Values) AppendKeyLine(Text, KeyText, Value, bQuote);
            } else {
                AppendSourceFileKey(Values, Text, SectionName, KeyText);
            }
            WrittenKeys.Add(Pair.Key);
        }
        if (bWroteHeader) Text += u"\r\n";
    }
    Text += u"\r\n";

    if (bDoRemoteWrite) FRemoteConfig::Get().Write(*Filename, Text);
    const bool bSaved = ConfigFileIO::SaveStringToFile(Text, *Filename);
    bDirty = !bSaved;
    return bSaved;
}

void FConfigFile::AppendSourceFileKey(const TArray<FString>& Values, FString& Text, const FString& SectionName,
                                      const FString& KeyName) const {
    if (SourceLayers.Num() > 0 && (KeyName.StartsWith(u"+", ESearchCase::IgnoreCase) || Values.Num() > 1)) {
        // What the layers on disk define for the array now: remove each of those elements
        // first, so that reading the layers and this file back yields exactly Values.
        TArray<uint8> LayerNumbers;
        for (const auto& Layer : SourceLayers) LayerNumbers.Add(Layer.Key);
        LayerNumbers.Sort();
        FConfigFile Layered;
        for (const uint8 LayerNumber : LayerNumbers) {
            FString LayerText;
            if (ConfigFileIO::LoadFileToString(LayerText, *SourceLayers.FindChecked(LayerNumber).FileName)) {
                Layered.MergeIniText(LayerText);
            }
        }
        TArray<FString> LayerValues;
        if (const FConfigSection* LayerSection = Layered.Find(SectionName)) {
            LayerSection->MultiFind(FName(*KeyName.Replace(u"+", u"", ESearchCase::CaseSensitive)), LayerValues, true);
        }
        const FString RemoveKey = KeyName.Replace(u"+", u"-", ESearchCase::CaseSensitive);
        for (const FString& Value : LayerValues) AppendKeyLine(Text, RemoveKey, Value, false);
    }
    for (const FString& Value : Values) AppendKeyLine(Text, KeyName, Value, NeedsQuotes(Value));
}

void FConfigFile::WriteSectionsIntoFile(const FString& DiskFilename, const TCHAR* BaseIniName) {
    FString Kept;
    bool bLastKeptEmpty = false;
    FString OldText;
    if (ConfigFileIO::LoadFileToString(OldText, *DiskFilename)) {
        // Lines before the first header go, and so do the sections this file writes itself.
        bool bSkipping = true;
        const TCHAR* Cursor = *OldText;
        FString Line;
        while (FParseHelpers::Line(Cursor, Line, true)) {
            if (Line.Len() > 3 && Line[0] == u'[' && Line[Line.Len() - 1] == u']') {
                bSkipping = Find(Line.Mid(1, Line.Len() - 2)) != nullptr;
            }
            if (!bSkipping) {
                Kept += Line;
                Kept += u"\r\n";
                bLastKeptEmpty = Line.IsEmpty();
            }
        }
    }
    if (BaseIniName) {
        // The layers of the base name up to the disk file's own: what the disk file is written
        // over. Its layer and every later one (platform and user files) are left out.
        SourceLayers.Empty();
        BuildSourceLayers(BaseIniName, u"", FPaths::EngineConfigDir(), FPaths::SourceConfigDir(), SourceLayers, false);
        int32 FirstRemoved = -1;
        for (const auto& Layer : SourceLayers) {
            if (IsSameFile(Layer.Value.FileName, DiskFilename)) {
                FirstRemoved = Layer.Key;
                break;
            }
        }
        if (FirstRemoved >= 0) {
            for (int32 Number = FirstRemoved; Number <= 16; ++Number) SourceLayers.Remove(uint8(Number));
        }
        delete SourceFile;
        SourceFile = new FConfigFile();
        LoadSourceLayers(SourceLayers, *SourceFile);
    }
    if (Num() > 0 && !bLastKeptEmpty) Kept += u"\r\n";
    Write(DiskFilename, true, Kept);
}

void FConfigCacheIni::DumpFiles(FOutputDevice& Ar, const TCHAR* BaseIniName) {
    if (!BaseIniName) {
        Ar.Log(u"Files map:");
        const int32 HashSize = Files.GetHashSize();
        Ar.LogFormat(u"TSet: %i elements, %i hash slots", Files.Num(), HashSize);
        TArray<int32> ChainLengths;
        ChainLengths.AddZeroed(HashSize);
        for (const auto& FilePair : Files) ++ChainLengths[int32(GetTypeHash(FilePair.Key) & uint32(HashSize - 1))];
        for (int32 Bucket = 0; Bucket < HashSize; ++Bucket) Ar.LogFormat(u"   Hash[%i] = %i", Bucket, ChainLengths[Bucket]);
    }
    for (const auto& FilePair : Files) {
        if (BaseIniName && !BaseFilename(FilePair.Key).Equals(FString(BaseIniName), ESearchCase::IgnoreCase)) continue;
        Ar.LogFormat(u"FileName: %s", *FilePair.Key);
        for (const auto& SectionPair : FilePair.Value) {
            Ar.LogFormat(u"   [%s]", *SectionPair.Key);
            for (const auto& Pair : SectionPair.Value) {
                Ar.LogFormat(u"   %s=%s", *Pair.Key.ToString(), *Pair.Value);
            }
            Ar.Log(u"\r\n");
        }
    }
}
