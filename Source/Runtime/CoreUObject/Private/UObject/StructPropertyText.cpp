// The text of struct values: the member list "(A=1,B[1]=2)" written by UStruct::ExportMemberText
// and read one assignment at a time, and the struct kind's text around it.
#include "Misc/CString.h"
#include "Misc/Char.h"
#include "Misc/OutputDevice.h"
#include "UObject/ArrayProperty.h"
#include "UObject/DelegateProperty.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/Enum.h"
#include "UObject/PropertyAssignmentText.h"
#include "UObject/StructProperty.h"

namespace StructPropertyText {

FORCEINLINE const TCHAR* SkipWhitespace(const TCHAR* Buffer) {
    while (FChar::IsWhitespace(*Buffer)) ++Buffer;
    return Buffer;
}
// Unlike SkipWhitespace, this stops at line breaks, which SkipRestOfMember treats as the end of a
// member.
FORCEINLINE const TCHAR* SkipBlanks(const TCHAR* Buffer) {
    while (*Buffer == u' ' || *Buffer == u'\t') ++Buffer;
    return Buffer;
}

// Collects what value readers report, one line per message, for passing on as warnings.
class FMessageCollector : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        // Each message becomes one CRLF-terminated line, so PassOn can split the messages apart
        // again.
        Collected += Text;
        Collected += u"\r\n";
    }
    // Each non-empty line to Device as a warning; answers whether there was any.
    bool PassOn(FOutputDevice* Device) const {
        // Answers true even when Device is null, so callers still learn that a reader complained
        // and skip their own generic warning.
        if (Collected.IsEmpty()) return false;
        TArray<FString> Lines;
        // The true argument drops empty pieces between separators.
        Collected.ParseIntoArray(Lines, u"\r\n", true);
        if (Device != nullptr) {
            for (const FString& Line : Lines) Device->LogWithVerbosity(EVerbosityLevel::Warning, Line);
        }
        return true;
    }
    FString Collected;
};

template <typename... ArgTypes>
void Warn(FOutputDevice* Device, const TCHAR* Format, ArgTypes... Args) {
    // Warnings are dropped when there is no output device.
    if (Device != nullptr) Device->LogFormatWithVerbosity(EVerbosityLevel::Warning, Format, Args...);
}

enum class EArrayOperation { None, Empty, Add, Remove, RemoveIndex };

// Matches one of the dot operations at Buffer (blanks around it consumed); a word followed by a
// letter or digit is not a match.
EArrayOperation ReadOperation(const TCHAR*& Buffer) {
    // Entries are tried in order with a check on the following character, so for 'RemoveIndex' the
    // 'I' after 'Remove' rejects the Remove entry and the text reaches its own entry.
    static const struct {
        const TCHAR* Word;
        EArrayOperation Operation;
    } Operations[] = {{u"Empty", EArrayOperation::Empty},
                      {u"Add", EArrayOperation::Add},
                      {u"Remove", EArrayOperation::Remove},
                      {u"RemoveIndex", EArrayOperation::RemoveIndex}};
    const TCHAR* Start = SkipBlanks(Buffer);
    for (const auto& Entry : Operations) {
        const int32 Length = FCString::Strlen(Entry.Word);
        // The match ignores case, so 'add' and 'ADD' both match Add.
        if (FCString::Strnicmp(Start, Entry.Word, Length) == 0 && !FChar::IsAlnum(Start[Length])) {
            Buffer = SkipBlanks(Start + Length);
            return Entry.Operation;
        }
    }
    // When nothing matches, Buffer is left unchanged.
    return EArrayOperation::None;
}

// Consumes the next character (never the terminator) and answers it.
FORCEINLINE TCHAR TakeChar(const TCHAR*& Buffer) { return *Buffer ? *Buffer++ : TCHAR(0); }

