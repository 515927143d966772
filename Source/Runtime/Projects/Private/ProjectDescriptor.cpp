/*
 * Loads a project descriptor from a JSON file into this object's fields, validates its version,
 * and writes it back in the latest layout. Load parses the text and hands the root object to Read,
 * which in turn reads modules and plugin references through their own ReadArray helpers. Save
 * serialises through Write into a string and then writes the file. MakeSummary derives display
 * facts from the fields and the file path. SignSampleProject is a load, edit and save round trip
 * that stamps a hash of the file name.
 */
#include "ProjectDescriptor.h"

#include "Internationalization/Text.h"
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonValue.h"
#include "JsonWriter.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

namespace ProjectDescriptorDetail {

// Takes Key before Source, the reverse of CreateLocalizedLiteral's argument order, and fixes the
// "ProjectDescriptor" namespace.
FText Localized(const TCHAR* Key, const TCHAR* Source) {
    return FText::CreateLocalizedLiteral(Source, u"ProjectDescriptor", Key);
}

} // namespace ProjectDescriptorDetail

bool FProjectDescriptor::Load(const FString& FileName, FText& OutFailReason) {
    using ProjectDescriptorDetail::Localized;
    FString Text;
    // The failure message names the path that could not be opened.
    if (!FFileHelper::LoadFileToString(Text, *FileName)) {
        OutFailReason = FText::Format(Localized(u"FailedToLoadDescriptorFile", u"Failed to open descriptor file '{0}'"),
                                      FText::FromString(FileName));
        return false;
    }
    const TSharedRef<FJsonTextReader> Reader = FJsonTextReader::CreateFromString(Text);
    FJsonRootContainer Root;
    // A parse that succeeds but yields no root object is also a failure. Both cases report the
    // reader's error text.
    if (!FJsonParser::ParseObject(Reader, Root) || !Root.Object.IsValid()) {
        OutFailReason = FText::Format(Localized(u"FailedToReadDescriptorFile", u"Failed to read file. {0}"),
                                      FText::FromString(Reader->GetErrorMessage()));
        return false;
    }
    // Read fills this object as it goes, so a failure partway leaves the fields read so far set.
    return Read(*Root.Object, OutFailReason);
}

bool FProjectDescriptor::Read(const FJsonObject& Object, FText& OutFailReason) {
    using ProjectDescriptorDetail::Localized;
    int32 Version = 0;
    // "FileVersion" is tried first. "ProjectFileVersion" is consulted only when that field is
    // absent or is not an int32.
    if (!Object.TryGetInt32Field(FString(u"FileVersion"), Version) &&
        !Object.TryGetInt32Field(FString(u"ProjectFileVersion"), Version)) {
        OutFailReason = Localized(u"InvalidProjectFileVersion", u"File does not have a valid 'FileVersion' number.");
        return false;
    }
    // Assigned before the range check, so a rejected version still remains in FileVersion.
    FileVersion = Version;
    // If LatestFileVersion were 3, a file declaring 4 is rejected here. A version of 0 or below is
    // rejected too, with the same "newer version" message.
    if (FileVersion < 1 || FileVersion > LatestFileVersion) {
        OutFailReason = FText::Format(
            Localized(u"ProjectFileVersionTooLarge",
                      u"File appears to be in a newer version ({0}) of the file format that we can load (max version: {1})."),
            FText::FromString(FString::Printf(u"%d", FileVersion)),
            FText::FromString(FString::Printf(u"%d", LatestFileVersion)));
        return false;
    }

    Object.TryGetStringField(FString(u"EngineAssociation"), EngineAssociation);
    Object.TryGetStringField(FString(u"Category"), Category);
    Object.TryGetStringField(FString(u"Description"), Description);
    // Modules are read before plugins, so a module failure returns before any plugin reference is
    // read.
    if (!FModuleDescriptor::ReadArray(Object, u"Modules", Modules, OutFailReason)) return false;
    if (!FPluginReference::ReadArray(Object, u"Plugins", Plugins, OutFailReason)) return false;

    // A field that is not an array is ignored, as are elements that are not strings. Names are
    // appended to whatever TargetPlatforms already holds.
    const TSharedPtr<FJsonValue> Platforms = Object.FindField(FString(u"TargetPlatforms"));
    if (Platforms.IsValid() && Platforms->Kind == EJsonKind::Array) {
        for (const TSharedPtr<FJsonValue>& Element : Platforms->AsArray()) {
            FString PlatformName;
            if (Element.IsValid() && Element->TryGetString(PlatformName)) TargetPlatforms.Add(FName(*PlatformName));
        }
    }
    // Written as a string holding the decimal number, which reads back as a number.
    Object.TryGetUInt32Field(FString(u"CinderSampleNameHash"), CinderSampleNameHash);
    return true;
}

