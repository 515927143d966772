/*
 * Reads and writes one plugin reference, an entry that switches a plugin on or off for a project,
 * and decides whether it applies on the running platform. Read needs Name and Enabled and treats
 * the other fields as optional. Write leaves out empty optional fields, so writing a reference and
 * reading it back gives the same values. ReadArray builds a list of references from one JSON array
 * field. Platform names are compared without regard to case.
 */
#include "PluginReference.h"

#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "JsonObject.h"
#include "JsonValue.h"
#include "JsonWriter.h"

namespace PluginReferenceDetail {

// Linear scan. An empty list never matches, so an empty blacklist excludes nothing.
bool HasPlatform(const TArray<FString>& Platforms, const TCHAR* Platform) {
    for (const FString& Entry : Platforms) {
        if (Entry.Equals(FString(Platform), ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

void WriteTextList(FJsonTextWriter& Writer, const TCHAR* FieldName, const TArray<FString>& List) {
    // Writes nothing for an empty list, so the field is absent and Read's optional array read
    // leaves the list empty again.
    if (List.Num() == 0) return;
    Writer.BeginArray(FString(FieldName));
    for (const FString& Entry : List) Writer.WriteString(Entry);
    Writer.EndArray();
}

} // namespace PluginReferenceDetail

// Name is checked before Enabled, so a reference lacking both reports the missing Name. On
// failure, Name may already have been assigned.
bool FPluginReference::Read(const FJsonObject& Object, FText& OutFailReason) {
    if (!Object.TryGetStringField(FString(u"Name"), Name)) {
        OutFailReason = FText::CreateLocalizedLiteral(u"Plugin references must have a 'Name' field", u"PluginDescriptor",
                                                      u"PluginReferenceWithoutName");
        return false;
    }
    if (!Object.TryGetBoolField(FString(u"Enabled"), bEnabled)) {
        OutFailReason = FText::CreateLocalizedLiteral(u"Plugin references must have an 'Enabled' field", u"PluginDescriptor",
                                                      u"PluginReferenceWithoutEnabled");
        return false;
    }
    // These four fields are optional: their absence never fails the read.
    Object.TryGetStringField(FString(u"Description"), Description);
    Object.TryGetStringField(FString(u"MarketplaceURL"), MarketplaceURL);
    Object.TryGetStringArrayField(FString(u"WhitelistPlatforms"), WhitelistPlatforms);
    Object.TryGetStringArrayField(FString(u"BlacklistPlatforms"), BlacklistPlatforms);
    return true;
}

// A missing field counts as success and adds nothing. The first reference that fails stops the
// loop with its reason, and the references added before it stay in OutReferences.
bool FPluginReference::ReadArray(const FJsonObject& Object, const TCHAR* FieldName, TArray<FPluginReference>& OutReferences,
                                 FText& OutFailReason) {
    const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
    if (!Object.TryGetArrayField(FString(FieldName), Array)) return true;
    for (const TSharedPtr<FJsonValue>& Element : *Array) {
        // Elements that are not objects are skipped silently; for example, a bare string in the
        // array adds no reference and raises no error.
        if (!Element.IsValid() || Element->Kind != EJsonKind::Object) continue;
        FPluginReference Reference;
        if (!Reference.Read(*Element->AsObject(), OutFailReason)) return false;
        OutReferences.Add(Reference);
    }
    return true;
}

void FPluginReference::Write(FJsonTextWriter& Writer) const {
    Writer.BeginObject();
    // Name and Enabled are always written because Read rejects a reference without them.
    Writer.WriteStringField(FString(u"Name"), Name);
    Writer.WriteBoolField(FString(u"Enabled"), bEnabled);
    if (!Description.IsEmpty()) Writer.WriteStringField(FString(u"Description"), Description);
    if (!MarketplaceURL.IsEmpty()) Writer.WriteStringField(FString(u"MarketplaceURL"), MarketplaceURL);
    PluginReferenceDetail::WriteTextList(Writer, u"WhitelistPlatforms", WhitelistPlatforms);
    PluginReferenceDetail::WriteTextList(Writer, u"BlacklistPlatforms", BlacklistPlatforms);
    Writer.EndObject();
}

// Example: bEnabled is true, the whitelist is ["Win64"] and the blacklist is empty. Platform
// "win64" gives true through the case-insensitive match, while "Linux" gives false. A platform
// listed in both lists is excluded, because the blacklist is checked last.
bool FPluginReference::IsEnabledForCurrentPlatform() const {
    const TCHAR* const Platform = FPlatformMisc::GetPlatformName();
    return bEnabled &&
           (WhitelistPlatforms.Num() == 0 || PluginReferenceDetail::HasPlatform(WhitelistPlatforms, Platform)) &&
           !PluginReferenceDetail::HasPlatform(BlacklistPlatforms, Platform);
}