const TCHAR* ApplyArrayOperation(const UArrayProperty* Array, void* ArrayValue, EArrayOperation Operation, const TCHAR* Buffer,
                                 const TCHAR* NameStart, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) {
    const UProperty* Inner = Array->Inner;
    FScriptArrayHelper Helper(Inner, ArrayValue);
    if (Operation == EArrayOperation::Empty) {
        // Empty clears the array before looking for '(', so the array is emptied even when the
        // parentheses are missing.
        Helper.EmptyValues(0);
        Buffer = SkipWhitespace(Buffer);
        if (TakeChar(Buffer) != u'(') return Buffer;
    } else {
        Buffer = SkipWhitespace(Buffer);
        // The other operations need '(', and without it they change nothing.
        if (TakeChar(Buffer) != u'(') return Buffer;
        Buffer = SkipWhitespace(Buffer);
        const TCHAR* const ValueStart = Buffer;
        if (Operation == EArrayOperation::Add) {
            // The element is added first so that Inner can import straight into its storage.
            const int32 Index = Helper.AddValues(1);
            const TCHAR* Result = Inner->ImportTextChecked(Buffer, Helper.GetRawPtr(Index), PortFlags, OwnerObject, ErrorText);
            if (Result == nullptr || Result == ValueStart) {
                Warn(ErrorText, u"Unable to parse parameter value '%s' in defaultproperties array operation: %s", ValueStart, NameStart);
                return ValueStart;
            }
            Buffer = Result;
        } else if (Operation == EArrayOperation::Remove) {
            // The value to remove is read into a constructed temporary of the element kind.
            FScriptArray TempStorage{nullptr, 0, 0};
            FScriptArrayHelper Temp(Inner, &TempStorage);
            Temp.AddValues(1);
            const TCHAR* Result = Inner->ImportTextChecked(Buffer, Temp.GetRawPtr(0), PortFlags, OwnerObject, ErrorText);
            if (Result == nullptr || Result == ValueStart) {
                if (ErrorText != nullptr) {
                    ErrorText->LogFormatWithVerbosity(EVerbosityLevel::Error,
                                                      u"Unable to parse parameter value '%s' in defaultproperties array operation: %s",
                                                      ValueStart, NameStart);
                }
                // The temporary element is destroyed on every exit so that its resources are
                // released.
                Temp.EmptyValues(0);
                return ValueStart;
            }
            bool bRemovedAny = false;
            // Index advances only past elements that do not match. After a removal the next
            // element moves into Index, so removing 5 from [5,5,7] leaves [7].
            for (int32 Index = 0; Index < Helper.Num();) {
                if (!Inner->Identical(Temp.GetRawPtr(0), Helper.GetRawPtr(Index), 0)) {
                    ++Index;
                    continue;
                }
                Helper.RemoveValues(Index, 1);
                bRemovedAny = true;
            }
            if (!bRemovedAny) Warn(ErrorText, u"%s.Remove(): Value not found in array", *Array->GetFName().ToString());
            Temp.EmptyValues(0);
            Buffer = Result;
        } else {
            // RemoveIndex takes everything up to ')' as the index text; for example, '2' gives 2,
            // and text that is not a number gives 0.
            const TCHAR* Digits = Buffer;
            while (*Buffer && *Buffer != u')') ++Buffer;
            // With no closing ')', the array is left untouched and reading stops at the
            // terminator.
            if (*Buffer == 0) return Buffer;
            const int32 Index = FCString::Atoi(*FString(int32(Buffer - Digits), Digits));
            // An index outside the array removes nothing.
            if (Index >= 0 && Index < Helper.Num()) Helper.RemoveValues(Index, 1);
        }
    }
    Buffer = SkipWhitespace(Buffer);
    // A closing ')' is consumed if present; if it is missing, what follows is left for
    // SkipRestOfMember.
    if (*Buffer == u')') ++Buffer;
    return Buffer;
}

// The dot operations on a multicast delegate member: "Empty()", "Add(Binding)", "Remove(Binding)".
const TCHAR* ApplyMulticastOperation(const UMulticastDelegateProperty* Property, void* ListValue, EArrayOperation Operation,
                                     const TCHAR* Buffer, const TCHAR* NameStart, UObject* OwnerObject, int32 PortFlags,
                                     FOutputDevice* ErrorText) {
    // Delegate lists have no index operation, so RemoveIndex consumes nothing more.
    if (Operation == EArrayOperation::RemoveIndex) return Buffer;
    Buffer = SkipWhitespace(Buffer);
    // Every delegate operation, Empty included, needs '(', and without it nothing changes.
    if (TakeChar(Buffer) != u'(') return Buffer;
    Buffer = SkipWhitespace(Buffer);
    if (Operation == EArrayOperation::Empty) {
        static_cast<FMulticastScriptDelegate*>(ListValue)->InvocationList.Empty();
    } else {
        const TCHAR* const ValueStart = Buffer;
        FMessageCollector Collector;
        const TCHAR* Result = Operation == EArrayOperation::Add
                                  ? Property->AddBindingFromText(Buffer, ListValue, PortFlags, OwnerObject, &Collector)
                                  : Property->RemoveBindingFromText(Buffer, ListValue, PortFlags, OwnerObject, &Collector);
        // The generic warning is given only when the binding reader reported nothing and also
        // failed or consumed nothing.
        if (!Collector.PassOn(ErrorText) && (Result == nullptr || Result == ValueStart)) {
            Warn(ErrorText, u"Unable to parse parameter value '%s' in defaultproperties multi-cast delegate operation: %s",
                 ValueStart, NameStart);
        }
        // On failure Buffer stays at the start of the value.
        if (Result != nullptr) Buffer = Result;
    }
    Buffer = SkipWhitespace(Buffer);
    if (*Buffer == u')') ++Buffer;
    return Buffer;
}

