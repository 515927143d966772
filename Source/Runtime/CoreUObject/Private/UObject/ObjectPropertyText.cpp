// The text forms of object, class, weak and interface references.
#include "Misc/Char.h"
#include "Misc/OutputDevice.h"
#include "UObject/ObjectProperty.h"
#include "UObject/PropertyPortText.h"
#include "UObject/UObjectGlobals.h"

namespace ObjectPropertyText {

// True when any character of Text appears in QuotingCharacters; an empty string gives false.
bool ContainsQuotingCharacter(const FString& Text) {
    for (const TCHAR* C = *Text; *C; ++C) {
        for (const TCHAR* Q = QuotingCharacters; *Q; ++Q) {
            if (*C == *Q) return true;
        }
    }
    return false;
}

// Wraps the text in double quotes after escaping the quotes inside it.
FString Quoted(const FString& Text) { return FString(u"\"") + Text.EscapeQuotes() + FString(u"\""); }

// Whether Outer is somewhere in Object's outer chain (Object itself excluded).
bool IsInside(const UObject* Object, const UObject* Outer) {
    for (const UObject* Walk = Object->GetOuter(); Walk != nullptr; Walk = Walk->GetOuter()) {
        if (Walk == Outer) return true;
    }
    return false;
}

// Created as a default subobject, or held directly by a class default object.
bool IsDefaultSubobject(const UObject* Object) {
    return Object->HasAnyFlags(RF_DefaultSubObject) ||
           (Object->GetOuter() != nullptr && Object->GetOuter()->HasAnyFlags(RF_ClassDefaultObject));
}

// A template, or an object inside one.
bool IsInsideTemplate(const UObject* Object) { return Object->OuterChainHasAnyFlags(RF_ClassDefaultObject); }

// Picks the outer at which a path stops. With relative paths the scope is ExportRootScope, or else
// the parent's outermost object. An object inside that scope (or any object when there is no
// scope) stops at Parent when bSwitchToParent is set and it lies inside Parent, and otherwise at
// the scope. Failing that, package-relative paths stop at the parent's outermost object, and null
// gives a full path.
const UObject* ChooseStopOuter(const UObject* Object, const UObject* Parent, const UObject* ExportRootScope, uint32 PortFlags,
                               bool bSwitchToParent) {
    if (PortFlags & PPF_RelativeObjectPaths) {
        const UObject* Scope = ExportRootScope ? ExportRootScope : (Parent ? Parent->GetOutermostObject() : nullptr);
        if (Scope == nullptr || IsInside(Object, Scope)) {
            if (bSwitchToParent && Parent != nullptr && IsInside(Object, Parent)) return Parent;
            return Scope;
        }
    }
    if ((PortFlags & PPF_PackageRelativePaths) && Parent != nullptr) return Parent->GetOutermostObject();
    return nullptr;
}

// Walks up to the class with no superclass; a null class stays null.
const UClass* RootClassOf(const UClass* Class) {
    while (Class != nullptr && Class->GetSuperClass() != nullptr) Class = Class->GetSuperClass();
    return Class;
}

FORCEINLINE const TCHAR* SkipWhitespace(const TCHAR* Buffer) {
    while (FChar::IsWhitespace(*Buffer)) ++Buffer;
    return Buffer;
}

// With bRefuseTemplates set, a match inside a class default object is rejected as if nothing were
// found.
UObject* FindAccepting(UClass* ObjectClass, UObject* Outer, const TCHAR* Text, bool bRefuseTemplates) {
    UObject* Found = StaticFindObject(ObjectClass, Outer, Text, false);
    return (Found != nullptr && bRefuseTemplates && IsInsideTemplate(Found)) ? nullptr : Found;
}

} // namespace ObjectPropertyText

