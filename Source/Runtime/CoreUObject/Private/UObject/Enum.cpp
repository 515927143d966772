/*
 * Keeps each enumeration's ordered value names, a generated _MAX entry appended after them, and a
 * process-wide table from every value name to the first enumeration that registered it.
 * SetValueNames and loading both take this enumeration's old names out of that table, store the
 * new names and register them again. Name lookups try an exact match first, then the name
 * qualified with the enumeration's own name when NameForm is set, and then redirects read once
 * from the engine configuration. The stored form is the count, the names and a name-form flag
 * whose width depends on the package version.
 */
#include "UObject/Enum.h"

#include "Containers/Map.h"
#include "Internationalization/Text.h"
#include "Misc/Char.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Parse.h"
#include "Serialization/Archive.h"

namespace EnumNames {

// Every value name of every enumeration, to the enumeration that registered it first.
TMap<FName, UEnum*>& ValueNameOwners() {
    // A function-local static exists from its first call, whatever order static construction runs
    // in.
    static TMap<FName, UEnum*> Map;
    return Map;
}

// Redirects by enumeration name. Substring keys are FStrings, which compare and hash ignoring
// case; pairs are tried in the order they were read.
struct FRedirectTables {
    // Per enumeration name, each old value name maps to a new one; adding the same old name again
    // replaces its target.
    TMap<FName, TMap<FName, FName>> Entries;
    TMap<FName, TMap<FString, FString>> Substrings;
    bool bRead = false;
};

FRedirectTables& Redirects() {
    static FRedirectTables Tables;
    return Tables;
}

// The stored name form became one byte at this package version; older files hold a 4-byte bool.
constexpr int32 VersionByteNameForm = 390;

FORCEINLINE bool IsEnumWordChar(TCHAR C) { return FChar::IsAlnum(C) || C == u'_'; }

// The name with that text when the name table has it; None otherwise (never adds).
FName ExistingName(const FString& Text) { return FName(*Text, ENameFindMode::Find); }

} // namespace EnumNames

UEnum::~UEnum() {
    // Drops only the table entries this enumeration owns, so lookups cannot return it after
    // destruction.
    RemoveNamesFromPrimaryLookup();
}

// ---- Dispatch slots ----

int64 UEnum::RemapLoadedValue(FArchive&, int64 Value) const { return Value; }

FString UEnum::GenerateFullEnumName(const TCHAR* InEnumName) const {
    // With NameForm set, a short name is qualified with the enumeration's own name: for EColor,
    // "Red" becomes "EColor::Red". A name already holding "::" is kept as it is.
    if (NameForm != 0 && FCString::Strstr(InEnumName, u"::") == nullptr) {
        return FString::Printf(u"%s::%s", *GetFName().ToString(), InEnumName);
    }
    return FString(InEnumName);
}

// An index outside the value list gives empty text.
FText UEnum::GetDisplayTextOfValue(int32 Index) const { return FText::FromString(GetShortNameByIndex(Index)); }

// ---- Setting the names ----

bool UEnum::SetValueNames(const TArray<FName>& InNames, int32 InNameForm) {
    // Old names leave the owner table before the array changes, because afterwards they could no
    // longer be found to remove.
    if (ValueNames.Num() > 0) RemoveNamesFromPrimaryLookup();
    // Skips the copy when the caller passes ValueNames itself.
    if (&InNames != &ValueNames) ValueNames = InNames;
    NameForm = InNameForm;
    return GenerateMaxEnum();
}

FString UEnum::GenerateEnumPrefix() const {
    if (ValueNames.Num() == 0) return FString();
    // The prefix is the longest common start of all names, cut back to just before its last
    // underscore. For example, "EC_Red" and "EC_Green" share "EC_", which becomes "EC". A cut at
    // position zero, or no underscore at all, leaves it empty. The enumeration's name is then
    // used, as for qualified names like "EColor::Red".
    FString Prefix = ValueNames[0].ToString();
    for (int32 Index = 1; Index < ValueNames.Num(); ++Index) {
        const FString Text = ValueNames[Index].ToString();
        int32 Common = 0;
        while (Common < Prefix.Len() && Common < Text.Len() && Prefix[Common] == Text[Common]) ++Common;
        Prefix = Prefix.Left(Common);
    }
    int32 Underscore = INDEX_NONE;
    Prefix.FindLastChar(u'_', Underscore);
    Prefix = Underscore > 0 ? Prefix.Left(Underscore) : FString();
    if (Prefix.IsEmpty()) Prefix = GetFName().ToString();
    return Prefix;
}