// Walks the member list's characters after an assignment up to the next ',' or ')' at depth 0
// (or a line break); null, with a message, for a bad quoted string or unbalanced parentheses.
const TCHAR* SkipRestOfMember(const TCHAR* Buffer, const TCHAR* Start, const FString& Name, FOutputDevice* ErrorText) {
    // Depth counts open parentheses, so the comma inside a nested value such as 'B=(X=1,Y=2)' does
    // not end the member.
    int32 Depth = 0;
    for (;;) {
        Buffer = SkipBlanks(Buffer);
        const TCHAR C = *Buffer;
        // A line break or the terminator ends the scan at any depth; the depth check after the
        // loop then decides the outcome.
        if (C == 0 || C == u'\n' || C == u'\r') break;
        if (Depth == 0 && (C == u')' || C == u',')) break;
        // Quoted strings are skipped whole, so ')' or ',' inside them are not taken as separators;
        // the quote must close on the same line.
        if (C == u'"') {
            const TCHAR* Quote = Buffer++;
            while (*Buffer && *Buffer != u'"' && *Buffer != u'\n' && *Buffer != u'\r') ++Buffer;
            if (*Buffer != u'"') {
                if (ErrorText) ErrorText->LogFormat(u"%sImportText (%s): Bad quoted string at: %s", u"", *Name, Quote);
                return nullptr;
            }
            ++Buffer;
            continue;
        }
        if (C == u'(') {
            ++Depth;
        } else if (C == u')' && --Depth < 0) {
            if (ErrorText) ErrorText->LogFormat(u"%sImportText (%s): Too many closing parenthesis in: %s", u"", *Name, Start);
            return nullptr;
        }
        ++Buffer;
    }
    // Stopping at a line break or the terminator with Depth above 0 means a nested value never
    // closed.
    if (Depth > 0) {
        if (ErrorText) ErrorText->LogFormat(u"%sImportText(%s): Not enough closing parenthesis in: %s", u"", *Name, Start);
        return nullptr;
    }
    return Buffer;
}

} // namespace StructPropertyText

