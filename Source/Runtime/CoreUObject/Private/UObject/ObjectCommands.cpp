/*
 * Implements console commands that inspect and change reflected properties. ExecObjectCommand
 * tests the first word against GET, LISTPROPS, GETALL, GETALLSTATE, SET and SETNOPEC in that order
 * and passes the rest of the line to a handler; anything else goes to the registered exec
 * handlers. Handlers read class and property names as tokens and look them up without creating
 * names. They print values through ExportTextItem with transient properties included. GETALL and
 * GETALLSTATE walk the whole object array through filters, while SET imports text into one named
 * object or, when the name is a class, applies it through ApplyPropertyTextToAllObjects.
 */
#include "UObject/ObjectCommands.h"

#include "Misc/CoreGlobals.h"
#include "Misc/Exec.h"
#include "Misc/FeedbackContext.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"
#include "UObject/PropertyPortText.h"
#include "UObject/StructProperty.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

namespace ObjectCommandsDetail {

// Values are exported with transient properties included.
constexpr int32 CommandExportPortFlags = PPF_WithTransient;
// Console tokens: class, object and property names are at most 256 characters.
constexpr int32 CommandTokenSize = 256;

// Indexed by bit number: entry N names flag bit N, and GetPropertyFlagNames reads bits 0 to 49
// through it.
constexpr const TCHAR* PropertyFlagNames[50] = {
    u"CPF_Edit",
    u"CPF_ConstParm",
    u"CPF_BlueprintVisible",
    u"CPF_ExportObject",
    u"CPF_BlueprintReadOnly",
    u"CPF_Net",
    u"CPF_EditFixedSize",
    u"CPF_Parm",
    u"CPF_OutParm",
    u"CPF_ZeroConstructor",
    u"CPF_ReturnParm",
    u"CPF_DisableEditOnTemplate",
    u"0x0000000000001000",
    u"CPF_Transient",
    u"CPF_Config",
    u"0x0000000000008000",
    u"CPF_DisableEditOnInstance",
    u"CPF_EditConst",
    u"CPF_GlobalConfig",
    u"CPF_InstancedReference",
    u"0x0000000000100000",
    u"CPF_DuplicateTransient",
    u"CPF_SubobjectReference",
    u"0x0000000000800000",
    u"CPF_SaveGame",
    u"CPF_NoClear",
    u"0x0000000004000000",
    u"CPF_ReferenceParm",
    u"CPF_BlueprintAssignable",
    u"CPF_Deprecated",
    u"CPF_IsPlainOldData",
    u"CPF_RepSkip",
    u"CPF_RepNotify",
    u"CPF_Interp",
    u"CPF_NonTransactional",
    u"CPF_EditorOnly",
    u"CPF_NoDestructor",
    u"0x0000002000000000",
    u"CPF_AutoWeak",
    u"CPF_ContainsInstancedReference",
    u"CPF_AssetRegistrySearchable",
    u"CPF_SimpleDisplay",
    u"CPF_AdvancedDisplay",
    u"CPF_Protected",
    u"CPF_BlueprintCallable",
    u"CPF_BlueprintAuthorityOnly",
    u"CPF_TextExportTransient",
    u"CPF_NonPIEDuplicateTransient",
    u"CPF_ExposeOnSpawn",
    u"CPF_PersistentInstance",
};

// One token into Out; false when there is none.
bool ReadCommandToken(const TCHAR*& Cursor, FString& Out) {
    // Each token passes through a fixed buffer of CommandTokenSize characters before it becomes an
    // FString.
    TCHAR Buffer[CommandTokenSize];
    if (!FParseHelpers::TokenToBuffer(Cursor, Buffer, CommandTokenSize, true)) return false;
    Out = FString(Buffer);
    return true;
}

UClass* FindClassNamed(const FString& Name) {
    // Searches every package for a class with this name; the result is null when none is found.
    return static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, *Name));
}

