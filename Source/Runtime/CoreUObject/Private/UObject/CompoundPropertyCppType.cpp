// The C++ declaration texts of the compound and object-reference kinds.
#include "UObject/ArrayProperty.h"
#include "UObject/MapProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"

namespace CompoundPropertyCppType {

// Set for a function argument or return value; the container kinds clear it for their elements.
constexpr uint32 ArgumentOrReturnValue = 0x2;

FString PrefixedName(const UClass* Class) {
    // A null class gives the text None; otherwise the class's native prefix comes before its name.
    return Class ? FString(Class->GetNativePrefix()) + Class->GetFName().ToString() : FString(u"None");
}

// The interface class, or the first of its supers that is native.
const UClass* FirstNativeClass(const UClass* Class) {
    const UClass* Walk = Class;
    while (Walk != nullptr && !Walk->HasAnyClassFlags(CLF_Native)) Walk = Walk->GetSuperClass();
    // If no class in the chain is native, the given class itself is returned. Null in gives null
    // out, which ClassName turns into None.
    return Walk ? Walk : Class;
}

FString ClassName(const UClass* Class) { return Class ? Class->GetFName().ToString() : FString(u"None"); }

} // namespace CompoundPropertyCppType

// ---- Object references ----

FString UObjectProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    // Object references use the OBJECT kind, with the prefixed class name as the extended type.
    OutExtendedType = CompoundPropertyCppType::PrefixedName(PropertyClass);
    return FString(u"OBJECT");
}
FString UObjectProperty::GetCPPType(FString*, uint32) const {
    return CompoundPropertyCppType::PrefixedName(PropertyClass) + FString(u"*");
}
FString UObjectProperty::GetCPPTypeForwardDeclaration() const {
    return FString::Printf(u"class %s;", *CompoundPropertyCppType::PrefixedName(PropertyClass));
}

FString UClassProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    OutExtendedType = FString(u"UClass");
    return FString(u"OBJECT");
}
FString UClassProperty::GetCPPType(FString*, uint32) const {
    // A subclass wrapper gives TSubclassOf around the prefixed meta class, with a trailing space.
    // Every other class reference is a plain UClass pointer, yet its forward declaration still
    // names the meta class.
    if (HasAnyPropertyFlags(CPF_SubclassWrapper)) {
        return FString::Printf(u"TSubclassOf<%s> ", *CompoundPropertyCppType::PrefixedName(MetaClass));
    }
    return FString(u"UClass*");
}
FString UClassProperty::GetCPPTypeForwardDeclaration() const {
    return FString::Printf(u"class %s;", *CompoundPropertyCppType::PrefixedName(MetaClass));
}

FString UWeakObjectProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    // The extended type is the whole template text; CPF_AutoWeak picks both the macro kind and the
    // template.
    OutExtendedType = GetCPPType();
    return FString(HasAnyPropertyFlags(CPF_AutoWeak) ? u"AUTOWEAKOBJECT" : u"WEAKOBJECT");
}
FString UWeakObjectProperty::GetCPPType(FString*, uint32) const {
    return FString::Printf(HasAnyPropertyFlags(CPF_AutoWeak) ? u"TAutoWeakObjectPtr<%s>" : u"TWeakObjectPtr<%s>",
                           *CompoundPropertyCppType::PrefixedName(PropertyClass));
}
FString UWeakObjectProperty::GetCPPTypeForwardDeclaration() const {
    return FString::Printf(u"class %s;", *CompoundPropertyCppType::PrefixedName(PropertyClass));
}

FString UInterfaceProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    OutExtendedType = FString(u"I") + CompoundPropertyCppType::ClassName(CompoundPropertyCppType::FirstNativeClass(InterfaceClass));
    return FString(u"TINTERFACE");
}
// Only the template name is returned; its argument comes back through OutExtendedType, when one is
// given.
FString UInterfaceProperty::GetCPPType(FString* OutExtendedType, uint32) const {
    if (OutExtendedType != nullptr) {
        *OutExtendedType =
            FString::Printf(u"<I%s>", *CompoundPropertyCppType::ClassName(CompoundPropertyCppType::FirstNativeClass(InterfaceClass)));
    }
    return FString(u"TScriptInterface");
}
FString UInterfaceProperty::GetCPPTypeForwardDeclaration() const {
    return FString::Printf(u"class I%s;", *CompoundPropertyCppType::ClassName(CompoundPropertyCppType::FirstNativeClass(InterfaceClass)));
}

// ---- Containers and structs ----

FString UArrayProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    // The inner type comes from GetCPPType with its default arguments, so no extended part is
    // included.
    OutExtendedType = Inner->GetCPPType();
    return FString(u"TARRAY");
}
FString UArrayProperty::GetCPPType(FString* OutExtendedType, uint32 CPPExportFlags) const {
    if (OutExtendedType != nullptr) {
        FString InnerExtended;
        // Elements are never arguments or return values themselves, so the flag is cleared for
        // them.
        FString InnerType = Inner->GetCPPType(&InnerExtended, CPPExportFlags & ~CompoundPropertyCppType::ArgumentOrReturnValue);
        // Two closing angle brackets never touch.
        if (!InnerExtended.IsEmpty() && InnerExtended.EndsWith(u">", ESearchCase::CaseSensitive)) {
            // For example, an inner array of int32 gives TArray with extended <int32>, and the
            // result is <TArray<int32> >.
            InnerExtended += u" ";
        } else if (InnerExtended.IsEmpty() && InnerType.EndsWith(u">", ESearchCase::CaseSensitive)) {
            // With no extended part, an inner type that ends in >, such as a weak object pointer,
            // gets the space instead.
            InnerType += u" ";
        }
        *OutExtendedType = FString::Printf(u"<%s%s>", *InnerType, *InnerExtended);
    }
    return FString(u"TArray");
}
FString UArrayProperty::GetCPPTypeForwardDeclaration() const { return Inner->GetCPPTypeForwardDeclaration(); }

FString UMapProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    // The macro form joins key and value types with a bare comma.
    OutExtendedType = FString::Printf(u"%s,%s", *KeyProp->GetCPPType(), *ValueProp->GetCPPType());
    return FString(u"TMAP");
}
FString UMapProperty::GetCPPType(FString* OutExtendedType, uint32 CPPExportFlags) const {
    if (OutExtendedType != nullptr) {
        // Keys and values are both elements, so the argument flag is cleared for each.
        const uint32 ElementFlags = CPPExportFlags & ~CompoundPropertyCppType::ArgumentOrReturnValue;
        FString KeyExtended, ValueExtended;
        const FString KeyType = KeyProp->GetCPPType(&KeyExtended, ElementFlags);
        const FString ValueType = ValueProp->GetCPPType(&ValueExtended, ElementFlags);
        *OutExtendedType = FString::Printf(u"<%s%s,%s%s>", *KeyType, *KeyExtended, *ValueType, *ValueExtended);
    }
    return FString(u"TMap");
}

FString UStructProperty::GetCPPMacroKind(FString& OutExtendedType) const {
    OutExtendedType = GetCPPType();
    return FString(u"STRUCT");
}
FString UStructProperty::GetCPPType(FString*, uint32) const {
    // The struct's name always gets an F prefix; a null struct gives FNone.
    return FString::Printf(u"F%s", Struct ? *Struct->GetFName().ToString() : u"None");
}
FString UStructProperty::GetCPPTypeForwardDeclaration() const {
    return FString::Printf(u"struct F%s;", Struct ? *Struct->GetFName().ToString() : u"None");
}
