/*
 * Loads, parses and saves plugin descriptor files, the JSON objects that describe a plugin and
 * list its modules. Load reads the file and hands its text to Read. Read checks the format
 * version, copies optional fields into the members and passes the Modules array to
 * FModuleDescriptor::ReadArray. ToJsonText builds the reverse text, and Save writes it to disk.
 * Failures set OutFailReason to localized text and return false.
 */
#include "PluginDescriptor.h"

#include "Internationalization/Text.h"
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonWriter.h"
#include "Misc/FileHelper.h"

namespace PluginDescriptorDetail {

// The newest file layout this code reads and the one it writes.
constexpr int32 LatestPluginFileVersion = 3;

FText Localized(const TCHAR* Key, const TCHAR* Source) {
    return FText::CreateLocalizedLiteral(Source, u"PluginDescriptor", Key);
}

} // namespace PluginDescriptorDetail

bool FPluginDescriptor::Load(const FString& FileName, FText& OutFailReason) {
    FString Text;
    if (!FFileHelper::LoadFileToString(Text, *FileName)) {
        OutFailReason = FText::Format(
            PluginDescriptorDetail::Localized(u"FailedToLoadDescriptorFile", u"Failed to open descriptor file '{0}'"),
            FText::FromString(FileName));
        return false;
    }
    return Read(Text, OutFailReason);
}

bool FPluginDescriptor::Read(const FString& Text, FText& OutFailReason) {
    using PluginDescriptorDetail::Localized;
    const TSharedRef<FJsonTextReader> Reader = FJsonTextReader::CreateFromString(Text);
    FJsonRootContainer Root;
    // The top level must parse as a JSON object, and the reader's error message is passed into the
    // failure text.
    if (!FJsonParser::ParseObject(Reader, Root) || !Root.Object.IsValid()) {
        OutFailReason = FText::Format(Localized(u"FailedToReadDescriptorFile", u"Failed to read file. {0}"),
                                      FText::FromString(Reader->GetErrorMessage()));
        return false;
    }
    const FJsonObject& Object = *Root.Object;

    int32 FileVersion = 0;
    // FileVersion is tried first; PluginFileVersion is tried only when FileVersion is missing or
    // not an integer.
    if (!Object.TryGetInt32Field(FString(u"FileVersion"), FileVersion) &&
        !Object.TryGetInt32Field(FString(u"PluginFileVersion"), FileVersion)) {
        OutFailReason = Localized(u"InvalidProjectFileVersion", u"File does not have a valid 'FileVersion' number.");
        return false;
    }
    // Any version outside 1 to 3 is refused before a single member is touched.
    if (FileVersion < 1 || FileVersion > PluginDescriptorDetail::LatestPluginFileVersion) {
        OutFailReason = FText::Format(
            Localized(u"ProjectFileVersionTooLarge",
                      u"File appears to be in a newer version ({0}) of the file format that we can load (max version: {1})."),
            FText::FromString(FString::Printf(u"%d", FileVersion)),
            FText::FromString(FString::Printf(u"%d", PluginDescriptorDetail::LatestPluginFileVersion)));
        return false;
    }

    // These fields are optional: a missing key leaves the member with whatever value it held
    // before Read.
    Object.TryGetInt32Field(FString(u"Version"), Version);
    Object.TryGetStringField(FString(u"VersionName"), VersionName);
    Object.TryGetStringField(FString(u"FriendlyName"), FriendlyName);
    Object.TryGetStringField(FString(u"Description"), Description);
    if (!Object.TryGetStringField(FString(u"Category"), Category)) {
        Object.TryGetStringField(FString(u"CategoryPath"), Category);
    }
    // Some tools wrote the category as a quoted word inside the string.
    if (Category.Len() >= 2 && Category[0] == u'"' && Category[Category.Len() - 1] == u'"') {
        // A category written as "Tools" with its quotes becomes Tools. A single quote character,
        // of length 1, is kept as it is.
        Category = Category.Mid(1, Category.Len() - 2);
    }
    Object.TryGetStringField(FString(u"CreatedBy"), CreatedBy);
    Object.TryGetStringField(FString(u"CreatedByURL"), CreatedByURL);
    Object.TryGetStringField(FString(u"DocsURL"), DocsURL);
    Object.TryGetStringField(FString(u"MarketplaceURL"), MarketplaceURL);

    // Modules are appended to the member. A bad entry fails the whole read after the earlier
    // fields were already set, and the boolean flags below stay untouched.
    if (!FModuleDescriptor::ReadArray(Object, u"Modules", Modules, OutFailReason)) return false;

    Object.TryGetBoolField(FString(u"EnabledByDefault"), bEnabledByDefault);
    Object.TryGetBoolField(FString(u"CanContainContent"), bCanContainContent);
    Object.TryGetBoolField(FString(u"IsBetaVersion"), bIsBetaVersion);
    Object.TryGetBoolField(FString(u"Installed"), bInstalled);
    return true;
}

FString FPluginDescriptor::ToJsonText() const {
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text, 0);
    Writer->BeginObject();
    // Always stamps the latest version under FileVersion, so a file read through PluginFileVersion
    // or an older version is saved in the current form. Every field is written, including empty
    // strings and false flags.
    Writer->WriteInt32Field(FString(u"FileVersion"), PluginDescriptorDetail::LatestPluginFileVersion);
    Writer->WriteInt32Field(FString(u"Version"), Version);
    Writer->WriteStringField(FString(u"VersionName"), VersionName);
    Writer->WriteStringField(FString(u"FriendlyName"), FriendlyName);
    Writer->WriteStringField(FString(u"Description"), Description);
    Writer->WriteStringField(FString(u"Category"), Category);
    Writer->WriteStringField(FString(u"CreatedBy"), CreatedBy);
    Writer->WriteStringField(FString(u"CreatedByURL"), CreatedByURL);
    Writer->WriteStringField(FString(u"DocsURL"), DocsURL);
    Writer->WriteStringField(FString(u"MarketplaceURL"), MarketplaceURL);
    Writer->WriteObjectArrayField(FString(u"Modules"), Modules);
    Writer->WriteBoolField(FString(u"EnabledByDefault"), bEnabledByDefault);
    Writer->WriteBoolField(FString(u"CanContainContent"), bCanContainContent);
    Writer->WriteBoolField(FString(u"IsBetaVersion"), bIsBetaVersion);
    Writer->WriteBoolField(FString(u"Installed"), bInstalled);
    Writer->EndObject();
    Writer->Close();
    return Text;
}

bool FPluginDescriptor::Save(const FString& FileName, FText& OutFailReason) const {
    // The descriptor text is rebuilt on each save. On failure, the file name goes into the
    // message.
    if (!FFileHelper::SaveStringToFile(ToJsonText(), *FileName)) {
        OutFailReason = FText::Format(PluginDescriptorDetail::Localized(u"FailedToWriteOutputFile",
                                                                         u"Failed to write output file '{0}'. Perhaps the file is Read-Only?"),
                                      FText::FromString(FileName));
        return false;
    }
    return true;
}