// Names nobody has made cannot name a property: look them up without adding them.
UProperty* FindPropertyByText(const UStruct* Struct, const FString& Name) {
    if (Struct == nullptr || Name.IsEmpty()) return nullptr;
    // Find mode returns None for a name that is not yet in the table, which ends the lookup
    // without adding the name.
    const FName PropertyName(*Name, ENameFindMode::Find);
    return PropertyName.IsNone() ? nullptr : Struct->FindPropertyNamed(PropertyName);
}

// Exports one element with no default value to compare against, using the command port flags.
FString ExportElement(const UProperty* Property, const void* Value, UObject* Owner) {
    FString Text;
    Property->ExportTextItem(Text, Value, nullptr, Owner, CommandExportPortFlags);
    return Text;
}

void SkipSpaces(const TCHAR*& Cursor) {
    while (*Cursor == u' ') ++Cursor;
}

// Walks the whole outer chain, not just the direct outer; an object does not count as its own
// outer.
bool IsInsideOuter(const UObject* Object, const UObject* Outer) {
    for (const UObject* It = Object->GetOuter(); It != nullptr; It = It->GetOuter()) {
        if (It == Outer) return true;
    }
    return false;
}

// ---- GET ----
void HandleGet(const TCHAR* Cursor, FOutputDevice& Ar) {
    FString ClassName;
    FString PropertyName;
    if (!ReadCommandToken(Cursor, ClassName)) return;
    UClass* Class = FindClassNamed(ClassName);
    if (Class == nullptr || !ReadCommandToken(Cursor, PropertyName)) return;
    UProperty* Property = FindPropertyByText(Class, PropertyName);
    if (Property == nullptr) return;
    UObject* Defaults = Class->ClassDefaultObject;
    if (Defaults != nullptr && Class->StructSize != 0) {
        Ar.Log(ExportElement(Property, Property->ValueAddressIn(Defaults), Defaults));
    } else {
        Ar.Log(u"");
    }
}

// ---- LISTPROPS ----
struct FPatternSegment {
    FString Text;
    bool bStar = false; // the wildcard after the text: '*' (true) or '?' (false)
};

// Splits at each * or ?, taking whichever comes first, and records the text before it along with
// the wildcard that follows. Example: A?C gives {A, ?} and then, because text remains, {C} with
// bEndsInText true; Foo* gives only {Foo, *} with bEndsInText false.
void SplitPattern(const FString& Pattern, TArray<FPatternSegment>& Segments, bool& bEndsInText) {
    FString Rest = Pattern;
    for (;;) {
        const int32 Star = Rest.Find(u"*");
        const int32 Question = Rest.Find(u"?");
        if (Star < 0 && Question < 0) break;
        const bool bStarFirst = Question < 0 || (Star >= 0 && Star < Question);
        const int32 At = bStarFirst ? Star : Question;
        Segments.Add(FPatternSegment{Rest.Left(At), bStarFirst});
        Rest = Rest.Mid(At + 1);
    }
    bEndsInText = !Rest.IsEmpty();
    if (bEndsInText) Segments.Add(FPatternSegment{Rest, false});
}

// Matching ignores case. The first text must start the name, text after a ? must begin exactly one
// character later, and text after a * may begin anywhere further on. Example: A?C matches abc,
// Foo* matches FooBar, and a pattern with no wildcard must equal the whole name.
bool MatchesPattern(const FString& Name, const TArray<FPatternSegment>& Segments, bool bEndsInText) {
    FString Remaining = Name;
    for (int32 Index = 0; Index < Segments.Num(); ++Index) {
        const FPatternSegment& Segment = Segments[Index];
        if (Segment.Text.IsEmpty()) continue;
        const int32 At = Remaining.Find(Segment.Text, ESearchCase::IgnoreCase);
        if (At < 0) return false;
        if (Index == 0) {
            if (At != 0) return false;
        } else if (!Segments[Index - 1].bStar && At != 1) {
            return false;
        }
        Remaining = Remaining.Mid(At + Segment.Text.Len());
    }
    // Trailing text must end the name. Otherwise a final * accepts any remainder and a final ?
    // exactly one character, so Ab? matches Abc but not Abcd, and * alone matches everything.
    if (bEndsInText) return Remaining.IsEmpty();
    return (Segments.Num() > 0 && Segments.Last().bStar) || Remaining.Len() == 1;
}

