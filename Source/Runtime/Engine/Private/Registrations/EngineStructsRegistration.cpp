// Registers every row of the engine's struct table as a deferred struct of "/Script/Engine",
// each followed by its native operations. A row whose struct is also declared natively defers
// to that declaration's getter, so each struct has one struct object whichever getter the drain
// or a builder reaches first; a row whose native type exists takes its operations from that
// type, every other row's operations answer as the row says until the type lands.
#include "Registrations/EngineStructTable.h"
#include "Registrations/EngineStructs.h"

#include "Actors/GameMode.h"
#include "Containers/Map.h"
#include "Engine/WorldContext.h"
#include "Internationalization/Text.h"
#include "Math/Vector.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Tick/TickFunction.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/CoreUObjectReflection.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NativeStructOps.h"
#include "UObject/Package.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <array>
#include <utility>

// Named rather than anonymous: unity batches join this file with other registration tables.
namespace EngineStructRegistration {

constexpr const TCHAR* GEnginePackage = TEXT("/Script/Engine");

// ---- Native operations ----

// Engine structs whose native type exists but is not declared with IMPLEMENT_SCRIPT_STRUCT yet:
// their operations are that type's. Layout-only entries (no Make) give the layout of a struct
// that registers its own operations elsewhere, for rows that extend it.
struct FNativeLayout {
    const TCHAR* Name;
    int32 Size;
    int32 Alignment;
    FNativeStructOps* (*Make)();
};

template <typename T>
FNativeStructOps* MakeNativeOps() {
    return new TNativeStructOps<T>();
}

template <typename T>
constexpr FNativeLayout Bound(const TCHAR* Name) {
    return {Name, int32(sizeof(T)), int32(alignof(T)), &MakeNativeOps<T>};
}
template <typename T>
constexpr FNativeLayout LayoutOnly(const TCHAR* Name) {
    return {Name, int32(sizeof(T)), int32(alignof(T)), nullptr};
}

const FNativeLayout GNativeLayouts[] = {
    Bound<FFormatTextArgument>(u"FormatTextArgument"),
    Bound<FGameClassShortName>(u"GameClassShortName"),
    Bound<FGameModePrefix>(u"GameModePrefix"),
    Bound<FLevelStreamingStatus>(u"LevelStreamingStatus"),
    Bound<FNamedNetDriver>(u"NamedNetDriver"),
    Bound<FNetDriverDefinition>(u"NetDriverDefinition"),
    Bound<FTickFunction>(u"TickFunction"),
    Bound<FTickPrerequisite>(u"TickPrerequisite"),
    Bound<FWorldContext>(u"WorldContext"),
    LayoutOnly<FVector>(u"Vector"),
};

const FNativeLayout* FindNativeLayout(const TCHAR* Name) {
    for (const FNativeLayout& Layout : GNativeLayouts) {
        if (FCString::Strcmp(Layout.Name, Name) == 0) return &Layout;
    }
    return nullptr;
}

// The operations of a row whose native type has not landed: the row's answers, over the layout
// of its nearest ancestor with a native type (an empty value's when none has one). Every action
// that would need the native type declines, so callers take their generic, property-wise path.
class FStandInStructOps final : public FNativeStructOps {
public:
    FStandInStructOps(uint16 InAnswers, int32 InSize, int32 InAlignment)
        : FNativeStructOps(InSize, InAlignment), Answers(InAnswers) {}

    bool IsZeroConstructible() const override { return Has(ESA_ZeroConstruction); }
    bool NeedsDestruction() const override { return !Has(ESA_PlainOldData); }
    bool HasCustomSerializer() const override { return Has(ESA_CustomSerializer); }
    bool WantsPostSerialize() const override { return Has(ESA_PostSerialize); }
    bool HasCustomNetSerializer() const override { return Has(ESA_NetSerializer); }
    bool IsPlainData() const override { return Has(ESA_PlainOldData); }
    bool HasNativeCopy() const override { return !Has(ESA_NoNativeCopy) && !Has(ESA_PlainOldData); }
    bool HasNativeIdentical() const override { return Has(ESA_NativeIdentical); }
    bool HasNativeExportTextItem() const override { return Has(ESA_ExportText); }
    bool HasNativeAddStructReferencedObjects() const override { return Has(ESA_ReportsReferences); }

private:
    bool Has(EEngineStructAnswers Answer) const { return (Answers & Answer) != 0; }

