// UEnum: a reflected enumeration, the ordered list of its value names (the value of the name at
// position i is i), ending with a generated "_MAX" marker. Every value name of every enumeration
// is also entered in one process-wide map from value name to enumeration, so text such as a
// configuration value can be resolved without knowing its enumeration; the first enumeration
// to register a name owns it. Value names renamed after content was saved are followed through
// the redirects of the engine ini. Game thread (and loading code acting for it); nothing here
// is locked.
#pragma once

#include "UObject/Class.h"

class FText;

class UEnum : public UField {
    DECLARE_OBJECT_CLASS(UEnum, UField)
    // Leaves the value-name map (only the entries that point here).
    ~UEnum() override;

    // The field part, the names (int32 count, then each name), then the name form: one byte
    // from package version 390 on, a 4-byte boolean before. Loading or saving then enters the
    // names in the value-name map; a duplicating load first renames them to this enumeration.
    void SerializeToArchive(FArchive& Ar) override;

    // ---- Dispatch table: slots appended after UField's ----
    // Maps a stored value to the current one; the base answers it unchanged.
    virtual int64 RemapLoadedValue(FArchive& Ar, int64 Value) const;
    // For a namespaced enumeration a short name (without "::") gets "<EnumName>::" in front;
    // any other text is answered as it is.
    virtual FString GenerateFullEnumName(const TCHAR* InEnumName) const;
    // A text made from the short name of the value at Index (empty out of range).
    virtual FText GetDisplayTextOfValue(int32 Index) const;

    // ---- Name operations ----
    // Replaces the names and the form (non-zero: namespaced), keeping the value-name map up to
    // date; answers GenerateMaxEnum.
    bool SetValueNames(const TArray<FName>& InNames, int32 InNameForm);
    // Makes sure the list ends with its "_MAX" name (prefix + "_MAX" in the full form). False
    // when the list holds it somewhere else, or when another enumeration already owns that
    // name (then the list is left as it is).
    bool GenerateMaxEnum();
    // The longest common leading text of the names cut before its last '_'; the enumeration's
    // own name when that leaves nothing. Empty for an empty list.
    FString GenerateEnumPrefix() const;
    // The last name's text before its first "::"; empty when it has none.
    FString GetEnumTypePrefixFromValues() const;
    void AddNamesToPrimaryLookup();
    void RemoveNamesFromPrimaryLookup();
    // Renames every value after a duplication: the old type prefix (GetEnumTypePrefixFromValues)
    // becomes this enumeration's name. Nothing when the names carry no prefix.
    void RenameValuesAfterDuplication();

    // ---- Lookups (all answer -1 when nothing is found) ----
    // The index of Name in the enumeration that owns it in the value-name map; that
    // enumeration goes to OutEnum when asked (null when none).
    static int32 LookupEnumName(FName Name, UEnum** OutEnum = nullptr);
    // Skips white space and reads the longest run of letters, digits and '_' at Str; when an
    // enumeration owns that name, moves Str past it and answers its index. The word is never
    // added to the name table; on a miss Str stays where it was.
    static int32 ParseEnum(const TCHAR*& Str);
    // The index of Name in this list: exact, then (namespaced, short name given) in its full
    // form, then through the redirects.
    int32 FindEnumIndex(FName Name) const;
    // The index Name reaches through this enumeration's entry redirect (which wins even when
    // its target is missing) or else its first substring redirect whose result is a value.
    int32 FindEnumRedirects(FName Name) const;
    // The lookup names the rest of the engine uses for the three lookups above.
    int32 FindNameIndex(FName Name) const { return FindEnumIndex(Name); }
    static int32 LookupValueName(FName Name, UEnum** OutEnum = nullptr) { return LookupEnumName(Name, OutEnum); }
    static int32 ParseValueName(const TCHAR*& Str) { return ParseEnum(Str); }
    // Adds the "EnumRedirects" entries of section "/Script/Engine.Engine" of the engine ini to
    // the redirect tables. The first redirect lookup of the process runs it once by itself.
    static void ReadEnumRedirects();

    // The name at Index without its "EnumName::" part; empty out of range.
    FString GetShortNameByIndex(int32 Index) const;
    FORCEINLINE int32 NumNames() const { return ValueNames.Num(); }
    FORCEINLINE FName GetNameByIndex(int32 Index) const {
        return ValueNames.IsValidIndex(Index) ? ValueNames[Index] : FName();
    }
    FORCEINLINE bool IsNamespaced() const { return NameForm != 0; }

    // The enumeration's C++ type text; empty unless registration gave one.
    FString TypeText;
    // In value order; the last one is the "_MAX" marker.
    TArray<FName> ValueNames;
    // 0: plain names ("A_One"); non-zero: namespaced ("EAxis::X").
    int32 NameForm = 0;
};