// Struct properties report the struct name, class properties report class<Meta>, and other object
// properties report the referenced class. Anything else reports the property's own class name. A
// property carrying several of these cast flags takes the first branch that matches.
FString DescribePropertyType(const UProperty* Property) {
    if (HasAnyCastFlags(Property, CASTCLASS_StructProperty)) {
        const UScriptStruct* Struct = static_cast<const UStructProperty*>(Property)->Struct;
        return Struct ? Struct->GetFName().ToString() : FString(u"None");
    }
    if (HasAnyCastFlags(Property, CASTCLASS_ClassProperty)) {
        const UClass* Meta = static_cast<const UClassProperty*>(Property)->MetaClass;
        return FString::Printf(u"class<%s>", Meta ? *Meta->GetFName().ToString() : u"None");
    }
    if (HasAnyCastFlags(Property, CASTCLASS_ObjectPropertyBase)) {
        const UClass* Referred = static_cast<const UObjectPropertyBase*>(Property)->PropertyClass;
        return Referred ? Referred->GetFName().ToString() : FString(u"None");
    }
    return Property->GetClass()->GetFName().ToString();
}

// Prints every property's layout and flags first, whatever the pattern. It then prints a list
// numbered from 0 of only the names the pattern matches, or "- No matches".
void HandleListProps(const TCHAR* Cursor, FOutputDevice& Ar) {
    FString ClassName;
    FString Pattern;
    UClass* Class = nullptr;
    if (!ReadCommandToken(Cursor, ClassName) || (Class = FindClassNamed(ClassName)) == nullptr ||
        !ReadCommandToken(Cursor, Pattern)) {
        Ar.Log(u"- No matches");
        return;
    }
    TArray<FPatternSegment> Segments;
    bool bEndsInText = false;
    SplitPattern(Pattern, Segments, bEndsInText);

    // Both walks include inherited and deprecated properties, so the two listings cover the same
    // set.
    const uint32 WalkOptions = FFieldWalk::IncludeSupers | FFieldWalk::IncludeDeprecated;
    for (FFieldWalk It(Class, CASTCLASS_Property, WalkOptions); It; ++It) {
        const UProperty* Property = static_cast<const UProperty*>(*It);
        const FString Layout = FString::Printf(u"%s at offset %d; %dx %d bytes of type %s",
                                               *Property->GetFName().ToString(), Property->Offset, Property->ArrayDim,
                                               Property->ElementSize, *Property->GetClass()->GetFName().ToString());
        Ar.LogFormat(u"    Prop %s", *Layout);
        for (const TCHAR* Flag : GetPropertyFlagNames(Property->PropertyFlags)) Ar.LogFormat(u"      Flag %s", Flag);
    }
    int32 Matches = 0;
    for (FFieldWalk It(Class, CASTCLASS_Property, WalkOptions); It; ++It) {
        const UProperty* Property = static_cast<const UProperty*>(*It);
        const FString Name = Property->GetFName().ToString();
        if (!MatchesPattern(Name, Segments, bEndsInText)) continue;
        Ar.LogFormat(u"%i) %s (%s)", Matches++, *Name, *DescribePropertyType(Property));
    }
    if (Matches == 0) Ar.Log(u"- No matches");
}