bool UEnum::GenerateMaxEnum() {
    const FString MaxText = GenerateEnumPrefix() + u"_MAX";
    const FName MaxName(*GenerateFullEnumName(*MaxText));
    // An existing _MAX counts as success only when it is last, and the names are registered either
    // way.
    if (ValueNames.Contains(MaxName)) {
        AddNamesToPrimaryLookup();
        return ValueNames.Last() == MaxName;
    }
    // If another enumeration already owns this _MAX name, nothing is appended and none of these
    // names are registered.
    if (EnumNames::ValueNameOwners().Contains(MaxName)) return false;
    ValueNames.Add(MaxName);
    AddNamesToPrimaryLookup();
    return true;
}

FString UEnum::GetEnumTypePrefixFromValues() const {
    if (ValueNames.Num() == 0) return FString();
    const FString Last = ValueNames.Last().ToString();
    // The last name is normally the _MAX entry, which GenerateMaxEnum qualifies when NameForm is
    // set.
    const int32 Separator = Last.Find(u"::", ESearchCase::IgnoreCase);
    return Separator == INDEX_NONE ? FString() : Last.Left(Separator);
}

void UEnum::AddNamesToPrimaryLookup() {
    TMap<FName, UEnum*>& Owners = EnumNames::ValueNameOwners();
    for (const FName& Name : ValueNames) {
        // The first registration wins. A name shared by two enumerations stays with the earlier
        // one, and the later one finds its copy only through FindEnumIndex.
        if (!Owners.Contains(Name)) Owners.Add(Name, this);
    }
}

void UEnum::RemoveNamesFromPrimaryLookup() {
    TMap<FName, UEnum*>& Owners = EnumNames::ValueNameOwners();
    for (const FName& Name : ValueNames) {
        UEnum** Owner = Owners.Find(Name);
        if (Owner != nullptr && *Owner == this) Owners.Remove(Name);
    }
}

void UEnum::RenameValuesAfterDuplication() {
    const FString OldPrefix = GetEnumTypePrefixFromValues();
    if (OldPrefix.IsEmpty()) return;
    const FString NewPrefix = GetFName().ToString();
    for (FName& Name : ValueNames) {
        // Every occurrence of the old prefix is replaced, ignoring case, so a copy named ENew
        // turns "EOld::EOld_MAX" into "ENew::ENew_MAX". The owner table is not touched here.
        Name = FName(*Name.ToString().Replace(*OldPrefix, *NewPrefix, ESearchCase::IgnoreCase));
    }
}

// ---- Lookups ----

int32 UEnum::LookupEnumName(FName Name, UEnum** OutEnum) {
    UEnum* const* Found = EnumNames::ValueNameOwners().Find(Name);
    UEnum* Owner = Found ? *Found : nullptr;
    if (OutEnum != nullptr) *OutEnum = Owner;
    // The index is into the owner's array, which for a shared name may belong to a different
    // enumeration.
    return Owner ? Owner->ValueNames.Find(Name) : INDEX_NONE;
}

int32 UEnum::ParseEnum(const TCHAR*& Str) {
    const TCHAR* Cursor = Str;
    while (FChar::IsWhitespace(*Cursor)) ++Cursor;
    const TCHAR* WordStart = Cursor;
    while (EnumNames::IsEnumWordChar(*Cursor)) ++Cursor;
    if (Cursor == WordStart) return INDEX_NONE;
    // A word missing from the name table cannot be a registered value, and parsing never adds it.
    const FName Word = EnumNames::ExistingName(FString(int32(Cursor - WordStart), WordStart));
    if (Word.IsNone()) return INDEX_NONE;
    const int32 Index = LookupEnumName(Word);
    // The caller's cursor advances only on a match; on failure Str stays where it was, before the
    // skipped whitespace.
    if (Index != INDEX_NONE) Str = Cursor;
    return Index;
}

int32 UEnum::FindEnumIndex(FName Name) const {
    int32 Index = ValueNames.Find(Name);
    if (Index != INDEX_NONE) return Index;
    if (NameForm != 0) {
        const FString Text = Name.ToString();
        if (!Text.Contains(u"::", ESearchCase::CaseSensitive)) {
            // Only names already in the name table are tried, so this lookup never creates one.
            const FName FullName = EnumNames::ExistingName(GenerateFullEnumName(*Text));
            if (!FullName.IsNone()) {
                Index = ValueNames.Find(FullName);
                if (Index != INDEX_NONE) return Index;
            }
        }
    }
    return FindEnumRedirects(Name);
}