UObject* FindImportedObject(const UProperty* Property, UObject* OwnerObject, UClass* ObjectClass, UClass* RequiredClass,
                            const TCHAR* Text, uint32 PortFlags) {
    using namespace ObjectPropertyText;
    const bool bReadingDefaults = (PortFlags & PPF_ReadingDefaults) != 0;
    UObject* Result = nullptr;
    // When reading defaults, templates are preferred: each outer from the owner upward is
    // searched, stopping after the first class default object.
    if (bReadingDefaults && OwnerObject != nullptr) {
        for (UObject* Scope = OwnerObject; Scope != nullptr && Result == nullptr; Scope = Scope->GetOuter()) {
            UObject* Found = StaticFindObject(ObjectClass, Scope, Text, false);
            if (Found != nullptr && IsInsideTemplate(Found)) Result = Found;
            if (Scope->HasAnyFlags(RF_ClassDefaultObject)) break;
        }
    }
    // Next, each outer of the owner is searched, refusing templates while reading defaults; after
    // that comes a search with no outer, then one over any package.
    for (UObject* Scope = OwnerObject; Scope != nullptr && Result == nullptr; Scope = Scope->GetOuter()) {
        Result = FindAccepting(ObjectClass, Scope, Text, bReadingDefaults);
    }
    if (Result == nullptr) Result = StaticFindObject(ObjectClass, nullptr, Text, false);
    if (Result == nullptr) Result = FindAccepting(ObjectClass, ANY_PACKAGE, Text, bReadingDefaults);
    // Retries with the text after the last dot and with the flags cleared, so the retry recurses
    // only once; for example, Pkg.Group.Name retries Name.
    if (Result == nullptr && (PortFlags & PPF_RetryShortObjectName)) {
        const FString Whole(Text);
        const int32 Dot = Whole.Find(u".", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
        if (Dot != INDEX_NONE) {
            const FString Short = Whole.Mid(Dot + 1);
            Result = FindImportedObject(Property, OwnerObject, ObjectClass, RequiredClass, *Short, 0);
        }
    }
    // A non-public object in another outermost package is kept only when the property is an object
    // property that allows cross-level references; with a null owner this check does not run.
    if (Result != nullptr && !Result->HasAnyFlags(RF_Public) && OwnerObject != nullptr &&
        Result->GetOutermostObject() != OwnerObject->GetOutermostObject()) {
        const bool bAllowsCrossLevel = HasAnyCastFlags(Property, CASTCLASS_ObjectPropertyBase) &&
                                       static_cast<const UObjectPropertyBase*>(Property)->AllowsCrossLevelReference();
        if (!bAllowsCrossLevel) Result = nullptr;
    }
    return Result;
}

FString UObjectPropertyBase::GetExportPath(const UObject* Object, const UObject* Parent, const UObject* ExportRootScope,
                                           uint32 PortFlags) {
    using namespace ObjectPropertyText;
    // bSwitchToParent is true here, so objects inside Parent get paths relative to it.
    const UObject* StopOuter = ChooseStopOuter(Object, Parent, ExportRootScope, PortFlags, true);
    FString Path = Object->GetPathString(StopOuter);
    // Only nested values are quoted, when the name holds a quoting character or the path holds a
    // space; the result takes the form Class'Path'.
    if ((PortFlags & PPF_NestedValue) &&
        (ContainsQuotingCharacter(Object->GetFName().ToString()) || Path.Contains(u" ", ESearchCase::CaseSensitive))) {
        Path = Quoted(Path);
    }
    return FString::Printf(u"%s'%s'", *Object->GetClass()->GetFName().ToString(), *Path);
}

bool UObjectPropertyBase::ParseObjectReference(const UProperty* Property, UObject* OwnerObject, UClass* RequiredClass,
                                               uint32 PortFlags, const TCHAR*& Buffer, UObject*& OutObject) {
    OutObject = nullptr;
    FString Path;
    // The first token is a bare path, the word None, or a class word that is followed by an
    // apostrophe-quoted path.
    const TCHAR* After = ReadToken(Buffer, Path, true);
    if (After == nullptr) return false;
    // None, in any letter case, is read successfully as a null reference.
    if (Path.Equals(u"None", ESearchCase::IgnoreCase)) {
        Buffer = After;
        return true;
    }
    const TCHAR* Next = ObjectPropertyText::SkipWhitespace(After);
    if (*Next == u'\'') {
        // The first token was the class word; the path follows between apostrophes.
        Path.Empty();
        const TCHAR* AfterPath = ReadToken(Next + 1, Path, true);
        if (AfterPath == nullptr) return false;
        // When the closing apostrophe is missing, reading fails at the end of the text; otherwise
        // one character past the path is consumed and success is reported with a null object.
        if (*AfterPath != u'\'') {
            if (*AfterPath == 0) return false;
            Buffer = AfterPath + 1;
            return true;
        }
        After = AfterPath + 1;
    }
    Buffer = After;
    // RequiredClass serves as both the search class and the required class; a found object of
    // another class ends as null while the read still succeeds.
    UObject* Found = FindImportedObject(Property, OwnerObject, RequiredClass, RequiredClass, *Path, PortFlags);
    if (Found != nullptr && RequiredClass != nullptr && !Found->GetClass()->DerivesFrom(RequiredClass)) Found = nullptr;
    OutObject = Found;
    return true;
}

void UObjectPropertyBase::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent,
                                         int32 PortFlags, UObject* ExportRootScope) const {
    using namespace ObjectPropertyText;
    UObject* Object = GetObjectValue(PropertyValue);
    if (Object == nullptr) {
        ValueStr += u"None";
        return;
    }
    // Full names are written without any relative scoping or quoting.
    if (PortFlags & PPF_FullObjectNames) {
        ValueStr += Object->GetClassAndPathName();
        return;
    }
    // Default subobjects exported from a non-default parent are written by bare name, to be found
    // again under the owner on import.
    if (Parent != nullptr && !Parent->HasAnyFlags(RF_ClassDefaultObject) && IsDefaultSubobject(Object)) {
        const FString Name = Object->GetFName().ToString();
        ValueStr += ((PortFlags & PPF_NestedValue) && ContainsQuotingCharacter(Name)) ? Quoted(Name) : Name;
        return;
    }
    ValueStr += GetExportPath(Object, Parent, ExportRootScope, uint32(PortFlags));
}

