/*
 * Reads, writes and applies module descriptors: JSON entries that name a module, its type, its
 * loading phase and its platform lists. Read parses one entry and ReadArray a whole array;
 * ReadArray carries on past bad entries so that every good one is kept. Write emits the same
 * fields back. IsLoadedInCurrentConfiguration combines the platform lists with the type.
 * LoadModulesForPhase and CheckModulesUpToDate use it to choose which descriptors to hand to the
 * global module manager.
 */
#include "ModuleDescriptor.h"

#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "JsonObject.h"
#include "JsonValue.h"
#include "JsonWriter.h"
#include "Misc/App.h"
#include "Misc/CString.h"
#include "Misc/ScopedSlowTask.h"
#include "Modules/ModuleManager.h"

namespace ModuleDescriptorDetail {

// Each array is indexed by its enum's value, because the parse functions and name getters cast
// directly between index and enum. The order here must match the enum order.
const TCHAR* const ModuleTypeNames[] = {u"Runtime", u"RuntimeNoCommandlet", u"Developer",
                                        u"Editor",  u"EditorNoCommandlet",  u"Program"};
const TCHAR* const LoadingPhaseNames[] = {u"Default",        u"PostDefault",      u"PreDefault",
                                          u"PostConfigInit", u"PreLoadingScreen", u"PostEngineInit"};

// Searches linearly and ignores case. A null Text is compared as an empty string, which matches no
// entry, so it gives 6, one past the last index, just as any unknown name does.
int32 FindNameIgnoringCase(const TCHAR* const (&Names)[6], const TCHAR* Text) {
    for (int32 Index = 0; Index < 6; ++Index) {
        if (FCString::Stricmp(Names[Index], Text ? Text : u"") == 0) return Index;
    }
    return 6;
}

FText Localized(const TCHAR* Key, const TCHAR* Source) {
    return FText::CreateLocalizedLiteral(Source, u"ModuleDescriptor", Key);
}

bool ListHasPlatform(const TArray<FString>& Platforms, const TCHAR* Platform) {
    for (const FString& Entry : Platforms) {
        if (Entry.Equals(FString(Platform), ESearchCase::IgnoreCase)) return true;
    }
    return false;
}

// Whether the platform lists admit this program's platform.
bool IsPlatformAllowed(const FModuleDescriptor& Module) {
    const TCHAR* const Platform = FPlatformMisc::GetPlatformName();
    // Empty lists impose nothing. A non-empty whitelist must name the platform, and the blacklist
    // must not. For example, with whitelist {Win64, Linux} and blacklist {Linux}, Linux passes the
    // whitelist but is rejected by the blacklist.
    if (Module.WhitelistPlatforms.Num() > 0 && !ListHasPlatform(Module.WhitelistPlatforms, Platform)) return false;
    if (Module.BlacklistPlatforms.Num() > 0 && ListHasPlatform(Module.BlacklistPlatforms, Platform)) return false;
    return true;
}

// Only the two runtime types count, so Developer, Editor and Program modules are never loaded by
// this file's loading functions.
bool IsRuntimeType(EModuleType Type) { return Type == EModuleType::Runtime || Type == EModuleType::RuntimeNoCommandlet; }

// Appends to OutList rather than replacing it. A missing field, or one that is not an array, adds
// nothing, and a null element becomes an empty string.
void ReadTextList(const FJsonObject& Object, const TCHAR* FieldName, TArray<FString>& OutList) {
    const TSharedPtr<FJsonValue> Value = Object.FindField(FString(FieldName));
    if (!Value.IsValid() || Value->Kind != EJsonKind::Array) return;
    for (const TSharedPtr<FJsonValue>& Element : Value->AsArray()) OutList.Add(Element.IsValid() ? Element->AsString() : FString());
}

void WriteTextList(FJsonTextWriter& Writer, const TCHAR* FieldName, const TArray<FString>& List) {
    // Empty lists are left out of the output. ReadTextList treats a missing field as empty, so
    // writing and then reading keeps the list.
    if (List.Num() == 0) return;
    Writer.BeginArray(FString(FieldName));
    for (const FString& Entry : List) Writer.WriteString(Entry);
    Writer.EndArray();
}

} // namespace ModuleDescriptorDetail

EModuleType ParseModuleType(const TCHAR* Text) {
    return EModuleType(ModuleDescriptorDetail::FindNameIgnoringCase(ModuleDescriptorDetail::ModuleTypeNames, Text));
}