namespace StructPropertyText {

// The subscript reader proper; bOutMalformed tells a subscript that was present but unreadable
// (its message already written) from a readable one or none.
int32 ReadSubscriptChecked(const TCHAR*& Buffer, FOutputDevice* ErrorText, bool& bOutMalformed) {
    // Starts as malformed; only the paths that find no subscript or return a usable index clear
    // it.
    bOutMalformed = true;
    const TCHAR* const Start = Buffer;
    Buffer = SkipWhitespace(Buffer);
    // With no '(' or '[' there is no subscript: the result is -1, and Buffer is left after the
    // skipped whitespace.
    if (*Buffer != u'(' && *Buffer != u'[') {
        bOutMalformed = false;
        return -1;
    }
    const TCHAR* const Subscript = ++Buffer;
    while (*Buffer && *Buffer != u')' && *Buffer != u']') {
        // An '=' before any closing bracket means the bracket is missing, as in 'A[1=5'.
        if (*Buffer == u'=') {
            Warn(ErrorText, u"Missing ')' in default properties subscript: %s", Start);
            return 0;
        }
        ++Buffer;
    }
    if (*Buffer == 0) {
        Warn(ErrorText, u"Missing ')' in default properties subscript: %s", Start);
        return 0;
    }
    // Either ')' or ']' closes either opener, so 'A(1]' reads as index 1.
    const FString Text(int32(Buffer - Subscript), Subscript);
    ++Buffer;
    if (Text.IsEmpty()) {
        Warn(ErrorText, u"Invalid subscript in default properties: %s", Start);
        return 0;
    }
    if (FChar::IsAlpha(Text[0])) {
        // A subscript that starts with a letter is looked up as an enum value name. Find mode
        // means a name not already in the name table matches no value.
        const FName ValueName(*Text, ENameFindMode::Find);
        const int32 Index = ValueName.IsNone() ? -1 : UEnum::LookupEnumName(ValueName);
        if (Index < 0) {
            Warn(ErrorText, u"Invalid subscript in default properties: %s", Start);
            return 0;
        }
        bOutMalformed = false;
        return Index;
    }
    if (FChar::IsDigit(Text[0])) {
        // A number past the int32 range (or at its top, where index + 1 overflows when a dynamic
        // array grows to hold the element) names no element.
        const int64 Number = FCString::Atoi64(*Text);
        if (Number >= int64(INT32_MAX)) {
            Warn(ErrorText, u"Invalid subscript in default properties: %s", Start);
            return 0;
        }
        bOutMalformed = false;
        // For example, '2147483646' is accepted as that index, while '2147483647' was rejected
        // above.
        return int32(Number);
    }
    // Any other first character, such as the '-' in '[-1]', makes the subscript invalid.
    Warn(ErrorText, u"Invalid subscript in default properties: %s", Start);
    return -1;
}

} // namespace StructPropertyText

int32 ReadAssignmentSubscript(const UStruct*, const TCHAR*& Buffer, FOutputDevice* ErrorText) {
    bool bMalformed = false;
    // The malformed flag is discarded: the caller gets -1 when there is no subscript and otherwise
    // whatever the checked reader returned, including 0 or -1 for a malformed subscript.
    return StructPropertyText::ReadSubscriptChecked(Buffer, ErrorText, bMalformed);
}