// EngineAssociation, Category and Description are always written, even when empty. TargetPlatforms
// and the hash are written only when non-empty or non-zero, which matches Read treating them as
// optional.
void FProjectDescriptor::Write(FJsonTextWriter& Writer) const {
    Writer.BeginObject();
    // Whatever layout was read, the file is written in the latest one.
    Writer.WriteInt32Field(FString(u"FileVersion"), LatestFileVersion);
    Writer.WriteStringField(FString(u"EngineAssociation"), EngineAssociation);
    Writer.WriteStringField(FString(u"Category"), Category);
    Writer.WriteStringField(FString(u"Description"), Description);
    Writer.WriteObjectArrayField(FString(u"Modules"), Modules);
    Writer.WriteObjectArrayField(FString(u"Plugins"), Plugins);
    if (TargetPlatforms.Num() > 0) {
        Writer.BeginArray(FString(u"TargetPlatforms"));
        for (const FName& Platform : TargetPlatforms) Writer.WriteString(Platform.ToString());
        Writer.EndArray();
    }
    if (CinderSampleNameHash != 0) {
        Writer.WriteStringField(FString(u"CinderSampleNameHash"), FString::Printf(u"%u", CinderSampleNameHash));
    }
    Writer.EndObject();
}

// Close must run before the save so the writer has finished the text held in Text.
bool FProjectDescriptor::Save(const FString& FileName, FText& OutFailReason) const {
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text, 0);
    Write(*Writer);
    Writer->Close();
    if (!FFileHelper::SaveStringToFile(Text, *FileName)) {
        OutFailReason = FText::Format(ProjectDescriptorDetail::Localized(u"FailedToWriteOutputFile",
                                                                          u"Failed to write output file '{0}'. Perhaps the file is Read-Only?"),
                                      FText::FromString(FileName));
        return false;
    }
    return true;
}

// AddUnique keeps an added name from being listed twice. RemoveAll drops every copy, including
// duplicates read from the file.
void FProjectDescriptor::UpdateSupportedTargetPlatforms(const FName& PlatformName, bool bIsSupported) {
    if (bIsSupported) {
        TargetPlatforms.AddUnique(PlatformName);
    } else {
        TargetPlatforms.RemoveAll([&PlatformName](const FName& Entry) { return Entry == PlatformName; });
    }
}

// The display name drops the extension, while the signature check hashes the file name with its
// extension. For example, "Foo.uproject" is named "Foo", and its hash comes from "Foo.uproject",
// ignoring case. Renaming the file therefore clears bSignedSampleProject.
void FProjectDescriptor::MakeSummary(const FString& FilePath, FProjectSummary& OutSummary) const {
    OutSummary.Name = FPaths::GetBaseFilename(FilePath, true);
    OutSummary.Description = Description;
    OutSummary.Category = Category;
    OutSummary.bSignedSampleProject = CinderSampleNameHash == FCrc::StringCrcNoCase(*FPaths::GetCleanFilename(FilePath));
    OutSummary.bCodeBasedProject = Modules.Num() > 0;
    // A file read at an older accepted version reports that it needs updating, because Save always
    // writes LatestFileVersion.
    OutSummary.bRequiresUpdate = FileVersion < LatestFileVersion;
    OutSummary.TargetPlatforms = TargetPlatforms;
}

// If the load fails, the file is left untouched. Saving rewrites the whole file through Write, so
// signing also brings it to the latest layout.
bool SignSampleProject(const FString& FilePath, const FString& Category, FText& OutFailReason) {
    FProjectDescriptor Descriptor;
    if (!Descriptor.Load(FilePath, OutFailReason)) return false;
    Descriptor.CinderSampleNameHash = FCrc::StringCrcNoCase(*FPaths::GetCleanFilename(FilePath));
    Descriptor.Category = Category;
    return Descriptor.Save(FilePath, OutFailReason);
}