EModuleLoadingPhase ParseModuleLoadingPhase(const TCHAR* Text) {
    return EModuleLoadingPhase(ModuleDescriptorDetail::FindNameIgnoringCase(ModuleDescriptorDetail::LoadingPhaseNames, Text));
}

// Values outside 0 to 5 give nullptr. Write turns that into an empty string, which Read would
// reject as a Type.
const TCHAR* GetModuleTypeName(EModuleType Type) {
    const int32 Index = int32(Type);
    return Index >= 0 && Index < 6 ? ModuleDescriptorDetail::ModuleTypeNames[Index] : nullptr;
}

const TCHAR* GetModuleLoadingPhaseName(EModuleLoadingPhase Phase) {
    const int32 Index = int32(Phase);
    return Index >= 0 && Index < 6 ? ModuleDescriptorDetail::LoadingPhaseNames[Index] : nullptr;
}

bool FModuleDescriptor::Read(const FJsonObject& Object, FText& OutFailReason) {
    using namespace ModuleDescriptorDetail;
    // Name and Type must be strings as written: a number or boolean is not converted here.
    const TSharedPtr<FJsonValue> NameValue = Object.FindField(FString(u"Name"));
    if (!NameValue.IsValid() || NameValue->Kind != EJsonKind::String) {
        OutFailReason = Localized(u"ModuleWithoutAName", u"Found a 'Module' entry with a missing 'Name' field");
        return false;
    }
    // Name is assigned before Type is checked, so on failure the descriptor may already hold the
    // new name.
    Name = FName(*NameValue->AsString());

    const TSharedPtr<FJsonValue> TypeValue = Object.FindField(FString(u"Type"));
    if (!TypeValue.IsValid() || TypeValue->Kind != EJsonKind::String) {
        OutFailReason = FText::Format(Localized(u"ModuleWithoutAType", u"Found Module entry '{0}' with a missing 'Type' field"),
                                      FText::FromName(Name));
        return false;
    }
    const FString TypeText = TypeValue->AsString();
    // Matching ignores case, so "runtime" is accepted as Runtime, and Write later emits the
    // canonical spelling.
    const EModuleType ParsedType = ParseModuleType(*TypeText);
    if (ParsedType == EModuleType::Max) {
        OutFailReason = FText::Format(
            Localized(u"ModuleWithInvalidType", u"Module entry '{0}' specified an unrecognized module Type '{1}'"),
            FText::FromName(Name), FText::FromString(TypeText));
        return false;
    }
    Type = ParsedType;

    const TSharedPtr<FJsonValue> PhaseValue = Object.FindField(FString(u"LoadingPhase"));
    // LoadingPhase is optional: when it is absent or not a string, the member keeps the value it
    // had. A string that names no phase, however, fails the whole entry.
    if (PhaseValue.IsValid() && PhaseValue->Kind == EJsonKind::String) {
        const FString PhaseText = PhaseValue->AsString();
        const EModuleLoadingPhase ParsedPhase = ParseModuleLoadingPhase(*PhaseText);
        if (ParsedPhase == EModuleLoadingPhase::Max) {
            OutFailReason = FText::Format(Localized(u"ModuleWithInvalidLoadingPhase",
                                                    u"Module entry '{0}' specified an unrecognized module LoadingPhase '{1}'"),
                                          FText::FromName(Name), FText::FromString(PhaseText));
            return false;
        }
        LoadingPhase = ParsedPhase;
    }

    // Platform lists and dependencies are optional and never fail the read.
    ReadTextList(Object, u"WhitelistPlatforms", WhitelistPlatforms);
    ReadTextList(Object, u"BlacklistPlatforms", BlacklistPlatforms);
    ReadTextList(Object, u"AdditionalDependencies", AdditionalDependencies);
    return true;
}

