// A fixture for the tests of the property kinds and enumerations: one owner struct per test,
// properties made the way native registration makes them (EC_CppProperty, then linked), and
// enumerations made the way their generated builders make them.
#pragma once

#include "ReflectionTestHelpers.h"
#include "UObject/Enum.h"

#include <initializer_list>
#include <string>

namespace PropertyKindTest {

class PropertyKindTestBase : public ReflectionTest::ReflectionTestBase {
protected:
    void SetUp() override {
        ReflectionTestBase::SetUp();
        P = &ReflectionTest::PropertyClasses();
        Owner = MakeStruct(M->Struct, u"KindOwner");
    }

    // A property of the kind T named Name, constructed for Owner at offset 0 and linked (value
    // layout and computed flags). Extra are the kind's own constructor arguments.
    template <typename T, typename... ExtraTypes>
    T* NewProperty(UClass* Meta, const TCHAR* Name, uint64 Flags = CPF_None, ExtraTypes... Extra) {
        T* New = new T(EC_CppProperty, Meta, FName(Name), Owner, 0, Flags, Extra...);
        Owned.Add(New);
        FArchive Ar;
        New->LinkValueLayout(Ar);
        return New;
    }

    // An enumeration of the given names (without the "_MAX" marker, which SetValueNames adds).
    UEnum* MakeEnum(const TCHAR* Name, std::initializer_list<const TCHAR*> Names, int32 NameForm = 0) {
        UEnum* New = NewEnumObject(Name);
        TArray<FName> List;
        for (const TCHAR* Text : Names) List.Add(FName(Text));
        New->SetValueNames(List, NameForm);
        return New;
    }
    UEnum* NewEnumObject(const TCHAR* Name) {
        UEnum* New = new UEnum(EC_InternalConstructor, P->Enum, RF_Public, Pkg, FName(Name));
        Owned.Add(New);
        return New;
    }

    const ReflectionTest::FPropertyClasses* P = nullptr;
    UStruct* Owner = nullptr;
};

// Text for failure messages (characters above 127 as '?').
inline std::string KindTestText(const TCHAR* Text) {
    std::string Out;
    for (; Text && *Text; ++Text) Out += *Text < 128 ? char(*Text) : '?';
    return Out;
}
inline std::string KindTestText(const FString& Text) { return KindTestText(*Text); }

// The names of an enumeration as one comma-separated text.
inline FString EnumNamesText(const UEnum* Enum) {
    FString Out;
    for (const FName& Name : Enum->ValueNames) {
        if (!Out.IsEmpty()) Out += u",";
        Out += Name.ToString();
    }
    return Out;
}

} // namespace PropertyKindTest