const TCHAR* UObjectPropertyBase::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                             FOutputDevice*) const {
    UObject* Result = nullptr;
    // The value is written even when reading fails, which leaves it null; a failed read returns
    // null to the caller.
    const bool bRead = ParseObjectReference(this, OwnerObject, PropertyClass, uint32(PortFlags), Buffer, Result);
    SetObjectValue(Data, Result);
    return bRead ? Buffer : nullptr;
}

const TCHAR* UClassProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                        FOutputDevice* ErrorText) const {
    const TCHAR* Result = UObjectPropertyBase::ImportText(Buffer, Data, PortFlags, OwnerObject, ErrorText);
    UObject* Object = GetObjectValue(Data);
    // The imported object must be a class that derives from MetaClass. Anything else, including
    // any object when MetaClass is null, is logged, cleared and reported as failure.
    if (Object != nullptr &&
        (!HasAnyCastFlags(Object, CASTCLASS_Class) || MetaClass == nullptr || !static_cast<UClass*>(Object)->DerivesFrom(MetaClass))) {
        if (ErrorText != nullptr) {
            ErrorText->LogFormat(u"Invalid object '%s' specified for property '%s'", *Object->GetClassAndPathName(),
                                 *GetFName().ToString());
        }
        SetObjectValue(Data, nullptr);
        return nullptr;
    }
    return Result;
}

void UInterfaceProperty::ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent,
                                        int32 PortFlags, UObject* ExportRootScope) const {
    const UObject* Object = static_cast<const FScriptInterfaceValue*>(PropertyValue)->Object;
    if (Object == nullptr) {
        ValueStr += u"None";
        return;
    }
    // bSwitchToParent is false, so relative paths stop at the scope rather than at the parent, and
    // nothing is quoted.
    const UObject* StopOuter = ObjectPropertyText::ChooseStopOuter(Object, Parent, ExportRootScope, uint32(PortFlags), false);
    ValueStr += FString::Printf(u"%s'%s'", *Object->GetClass()->GetFName().ToString(), *Object->GetPathString(StopOuter));
}

const TCHAR* UInterfaceProperty::ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                            FOutputDevice* ErrorText) const {
    FScriptInterfaceValue& Value = *static_cast<FScriptInterfaceValue*>(Data);
    const TCHAR* const Start = Buffer;
    UObject* Found = nullptr;
    // Searches with the root of this property object's class hierarchy as the class; the interface
    // check below decides whether the found object is accepted.
    UClass* ObjectClass = const_cast<UClass*>(ObjectPropertyText::RootClassOf(GetClass()));
    if (!UObjectPropertyBase::ParseObjectReference(this, OwnerObject, ObjectClass, uint32(PortFlags), Buffer, Found)) {
        // Text that cannot be read keeps the object; an interface part without object goes.
        if (Value.Object == nullptr) Value.Interface = nullptr;
        return nullptr;
    }
    // A null result, such as from the text None, clears both parts.
    if (Found == nullptr) {
        Value = {nullptr, nullptr};
        return Buffer;
    }
    // A found object without a native implementation of InterfaceClass leaves the value untouched,
    // logs the original text and fails.
    if (void* Interface = FindInterfaceAddress(Found, InterfaceClass)) {
        Value = {Found, Interface};
        return Buffer;
    }
    if (ErrorText != nullptr) {
        ErrorText->LogFormat(u"%s: specified object doesn't implement the required interface class '%s': %s",
                             *GetClassAndPathName(), InterfaceClass ? *InterfaceClass->GetFName().ToString() : u"None", Start);
    }
    return nullptr;
}