// ---- GETALL ----
void HandleGetAll(const TCHAR* Cursor, FOutputDevice& Ar) {
    FString ClassName;
    if (!ReadCommandToken(Cursor, ClassName)) return;
    UClass* Class = FindClassNamed(ClassName);
    if (Class == nullptr) return;
    FString PropertyName;
    // The property token is optional: a missing or unknown name leaves Property null, and only
    // object names are listed.
    ReadCommandToken(Cursor, PropertyName);
    UProperty* Property = FindPropertyByText(Class, PropertyName);

    UObject* Outer = nullptr;
    // An OUTER= that is present but does not resolve ends the command with no output.
    if (FParseHelpers::FindWord(Cursor, u"OUTER=") != nullptr &&
        !ParseObjectReference(Cursor, u"OUTER=", UObject::StaticClass(), Outer, ANY_PACKAGE)) {
        return;
    }
    FName ObjectName;
    const bool bByName = FParseHelpers::ValueToName(Cursor, u"NAME=", ObjectName);
    const bool bShowDefaults = FParseHelpers::MatchCommand(Cursor, u"SHOWDEFAULTS");
    const bool bShowPendingKills = FParseHelpers::MatchCommand(Cursor, u"SHOWPENDINGKILLS");
    const bool bDetailed = FParseHelpers::MatchCommand(Cursor, u"DETAILED");

    int32 Count = 0;
    for (FObjectArrayRawIterator It; It; ++It) {
        UObject* Object = static_cast<UObject*>(*It);
        // Records still waiting for their registration to complete have no class yet.
        if (Object->GetClass() == nullptr) continue;
        if (Outer != nullptr && !IsInsideOuter(Object, Outer)) continue;
        // Default objects, and everything inside them, stay hidden unless SHOWDEFAULTS is given.
        if (!bShowDefaults && Object->OuterChainHasAnyFlags(RF_ClassDefaultObject)) continue;
        if (bByName && Object->GetFName() != ObjectName) continue;
        if (!bShowPendingKills && Object->IsPendingKill()) continue;
        if (!Object->IsA(Class)) continue;

        const FString FullName = Object->GetClassAndPathName();
        // Numbers count only the objects that passed every filter, starting from 0.
        const int32 Number = Count++;
        if (Property == nullptr) {
            if (bDetailed) {
                Ar.LogFormat(u"%i) %s %s", Number, *FullName, *Object->GetDetailedInfoText());
            } else {
                Ar.LogFormat(u"%i) %s", Number, *FullName);
            }
            continue;
        }
        const FString PropertyText = Property->GetFName().ToString();
        const bool bDynamicArray = HasAnyCastFlags(Property, CASTCLASS_ArrayProperty);
        // Static and dynamic arrays print a header line, then one indexed line per element; an
        // empty dynamic array prints only the header.
        if (Property->ArrayDim > 1 || bDynamicArray) {
            Ar.LogFormat(u"%i) %s.%s =", Number, *FullName, *PropertyText);
            TArray<FString> Elements;
            if (bDynamicArray) {
                const UProperty* Inner = static_cast<const UArrayProperty*>(Property)->Inner;
                if (Inner != nullptr) {
                    FScriptArrayHelper Helper(Inner, Property->ValueAddressIn(Object));
                    for (int32 Index = 0; Index < Helper.Num(); ++Index) {
                        Elements.Add(ExportElement(Inner, Helper.GetRawPtr(Index), Object));
                    }
                }
            } else {
                for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
                    Elements.Add(ExportElement(Property, Property->ValueAddressIn(Object, Index), Object));
                }
            }
            for (int32 Index = 0; Index < Elements.Num(); ++Index) {
                if (bDetailed) {
                    Ar.LogFormat(u"\t%i: %s %s", Index, *Elements[Index], *Object->GetDetailedInfoText());
                } else {
                    Ar.LogFormat(u"\t%i: %s", Index, *Elements[Index]);
                }
            }
            continue;
        }
        const FString Value = ExportElement(Property, Property->ValueAddressIn(Object), Object);
        if (bDetailed) {
            Ar.LogFormat(u"%i) %s.%s = %s %s", Number, *FullName, *PropertyText, *Value, *Object->GetDetailedInfoText());
        } else {
            Ar.LogFormat(u"%i) %s.%s = %s", Number, *FullName, *PropertyText, *Value);
        }
    }
}

