// Registers every row of the engine's class table as a deferred class record and builder of
// "/Script/Engine". A row whose class is also declared natively defers to that declaration's
// record, so each class has one class object whichever record the drain reaches first.
#include "Registrations/EngineClassTable.h"
#include "Registrations/EngineClasses.h"

#include "Containers/Map.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "UObject/Class.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NativeClass.h"

#include <array>
#include <utility>

// Named rather than anonymous: unity batches join this file with other registration tables.
namespace EngineClassRegistration {

constexpr const TCHAR* GEnginePackage = TEXT("/Script/Engine");
constexpr const TCHAR* GDeprecatedMark = TEXT("DEPRECATED_");

UClass* GetRowClass(int32 Index);
UClass* BuildRowClass(int32 Index);

class FEngineClassRecord final : public FDeferredClassRecord {
public:
    constexpr explicit FEngineClassRecord(int32 InIndex) : Index(InIndex) {}
    UClass* RegisterClass() const override { return GetRowClass(Index); }
    UClass* BuildClass() const override { return BuildRowClass(Index); }

private:
    int32 Index;
};

template <int32... Indices>
constexpr std::array<FEngineClassRecord, sizeof...(Indices)> MakeRecords(std::integer_sequence<int32, Indices...>) {
    return {FEngineClassRecord(Indices)...};
}
constinit const std::array<FEngineClassRecord, GEngineClassCount> GEngineClassRecords =
    MakeRecords(std::make_integer_sequence<int32, GEngineClassCount>());

// The rows by name and the native record of each row (null for a class without native code).
// Made on first use, which is the start-up drain: every static initialiser, native class
// declarations included, has run by then.
struct FEngineClassIndex {
    TMap<FName, int32> RowByName;
    std::array<const FDeferredClassRecord*, GEngineClassCount> NativeRecords{};
};

const FEngineClassIndex& ClassIndex() {
    static const FEngineClassIndex* const Index = [] {
        FEngineClassIndex* Made = new FEngineClassIndex();
        for (int32 Row = 0; Row < GEngineClassCount; ++Row) {
            const FName Name(GEngineClassRows[Row].Name);
            Made->RowByName.Add(Name, Row);
            Made->NativeRecords[Row] = FindOtherDeferredClassRecord(Name, &GEngineClassRecords[Row]);
        }
        return Made;
    }();
    return *Index;
}

int32 FindRow(const TCHAR* Name) {
    const int32* Row = ClassIndex().RowByName.Find(FName(Name));
    return Row ? *Row : INDEX_NONE;
}

// A super or within class: an Engine row, or a class some other module registered natively.
UClass* ClassNamed(const TCHAR* Name, bool bBuild) {
    const int32 Row = FindRow(Name);
    if (Row != INDEX_NONE) return bBuild ? BuildRowClass(Row) : GetRowClass(Row);
    const FDeferredClassRecord* Record = FindOtherDeferredClassRecord(FName(Name), nullptr);
    if (Record == nullptr) LowLevelFatalError(__FILE__, __LINE__, u"Engine class table names the unknown class %s", Name);
    return bBuild ? Record->BuildClass() : Record->RegisterClass();
}

// The class object's name: the registered name without its prefix and, for a deprecated class,
// without the deprecated mark.
const TCHAR* ObjectNameOf(const FEngineClassRow& Row) {
    const TCHAR* Name = Row.Name + 1;
    const int32 MarkLength = FCString::Strlen(GDeprecatedMark);
    return FCString::Strncmp(Name, GDeprecatedMark, MarkLength) == 0 ? Name + MarkLength : Name;
}

bool IsDeprecatedRow(const FEngineClassRow& Row) { return ObjectNameOf(Row) != Row.Name + 1; }

FNativeClassSlot GRowSlots[GEngineClassCount];

// The class object getters the registration body asks for, one pair per row.
template <int32 Index>
struct TRowLinks {
    static UClass* Super() { return ClassNamed(GEngineClassRows[Index].Super, false); }
    static UClass* Within() {
        const TCHAR* Within = GEngineClassRows[Index].Within;
        return Within ? ClassNamed(Within, false) : UObject::StaticClass();
    }
    static UClass* Build() { return BuildRowClass(Index); }
};

struct FRowLinks {
    UClass* (*Super)();
    UClass* (*Within)();
    FDeferredClassBuilder Build;
};

template <int32... Indices>
constexpr std::array<FRowLinks, sizeof...(Indices)> MakeLinks(std::integer_sequence<int32, Indices...>) {
    return {FRowLinks{&TRowLinks<Indices>::Super, &TRowLinks<Indices>::Within, &TRowLinks<Indices>::Build}...};
}
constexpr std::array<FRowLinks, GEngineClassCount> GRowLinks = MakeLinks(std::make_integer_sequence<int32, GEngineClassCount>());

UClass* GetRowClass(int32 Index) {
    FNativeClassSlot& Slot = GRowSlots[Index];
    if (Slot.Class != nullptr) return Slot.Class;
    if (const FDeferredClassRecord* Native = ClassIndex().NativeRecords[Index]) return Slot.Class = Native->RegisterClass();

    const FEngineClassRow& Row = GEngineClassRows[Index];
    // Instances are the nearest native ancestor's: its size, constructors and references.
    UClass* Super = GRowLinks[Index].Super();
    const FNativeClassParams Params = {ObjectNameOf(Row),
                                       uint32(Super->StructSize),
                                       IsDeprecatedRow(Row) ? uint32(CLF_Deprecated) : uint32(CLF_None),
                                       CASTCLASS_None,
                                       Row.Config ? Row.Config : TEXT("Engine"),
                                       Super->ClassConstructorFn,
                                       Super->VTableHelperCtorFn,
                                       nullptr,
                                       GRowLinks[Index].Within,
                                       GRowLinks[Index].Super,
                                       nullptr};
    return RegisterNativeClassObject(Slot, GEnginePackage, Params);
}

UClass* BuildRowClass(int32 Index) {
    FNativeClassSlot& Slot = GRowSlots[Index];
    if (Slot.Built != nullptr) return Slot.Built;
    if (const FDeferredClassRecord* Native = ClassIndex().NativeRecords[Index]) return Slot.Built = Native->BuildClass();

    // The super class's properties must be in place before this class links its chains to them.
    ClassNamed(GEngineClassRows[Index].Super, true);
    UClass* Class = GetRowClass(Index);
    Slot.Built = Class;
    CompleteDeferredObjectRegistration(Class);
    Class->LinkProperties(false);
    return Class;
}

struct FEngineClassRegistrar {
    FEngineClassRegistrar() {
        // Nothing reads a record's size or checksum.
        for (int32 Index = 0; Index < GEngineClassCount; ++Index)
            AddDeferredClassRecord(&GEngineClassRecords[Index], GEngineClassRows[Index].Name, 0, 0);
        for (int32 Index = 0; Index < GEngineClassCount; ++Index)
            AddDeferredClassBuilder(GRowLinks[Index].Build, GEngineClassRows[Index].Name);
    }
};
FEngineClassRegistrar GEngineClassRegistrar;

} // namespace EngineClassRegistration

int32 GetNumEngineClasses() { return GEngineClassCount; }

const TCHAR* GetEngineClassName(int32 Index) {
    return Index >= 0 && Index < GEngineClassCount ? GEngineClassRows[Index].Name : nullptr;
}

UClass* GetEngineClass(int32 Index) {
    return Index >= 0 && Index < GEngineClassCount ? EngineClassRegistration::GetRowClass(Index) : nullptr;
}

UClass* FindEngineClass(const TCHAR* RegisteredName) {
    const int32 Row = RegisteredName ? EngineClassRegistration::FindRow(RegisteredName) : INDEX_NONE;
    return Row == INDEX_NONE ? nullptr : EngineClassRegistration::GetRowClass(Row);
}