const TCHAR* ImportPropertyAssignment(const TCHAR* Buffer, void* Dest, const UStruct* Struct, UObject* OwnerObject,
                                      int32 PortFlags, FOutputDevice* ErrorText, TArray<FAssignedMember>& Assigned) {
    using namespace StructPropertyText;
    // The member name runs to the first '(', '.', '=' or '['. Trailing blanks are trimmed, so
    // 'Count =5' looks up 'Count'.
    const TCHAR* const NameStart = SkipBlanks(Buffer);
    const TCHAR* Str = NameStart;
    while (*Str && *Str != u'(' && *Str != u'.' && *Str != u'=' && *Str != u'[') ++Str;
    // Text containing none of those characters holds no assignment, and all of it is consumed.
    if (*Str == 0) return Str;
    int32 NameLength = int32(Str - NameStart);
    while (NameLength > 0 && (NameStart[NameLength - 1] == u' ' || NameStart[NameLength - 1] == u'\t')) --NameLength;
    // Find mode means an unknown name is not added to the name table; it simply matches no
    // property.
    const FName Name(*FString(NameLength, NameStart), ENameFindMode::Find);
    UProperty* Property = Name.IsNone() ? nullptr : Struct->FindPropertyNamed(Name);
    if (Property == nullptr) {
        Warn(ErrorText, u"Unknown property in %s: %s ", *Struct->GetFName().ToString(), NameStart);
        return Str;
    }
    // Members that take no part in text under these flags are skipped without a message, and
    // nothing past the name is consumed.
    if (!Property->TakesPartInText(PortFlags)) return Str;

    const bool bIsArray = HasAnyCastFlags(Property, CASTCLASS_ArrayProperty);
    if (*Str == u'.') {
        ++Str;
        // If the word after '.' is not an operation, Str stays just past the dot; the subscript
        // reader then finds none, and the '=' check reports the assignment.
        const EArrayOperation Operation = ReadOperation(Str);
        if (Operation != EArrayOperation::None) {
            if (HasAnyCastFlags(Property, CASTCLASS_MulticastDelegateProperty)) {
                return ApplyMulticastOperation(static_cast<const UMulticastDelegateProperty*>(Property),
                                               Property->ValueAddressIn(Dest), Operation, Str, NameStart, OwnerObject,
                                               PortFlags, ErrorText);
            }
            // Only dynamic arrays and multicast delegates take the dot operations.
            if (!bIsArray) return Str;
            return ApplyArrayOperation(static_cast<const UArrayProperty*>(Property), Property->ValueAddressIn(Dest), Operation, Str,
                                       NameStart, OwnerObject, PortFlags, ErrorText);
        }
    }

    bool bMalformedSubscript = false;
    const int32 Index = ReadSubscriptChecked(Str, ErrorText, bMalformedSubscript);
    // The index a malformed subscript stands for (0 or -1) is not the element the text meant:
    // assigning it would overwrite element 0 or the whole array, so the line assigns nothing.
    if (bMalformedSubscript) return Str;
    // Fixed arrays and single members must index within ArrayDim, so with ArrayDim 2, 'A[2]' is
    // rejected. Dynamic arrays accept any index and grow below.
    if (!bIsArray && Index >= Property->ArrayDim) {
        Warn(ErrorText, u"Out of bound array default property (%i/%i): %s", Index, Property->ArrayDim, NameStart);
        return Str;
    }
    const FAssignedMember Member{Property, Index};
    // Each property-and-index pair is assigned at most once per list, and the pair is recorded
    // before the '=' check. A member without a subscript records index -1, which is distinct from
    // 'A[0]'.
    if (Assigned.Contains(Member)) {
        Warn(ErrorText, u"redundant data: %s", NameStart);
        return Str;
    }
    Assigned.Add(Member);
    Str = SkipWhitespace(Str);
    if (TakeChar(Str) != u'=') {
        Warn(ErrorText, u"Missing '=' in default properties assignment: %s", NameStart);
        return Str;
    }
    Str = SkipWhitespace(Str);
    // An empty value, such as 'A=,' or 'A=)', assigns nothing and keeps the current value.
    if (*Str == 0 || *Str == u',' || *Str == u')') return Str;
    // The root object class's own name member is never assigned from text.
    if (Property->GetFName() == FName(u"Name") && Property->GetOuter() != nullptr &&
        Property->GetOuter()->GetFName() == FName(u"Object")) {
        return Str;
    }

    FMessageCollector Collector;
    const TCHAR* Result;
    if (bIsArray && Index >= 0) {
        const UProperty* Inner = static_cast<const UArrayProperty*>(Property)->Inner;
        FScriptArrayHelper Helper(Inner, Property->ValueAddressIn(Dest));
        // A dynamic array with a subscript grows to hold it; for example, 'Arr[3]=x' on a
        // one-element array adds 3 elements to reach 4, then imports into element 3.
        if (Helper.Num() < Index + 1) Helper.AddValues(Index + 1 - Helper.Num());
        Result = Inner->ImportTextChecked(Str, Helper.GetRawPtr(Index), PortFlags, OwnerObject, &Collector);
    } else {
        // Without a subscript, a dynamic array is imported whole; for other members, -1 becomes
        // element 0.
        Result = Property->ImportTextChecked(Str, Property->ValueAddressIn(Dest, Index < 0 ? 0 : Index), PortFlags, OwnerObject,
                                             &Collector);
    }
    // The value reader's own messages are passed on as warnings; the generic warning appears only
    // if it said nothing and also failed or consumed nothing.
    if (!Collector.PassOn(ErrorText) && (Result == nullptr || Result == Str)) {
        Warn(ErrorText, u"Invalid property value in defaults: %s", NameStart);
    }
    // On failure, parsing resumes at the start of the value, and SkipRestOfMember steps over it.
    return Result ? Result : Str;
}