// ---- GETALLSTATE ----
void HandleGetAllState(const TCHAR* Cursor, FOutputDevice& Ar) {
    FString ClassName;
    if (!ReadCommandToken(Cursor, ClassName)) return;
    UClass* Class = FindClassNamed(ClassName);
    if (Class == nullptr) return;
    const bool bShowPendingKills = FParseHelpers::MatchCommand(Cursor, u"SHOWPENDINGKILLS");
    int32 Count = 0;
    for (FObjectArrayRawIterator It; It; ++It) {
        UObject* Object = static_cast<UObject*>(*It);
        if (Object->GetClass() == nullptr || Object->HasAnyFlags(RF_ClassDefaultObject) || !Object->IsA(Class)) continue;
        if (!bShowPendingKills && Object->IsPendingKill()) continue;
        Ar.LogFormat(u"%i) %s", Count++, *Object->GetClassAndPathName());
    }
}

} // namespace ObjectCommandsDetail

// Example: flags 3 give CPF_Edit and CPF_ConstParm; bits 50 and above are never named.
TArray<const TCHAR*> GetPropertyFlagNames(uint64 Flags) {
    TArray<const TCHAR*> Names;
    for (int32 Bit = 0; Bit < 50; ++Bit) {
        if (Flags & (uint64(1) << Bit)) Names.Add(ObjectCommandsDetail::PropertyFlagNames[Bit]);
    }
    return Names;
}

// When the target token names a class, the value text goes to ApplyPropertyTextToAllObjects for
// that class. Otherwise the text is imported into the single object with that name, and warnings
// go to WarningOutputDevice. A class therefore wins over an object of the same name. An unknown
// name or property ends the command silently.
void SetPropertyFromCommand(const TCHAR* Args, FOutputDevice& Ar, bool bNotify) {
    using namespace ObjectCommandsDetail;
    (void)Ar;
    (void)bNotify;
    const TCHAR* Cursor = Args;
    FString TargetName;
    FString PropertyName;
    if (!ReadCommandToken(Cursor, TargetName) || !ReadCommandToken(Cursor, PropertyName)) return;

    if (UClass* Class = FindClassNamed(TargetName)) {
        UProperty* Property = FindPropertyByText(Class, PropertyName);
        if (Property == nullptr) return;
        // Spaces between the property name and the value are skipped so the import starts on the
        // value itself.
        SkipSpaces(Cursor);
        ApplyPropertyTextToAllObjects(Cursor, Class, Property);
        return;
    }
    UObject* Object = StaticFindObject(UObject::StaticClass(), ANY_PACKAGE, *TargetName);
    if (Object == nullptr) return;
    UProperty* Property = FindPropertyByText(Object->GetClass(), PropertyName);
    if (Property == nullptr) return;
    SkipSpaces(Cursor);
    Property->ImportTextChecked(Cursor, Property->ValueAddressIn(Object), 0, Object, WarningOutputDevice);
}

// Returns true for every listed command, even when its handler printed nothing; any other text
// goes to StaticExec, and its result is returned.
bool UObject::ExecObjectCommand(const TCHAR* Cmd, FOutputDevice& Ar) {
    using namespace ObjectCommandsDetail;
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"GET")) {
        HandleGet(Cursor, Ar);
    } else if (FParseHelpers::MatchCommand(Cursor, u"LISTPROPS")) {
        HandleListProps(Cursor, Ar);
    } else if (FParseHelpers::MatchCommand(Cursor, u"GETALL")) {
        HandleGetAll(Cursor, Ar);
    } else if (FParseHelpers::MatchCommand(Cursor, u"GETALLSTATE")) {
        HandleGetAllState(Cursor, Ar);
    } else if (FParseHelpers::MatchCommand(Cursor, u"SET")) {
        SetPropertyFromCommand(Cursor, Ar, true);
    } else if (FParseHelpers::MatchCommand(Cursor, u"SETNOPEC")) {
        SetPropertyFromCommand(Cursor, Ar, false);
    } else {
        return FRegisteredExec::StaticExec(nullptr, Cmd, Ar);
    }
    return true;
}