bool FModuleDescriptor::ReadArray(const FJsonObject& Object, const TCHAR* FieldName, TArray<FModuleDescriptor>& OutModules,
                                  FText& OutFailReason) {
    const TSharedPtr<FJsonValue> Field = Object.FindField(FString(FieldName));
    // A missing or non-array field is not an error; it simply adds no modules.
    if (!Field.IsValid() || Field->Kind != EJsonKind::Array) return true;
    bool bResult = true;
    for (const TSharedPtr<FJsonValue>& Element : Field->AsArray()) {
        const TSharedPtr<FJsonObject> ElementObject =
            Element.IsValid() && Element->Kind == EJsonKind::Object ? Element->AsObject() : TSharedPtr<FJsonObject>();
        // Bad entries do not stop the loop. OutFailReason keeps the text of the last failure,
        // every good entry is still appended, and the result is false if any entry failed.
        if (!ElementObject.IsValid()) {
            OutFailReason = ModuleDescriptorDetail::Localized(
                u"ModuleWithInvalidModulesArray", u"The 'Modules' array has invalid contents and was not able to be loaded.");
            bResult = false;
            continue;
        }
        // A fresh descriptor is used for each entry, so a failed read adds nothing and list fields
        // do not accumulate across entries.
        FModuleDescriptor Descriptor;
        if (Descriptor.Read(*ElementObject, OutFailReason)) {
            OutModules.Add(Descriptor);
        } else {
            bResult = false;
        }
    }
    return bResult;
}

void FModuleDescriptor::Write(FJsonTextWriter& Writer) const {
    Writer.BeginObject();
    Writer.WriteStringField(FString(u"Name"), Name.ToString());
    const TCHAR* const TypeName = GetModuleTypeName(Type);
    Writer.WriteStringField(FString(u"Type"), FString(TypeName ? TypeName : u""));
    const TCHAR* const PhaseName = GetModuleLoadingPhaseName(LoadingPhase);
    // LoadingPhase is always written, even when it was absent from the file that was read.
    Writer.WriteStringField(FString(u"LoadingPhase"), FString(PhaseName ? PhaseName : u""));
    ModuleDescriptorDetail::WriteTextList(Writer, u"WhitelistPlatforms", WhitelistPlatforms);
    ModuleDescriptorDetail::WriteTextList(Writer, u"BlacklistPlatforms", BlacklistPlatforms);
    ModuleDescriptorDetail::WriteTextList(Writer, u"AdditionalDependencies", AdditionalDependencies);
    Writer.EndObject();
}

bool FModuleDescriptor::IsLoadedInCurrentConfiguration() const {
    return ModuleDescriptorDetail::IsPlatformAllowed(*this) && ModuleDescriptorDetail::IsRuntimeType(Type);
}

void LoadModulesForPhase(EModuleLoadingPhase Phase, const TArray<FModuleDescriptor>& Modules,
                         TMap<FName, EModuleLoadResult>& OutFailures) {
    // The slow task gets one unit per descriptor, with a minimum of one so the total is never
    // zero. Every descriptor enters a frame, including those that are skipped.
    FScopedSlowTask SlowTask(float(Modules.Num() > 0 ? Modules.Num() : 1));
    FModuleManager& ModuleManager = FModuleManager::Get();
    // Array order is load order within a phase: descriptors carry no dependencies.
    for (const FModuleDescriptor& Module : Modules) {
        SlowTask.EnterProgressFrame(1.0f);
        // Modules that are already loaded are skipped whatever their phase, so repeated calls
        // never load a module twice.
        if (ModuleManager.IsModuleLoaded(Module.Name)) continue;
        if (Module.LoadingPhase != Phase || !Module.IsLoadedInCurrentConfiguration()) continue;
        if (Module.Type == EModuleType::RuntimeNoCommandlet && GIsRunningCommandlet) continue;
        EModuleLoadResult Reason = EModuleLoadResult::Success;
        // Reason starts as Success and is recorded, keyed by module name, only when
        // LoadModuleWithReason returns an invalid pointer.
        if (!ModuleManager.LoadModuleWithReason(Module.Name, Reason).IsValid()) OutFailures.Add(Module.Name, Reason);
    }
}

bool CheckModulesUpToDate(const TArray<FModuleDescriptor>& Modules, bool bGameModules, TArray<FString>& OutFileNames) {
    bool bUpToDate = true;
    FModuleManager& ModuleManager = FModuleManager::Get();
    // Every out-of-date module adds its file name. The loop does not stop at the first one, so
    // callers get the full list.
    for (const FModuleDescriptor& Module : Modules) {
        if (!Module.IsLoadedInCurrentConfiguration()) continue;
        if (!ModuleManager.IsModuleUpToDate(Module.Name)) {
            OutFileNames.Add(FModuleManager::GetCleanModuleFilename(Module.Name, bGameModules));
            bUpToDate = false;
        }
    }
    return bUpToDate;
}