void UStruct::ExportMemberText(FString& ValueStr, const void* Value, const void* Defaults, UObject* Parent, int32 PortFlags,
                               UObject* ExportRootScope) const {
    // Members of an atomic struct are compared with themselves, so none is left out for matching a
    // default and no default is passed on.
    const bool bAtomic = HasAnyCastFlags(this, CASTCLASS_ScriptStruct) && (static_cast<const UScriptStruct*>(this)->StructFlags & SF_Atomic);
    TArray<const UStruct*> Chain;
    // The chain is walked from the outermost super struct down, so inherited members are written
    // before the struct's own.
    for (const UStruct* Walk = this; Walk != nullptr; Walk = Walk->GetSuperStruct()) Chain.Add(Walk);
    const int32 ElementFlags = PortFlags | PPF_NestedValue;
    int32 Written = 0;
    for (int32 Level = Chain.Num() - 1; Level >= 0; --Level) {
        for (UField* Field = Chain[Level]->Children; Field != nullptr; Field = Field->Next) {
            if (!HasAnyCastFlags(Field, CASTCLASS_Property)) continue;
            const UProperty* Property = static_cast<const UProperty*>(Field);
            if (!Property->TakesPartInText(PortFlags)) continue;
            for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
                const void* Element = Property->ValueAddressIn(Value, Index);
                const void* Compare = bAtomic ? Element : (Defaults ? Property->ValueAddressIn(Defaults, Index) : nullptr);
                // Members equal to their default are left out. With no Defaults, Compare is null
                // and each kind's Identical compares against its empty value, so an empty string
                // member, for example, is not written.
                if (Compare != Element && Property->Identical(Element, Compare, uint32(ElementFlags))) continue;
                FString ElementText;
                Property->ExportTextItem(ElementText, Element, Compare == Element ? nullptr : Compare, Parent, ElementFlags,
                                         ExportRootScope);
                // The first member written opens the list with '(' and each later one adds ','. A
                // member with ArrayDim 2 writes 'B[1]=', while a single member writes 'A='.
                ValueStr += Written++ == 0 ? u"(" : u",";
                ValueStr += Property->ArrayDim == 1 ? FString::Printf(u"%s=", *Property->GetFName().ToString())
                                                    : FString::Printf(u"%s[%i]=", *Property->GetFName().ToString(), Index);
                ValueStr += ElementText;
            }
        }
    }
    // A struct with nothing written produces no text at all, not '()'.
    if (Written > 0) ValueStr += u")";
}

// ---- UStructProperty ----

void UStructProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                                     int32 PortFlags, UObject* ExportRootScope) const {
    // If the native exporter reports that it handled the value, export ends here; otherwise the
    // member list is written.
    if ((Struct->StructFlags & SF_NativeExportText) && Struct->NativeStructOps != nullptr &&
        Struct->NativeStructOps->ExportTextItem(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope)) {
        return;
    }
    Struct->ExportMemberText(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
}

const TCHAR* UStructProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                         FOutputDevice* ErrorText) const {
    return ImportMemberList(Buffer, Data, PortFlags, OwnerObject, ErrorText);
}

const TCHAR* UStructProperty::ImportMemberList(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                               FOutputDevice* ErrorText) const {
    using namespace StructPropertyText;
    if ((Struct->StructFlags & SF_NativeImportText) && Struct->NativeStructOps != nullptr) {
        const TCHAR* Native = Buffer;
        // If the native importer declines, reading continues from wherever it left Native, not
        // from the original buffer.
        if (Struct->NativeStructOps->ImportTextItem(Native, Data, PortFlags, OwnerObject, ErrorText)) return Native;
        Buffer = Native;
    }
    const TCHAR* const Start = Buffer;
    const FString Name = GetFName().ToString();
    // Anything other than '(' fails and returns null.
    if (*Buffer != u'(') {
        if (ErrorText) ErrorText->LogFormat(u"%sImportText (%s): Missing opening parenthesis: %s", u"", *Name, Start);
        return nullptr;
    }
    ++Buffer;
    // '()' is an empty list: nothing is assigned, and reading resumes just past the ')'.
    if (*Buffer == u')') return Buffer + 1;
    TArray<FAssignedMember> Assigned;
    // Members are read as nested values, so strings inside them must be quoted.
    const int32 MemberFlags = PortFlags | PPF_NestedValue;
    for (;;) {
        // Each round reads one assignment, and SkipRestOfMember then steps over whatever the
        // assignment left unread up to the next separator, so one failed member does not stop the
        // list.
        Buffer = ImportPropertyAssignment(Buffer, Data, Struct, OwnerObject, MemberFlags, ErrorText, Assigned);
        Buffer = SkipWhitespace(Buffer);
        Buffer = SkipRestOfMember(Buffer, Start, Name, ErrorText);
        if (Buffer == nullptr) return nullptr;
        Buffer = SkipWhitespace(Buffer);
        if (*Buffer == u',') {
            Buffer = SkipWhitespace(Buffer + 1);
            continue;
        }
        // Only ',' or ')' may follow a member. For example, '(A=1' ending at the terminator gives
        // the missing-parenthesis message and null.
        if (*Buffer == u')') return Buffer + 1;
        if (ErrorText) ErrorText->LogFormat(u"%sImportText (%s): Missing closing parenthesis: %s", u"", *Name, Start);
        return nullptr;
    }
}