int32 UEnum::FindEnumRedirects(FName Name) const {
    EnumNames::FRedirectTables& Tables = EnumNames::Redirects();
    // The tables are shared by every enumeration. The configuration is read on the first redirect
    // lookup of any of them and never again, even if it was unavailable then.
    if (!Tables.bRead) {
        ReadEnumRedirects();
        Tables.bRead = true;
    }
    const FString Text = Name.ToString();
    if (const TMap<FName, FName>* Entries = Tables.Entries.Find(GetFName())) {
        const FName* NewName = Entries->Find(Name);
        if (NewName == nullptr) {
            const FName FullName = EnumNames::ExistingName(GenerateFullEnumName(*Text));
            if (!FullName.IsNone()) NewName = Entries->Find(FullName);
        }
        // An entry redirect is final: a target that is no value is not tried any further.
        if (NewName != nullptr) return ValueNames.Find(*NewName);
    }
    if (const TMap<FString, FString>* Substrings = Tables.Substrings.Find(GetFName())) {
        for (const TPair<FString, FString>& Pair : *Substrings) {
            // Pairs are tried in reading order, and the first whose replacement names a value
            // wins.
            if (!Text.Contains(Pair.Key, ESearchCase::IgnoreCase)) continue;
            const FName Renamed = EnumNames::ExistingName(Text.Replace(*Pair.Key, *Pair.Value, ESearchCase::IgnoreCase));
            const int32 Index = Renamed.IsNone() ? INDEX_NONE : ValueNames.Find(Renamed);
            if (Index != INDEX_NONE) return Index;
        }
    }
    return INDEX_NONE;
}

void UEnum::ReadEnumRedirects() {
    if (GConfig == nullptr) return;
    FConfigSection* Section = GConfig->FindSection(u"/Script/Engine.Engine", false, true, GEngineIni);
    if (Section == nullptr) return;
    EnumNames::FRedirectTables& Tables = EnumNames::Redirects();
    for (const TPair<FName, FString>& Pair : *Section) {
        // Only keys named EnumRedirects, compared without case, are used, and a line without
        // EnumName= is skipped.
        if (FCString::Stricmp(*Pair.Key.ToString(), u"EnumRedirects") != 0) continue;
        const TCHAR* Line = *Pair.Value;
        FName EnumName;
        if (!FParseHelpers::ValueToName(Line, u"EnumName=", EnumName)) continue;
        FName OldEntry, NewEntry;
        // A line with both entry keys is an entry redirect, and any substring keys on it are
        // ignored.
        if (FParseHelpers::ValueToName(Line, u"OldEnumEntry=", OldEntry) && FParseHelpers::ValueToName(Line, u"NewEnumEntry=", NewEntry)) {
            Tables.Entries.FindOrAdd(EnumName).Add(OldEntry, NewEntry);
            continue;
        }
        FString OldSubstring, NewSubstring;
        if (FParseHelpers::ValueToString(Line, u"OldEnumSubstring=", OldSubstring) &&
            FParseHelpers::ValueToString(Line, u"NewEnumSubstring=", NewSubstring)) {
            Tables.Substrings.FindOrAdd(EnumName).Add(OldSubstring, NewSubstring);
        }
    }
}

FString UEnum::GetShortNameByIndex(int32 Index) const {
    if (!ValueNames.IsValidIndex(Index)) return FString();
    FString Text = ValueNames[Index].ToString();
    if (NameForm != 0) {
        const int32 Separator = Text.Find(u"::", ESearchCase::CaseSensitive);
        // Returns everything after the first "::", so "EColor::Red" gives "Red".
        if (Separator != INDEX_NONE) return Text.RightChop(Separator + 2);
    }
    return Text;
}

// ---- Stored form ----

void UEnum::SerializeToArchive(FArchive& Ar) {
    UField::SerializeToArchive(Ar);
    int32 Count = ValueNames.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // A stored count is outside input: refuse one the remaining data cannot hold.
        if (!Ar.CanLoadCount(Count, 1)) return;
        // The old names leave the owner table before the array is replaced by Count empty names,
        // which the loop below fills.
        RemoveNamesFromPrimaryLookup();
        ValueNames.Empty(Count);
        ValueNames.AddDefaulted(Count);
    }
    for (int32 Index = 0; Index < Count; ++Index) Ar.SerializeName(ValueNames[Index]);

    if (Ar.GetPackageFileVersion() >= EnumNames::VersionByteNameForm) {
        uint8 Form = NameForm != 0 ? 1 : 0;
        Ar << Form;
        // Any nonzero stored value becomes 1, so NameForm holds only 0 or 1 after serialization.
        NameForm = Form != 0 ? 1 : 0;
    } else {
        bool bNamespaced = NameForm != 0;
        Ar << bNamespaced;
        NameForm = bNamespaced ? 1 : 0;
    }

    // Archives that neither load nor save leave the owner table unchanged.
    if (Ar.IsLoading() || Ar.IsSaving()) {
        // A duplicate arrives with the source's qualified names. They are renamed to this object's
        // name before registering, so its entries differ from the source's.
        if (Ar.IsLoading() && (Ar.PortFlags & PPF_Duplicating)) RenameValuesAfterDuplication();
        AddNamesToPrimaryLookup();
    }
}
