/*
 * Turns property values to and from text: a small tokenizer reads bare or dotted identifiers and
 * quoted strings with backslash escapes, and the shared UProperty members decide whether a
 * property may be imported, whether it takes part in text at all, and whether it is written when
 * it equals its default. ApplyPropertyTextToAllObjects feeds one text into a property of every
 * live object of a class through ImportTextChecked, so the config check runs for each object.
 * While GIsPlayInEditorWorld is set, only objects inside play-in-editor packages are changed.
 */
#include "UObject/PropertyPortText.h"

#include "Misc/Char.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "UObject/Package.h"
#include "UObject/Property.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

bool GIsPlayInEditorWorld = false;

namespace PropertyPortText {

// Package flag of packages made for play in the editor.
constexpr uint32 PackageFlagPlayInEditor = 0x00100000;

// Maps a hexadecimal digit to its value and any other character to 0, so a malformed escape still
// yields a code instead of stopping the read.
FORCEINLINE int32 HexValueOrZero(TCHAR C) {
    const int32 Value = FChar::HexDigitValue(C);
    return Value < 0 ? 0 : Value;
}

// An identifier starts with an ASCII letter or digit or any character above 255; dotted mode also
// lets it start with '/'.
FORCEINLINE bool StartsIdentifier(TCHAR C, bool bDotted) { return FChar::IsAlnum(C) || C > 255 || (bDotted && C == u'/'); }

// Besides letters, digits and wide characters, '+', '-' and '_' continue an identifier; dotted
// mode adds '.', '/' and ':' so a path with those separators reads as one token.
FORCEINLINE bool ContinuesIdentifier(TCHAR C, bool bDotted) {
    if (FChar::IsAlnum(C) || C > 255 || C == u'+' || C == u'-' || C == u'_') return true;
    return bDotted && (C == u'.' || C == u'/' || C == u':');
}

// Buffer points at the opening quote. Returns the position after the closing quote, or nullptr if
// the text ends or a line break comes first; on nullptr, Out may already hold part of the string.
const TCHAR* ReadQuotedToken(const TCHAR* Buffer, FString& Out) {
    ++Buffer;
    for (;;) {
        const TCHAR C = *Buffer;
        if (C == 0 || C == u'\n' || C == u'\r') return nullptr;
        if (C == u'"') return Buffer + 1;
        if (C != u'\\') {
            Out.AppendChar(C);
            ++Buffer;
            continue;
        }
        const TCHAR Escaped = Buffer[1];
        switch (Escaped) {
        case 0: return nullptr;
        case u'\\': Out.AppendChar(u'\\'); break;
        case u'"': Out.AppendChar(u'"'); break;
        case u'\'': Out.AppendChar(u'\''); break;
        case u'n': Out.AppendChar(u'\n'); break;
        case u'r': Out.AppendChar(u'\r'); break;
        // Written for a tab by FString::EscapeCharacters; taken as a hexadecimal code it would
        // drop the tab and swallow the character after it.
        case u't': Out.AppendChar(u'\t'); break;
        // Any other escape reads two hexadecimal digits, Buffer[1] and Buffer[2]: "\41" gives
        // 4*16+1 = 65. Non-digits count as 0, and a resulting code of 0 is dropped instead of
        // appended.
        default: {
            if (Buffer[2] == 0) return nullptr;
            const TCHAR Code = TCHAR(HexValueOrZero(Buffer[1]) * 16 + HexValueOrZero(Buffer[2]));
            if (Code != 0) Out.AppendChar(Code);
            Buffer += 3;
            continue;
        }
        }
        // Steps over the backslash and the single escape letter handled above.
        Buffer += 2;
    }
}

} // namespace PropertyPortText

// A quoted string is unescaped, an identifier is copied whole, and anything else yields one
// character.
const TCHAR* ReadToken(const TCHAR* Buffer, FString& Out, bool bDotted) {
    if (*Buffer == u'"') return PropertyPortText::ReadQuotedToken(Buffer, Out);
    if (PropertyPortText::StartsIdentifier(*Buffer, bDotted)) {
        const TCHAR* Start = Buffer;
        while (PropertyPortText::ContinuesIdentifier(*Buffer, bDotted)) ++Buffer;
        Out.AppendChars(Start, int32(Buffer - Start));
        return Buffer;
    }
    // A lone character is appended but Buffer is returned where it was; at the end of the text
    // nothing is appended.
    if (*Buffer != 0) Out.AppendChar(*Buffer);
    return Buffer;
}