    uint16 Answers;
};

// ---- Rows by name ----

TMap<FName, int32>& RowsByName() {
    static TMap<FName, int32>* const Rows = [] {
        TMap<FName, int32>* Made = new TMap<FName, int32>();
        for (int32 Row = 0; Row < GEngineStructRowCount; ++Row) Made->Add(FName(GEngineStructRows[Row].Name), Row);
        return Made;
    }();
    return *Rows;
}

int32 FindRow(const TCHAR* Name) {
    const int32* Row = RowsByName().Find(FName(Name));
    return Row ? *Row : INDEX_NONE;
}

// Static initialisation: the row map may not be made yet, so rows are found by a scan.
const FEngineStructRow* FindRowAtStartUp(const TCHAR* Name) {
    for (const FEngineStructRow& Row : GEngineStructRows) {
        if (FCString::Strcmp(Row.Name, Name) == 0) return &Row;
    }
    return nullptr;
}

FNativeStructOps* MakeStandInOps(const FEngineStructRow& Row) {
    const FNativeLayout* Layout = nullptr;
    for (const TCHAR* Ancestor = Row.Parent; Ancestor != nullptr && (Layout = FindNativeLayout(Ancestor)) == nullptr;) {
        const FEngineStructRow* Parent = FindRowAtStartUp(Ancestor);
        Ancestor = Parent ? Parent->Parent : nullptr;
    }
    return Layout ? new FStandInStructOps(Row.Answers, Layout->Size, Layout->Alignment)
                  : new FStandInStructOps(Row.Answers, 1, 1);
}

void RegisterStructOps(const FEngineStructRow& Row) {
    const FNativeLayout* Layout = FindNativeLayout(Row.Name);
    if (Layout != nullptr && Layout->Make != nullptr) {
        DeferNativeStructOps(FName(Row.Name), Layout->Make());
    } else {
        DeferStandInStructOps(FName(Row.Name), MakeStandInOps(Row));
    }
}

// ---- Struct objects ----

UScriptStruct* GRowStructs[GEngineStructRowCount] = {};

UScriptStruct* BuildRowStruct(int32 Index);

template <int32 Index>
UScriptStruct* GetRowStructAt() {
    return BuildRowStruct(Index);
}

template <int32... Indices>
constexpr std::array<FDeferredStructGetter, sizeof...(Indices)> MakeGetters(std::integer_sequence<int32, Indices...>) {
    return {&GetRowStructAt<Indices>...};
}
constexpr std::array<FDeferredStructGetter, GEngineStructRowCount> GRowGetters =
    MakeGetters(std::make_integer_sequence<int32, GEngineStructRowCount>());

// A parent: an Engine row, a struct another module registered natively, or a core struct.
UScriptStruct* StructNamed(const TCHAR* Name) {
    const int32 Row = FindRow(Name);
    if (Row != INDEX_NONE) return BuildRowStruct(Row);
    if (FDeferredStructGetter Native = FindOtherDeferredStructGetter(FName(Name), GEnginePackage, nullptr)) return Native();
    UScriptStruct* Core = BuildReflectedCoreStruct(Name);
    if (Core == nullptr) LowLevelFatalError(__FILE__, __LINE__, u"Engine struct table names the unknown struct %s", Name);
    return Core;
}

UScriptStruct* BuildRowStruct(int32 Index) {
    UScriptStruct*& Cache = GRowStructs[Index];
    if (Cache != nullptr) return Cache;
    const FEngineStructRow& Row = GEngineStructRows[Index];
    if (FDeferredStructGetter Native = FindOtherDeferredStructGetter(FName(Row.Name), GEnginePackage, GRowGetters[Index]))
        return Cache = Native();

    UScriptStruct* Super = Row.Parent ? StructNamed(Row.Parent) : nullptr;
    UPackage* Package = CreatePackageObject(nullptr, GEnginePackage);
    UScriptStruct* Struct = NewObject<UScriptStruct>(Package, UScriptStruct::StaticClass(), FName(Row.Name),
                                                     RF_Public | RF_Native | RF_Transient);
    Cache = Struct;
    Struct->SetSuper(Super);
    // Registered rows have operations under their name; the others are handled by their
    // properties alone.
    Struct->StructFlags = Index < GEngineStructCount ? SF_Native : SF_NoFlags;
    // Lays the struct out after its parent, then takes the size of its operations.
    Struct->LinkProperties(true);
    return Struct;
}

// The module registers these operations once before its block of struct registrations; the
// block's registration replaces them.
struct FEarlyStructOpsRegistrar {
    FEarlyStructOpsRegistrar() { RegisterStructOps(*FindRowAtStartUp(u"PostProcessSettings")); }
};
FEarlyStructOpsRegistrar GEarlyStructOpsRegistrar;

struct FEngineStructRegistrar {
    FEngineStructRegistrar() {
        for (int32 Index = 0; Index < GEngineStructCount; ++Index) {
            AddDeferredStructRegistration(GRowGetters[Index], GEnginePackage, GEngineStructRows[Index].Name);
            RegisterStructOps(GEngineStructRows[Index]);
        }
    }
};
FEngineStructRegistrar GEngineStructRegistrar;

} // namespace EngineStructRegistration

int32 GetNumEngineStructs() { return GEngineStructCount; }

const TCHAR* GetEngineStructName(int32 Index) {
    return Index >= 0 && Index < GEngineStructCount ? GEngineStructRows[Index].Name : nullptr;
}

UScriptStruct* GetEngineStruct(int32 Index) {
    return Index >= 0 && Index < GEngineStructCount ? EngineStructRegistration::BuildRowStruct(Index) : nullptr;
}

UScriptStruct* FindEngineStruct(const TCHAR* Name) {
    const int32 Row = Name ? EngineStructRegistration::FindRow(Name) : INDEX_NONE;
    return Row == INDEX_NONE ? nullptr : EngineStructRegistration::BuildRowStruct(Row);
}