void ApplyPropertyTextToAllObjects(const TCHAR* Text, UClass* Class, UProperty* Property) {
    if (Class == nullptr || Property == nullptr) return;
    // RF_PendingKill objects are excluded from the walk.
    for (FObjectArrayIterator It(Class, false, RF_PendingKill); It; ++It) {
        UObject* Object = static_cast<UObject*>(*It);
        if (GIsPlayInEditorWorld) {
            UObject* Outermost = Object->GetOutermostObject();
            // Objects with no package at the top, or one without the play-in-editor flag, are left
            // unchanged.
            if (!IsPackageObject(Outermost) ||
                !static_cast<UPackage*>(Outermost)->HasAnyPackageFlags(PropertyPortText::PackageFlagPlayInEditor)) {
                continue;
            }
        }
        // Each object gets the text written at this property's address inside it, with port flags
        // 0, so a config property is not rejected here; problems go to the warning device.
        Property->ImportTextChecked(Text, Property->ValueAddressIn(Object), 0, Object, WarningOutputDevice);
    }
}

// ---- The shared members of UProperty ----

const TCHAR* UProperty::ImportTextChecked(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                          FOutputDevice* ErrorText) const {
    // A null buffer and a refused import both give nullptr, the same result as a failed parse.
    if (Buffer == nullptr || !CheckImportAllowed(PortFlags, ErrorText)) return nullptr;
    return ImportText(Buffer, Data, PortFlags, OwnerObject, ErrorText);
}

bool UProperty::CheckImportAllowed(int32 PortFlags, FOutputDevice* ErrorText) const {
    // Rejection happens only when the caller asks for it and the property carries CPF_Config.
    if ((PortFlags & PPF_RejectConfigProperties) && HasAnyPropertyFlags(CPF_Config)) {
        if (ErrorText != nullptr) {
            ErrorText->LogFormat(u"Import failed for '%s': property is %s (Check to see if the property is listed in the "
                                 u"DefaultProperties.  It should only be listed in the specific .ini/.int file)",
                                 *GetFName().ToString(), u"config");
        }
        return false;
    }
    return true;
}

bool UProperty::TakesPartInText(int32 PortFlags) const {
    // A property with no storage, such as ArrayDim 0, never takes part.
    if (ArrayDim * ElementSize <= 0) return false;
    // Reading defaults or asking for transients lifts the transient exclusions below.
    const bool bTransientAllowed = (PortFlags & (PPF_ReadingDefaults | PPF_WithTransient)) != 0;
    if (HasAnyPropertyFlags(CPF_Transient) && !bTransientAllowed) return false;
    if ((PortFlags & PPF_ClipboardCopy) && HasAnyPropertyFlags(CPF_DuplicateTransient | CPF_TextExportTransient) &&
        !bTransientAllowed) {
        return false;
    }
    // Properties transient outside play duplication are kept only when PPF_DuplicatingForPlay is
    // set.
    if (!(PortFlags & PPF_DuplicatingForPlay) && HasAnyPropertyFlags(CPF_NonPIEDuplicateTransient)) return false;
    if ((PortFlags & PPF_InstancedReferencesOnly) &&
        !HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference)) {
        return false;
    }
    if ((PortFlags & PPF_EditableOnly) && !HasAnyPropertyFlags(CPF_Edit)) return false;
    return true;
}

bool UProperty::ExportTextUnlessDefault(FString& ValueStr, const void* PropertyValue, const void* DefaultValue,
                                        UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const {
    // Passing the same pointer as value and default skips the comparison, so the value is always
    // exported.
    if (PropertyValue != DefaultValue && Identical(PropertyValue, DefaultValue, uint32(PortFlags))) return false;
    ExportTextItem(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
    return true;
}
