/*
 * Collects records of material uniform-expression types registered from static initialisers, and
 * also registers the engine's own kinds, a custom file version and default analytics settings.
 * Registering only pushes a node on a linked list. GetMaterialUniformExpressionTypeMap drains that
 * list into a name-keyed map on each call, so records registered after a call wait for the next
 * one. GetDefaultAnalyticsConfigValue looks keys up in a fixed table.
 */
#include "Registrations/EngineStartupHandlers.h"

#include "Containers/String.h"
#include "Misc/CString.h"
#include "Serialization/CustomVersion.h"

namespace EngineStartupHandlers {

// ---- Material uniform-expression types ----

// A queued record. The queue is a plain pointer to the newest node, so registrations from any
// file's static initialisers may come before this file's own.
struct FPendingTypeNode {
    const FMaterialUniformExpressionTypeRecord* Record;
    FPendingTypeNode* Next;
};
FPendingTypeNode* GPendingTypes = nullptr;
// Counts the nodes still on the list; it is reset to zero once the list is drained.
int32 GNumPendingTypes = 0;

TMap<FName, const FMaterialUniformExpressionTypeRecord*>& TypeMap() {
    // A function-local static, built on its first call rather than during static initialisation.
    static TMap<FName, const FMaterialUniformExpressionTypeRecord*> Map;
    return Map;
}

// The engine's own kinds; their expression classes are built with the material compiler.
#define FW_MATERIAL_EXPRESSION_TYPE(Kind) {u"FMaterialUniformExpression" #Kind, nullptr},
const FMaterialUniformExpressionTypeRecord GEngineTypes[] = {
    FW_MATERIAL_EXPRESSION_TYPE(Abs) FW_MATERIAL_EXPRESSION_TYPE(AppendVector) FW_MATERIAL_EXPRESSION_TYPE(Ceil)
    FW_MATERIAL_EXPRESSION_TYPE(Clamp) FW_MATERIAL_EXPRESSION_TYPE(ComponentSwizzle) FW_MATERIAL_EXPRESSION_TYPE(Constant)
    FW_MATERIAL_EXPRESSION_TYPE(FlipBookTextureParameter) FW_MATERIAL_EXPRESSION_TYPE(Floor) FW_MATERIAL_EXPRESSION_TYPE(Fmod)
    FW_MATERIAL_EXPRESSION_TYPE(FoldedMath) FW_MATERIAL_EXPRESSION_TYPE(Frac) FW_MATERIAL_EXPRESSION_TYPE(Length)
    FW_MATERIAL_EXPRESSION_TYPE(Max) FW_MATERIAL_EXPRESSION_TYPE(Min) FW_MATERIAL_EXPRESSION_TYPE(Periodic)
    FW_MATERIAL_EXPRESSION_TYPE(RealTime) FW_MATERIAL_EXPRESSION_TYPE(Saturate) FW_MATERIAL_EXPRESSION_TYPE(ScalarParameter)
    FW_MATERIAL_EXPRESSION_TYPE(Sine) FW_MATERIAL_EXPRESSION_TYPE(SquareRoot) FW_MATERIAL_EXPRESSION_TYPE(Texture)
    FW_MATERIAL_EXPRESSION_TYPE(TextureParameter) FW_MATERIAL_EXPRESSION_TYPE(Time) FW_MATERIAL_EXPRESSION_TYPE(VectorParameter)
};
#undef FW_MATERIAL_EXPRESSION_TYPE

struct FEngineTypeRegistrations {
    FEngineTypeRegistrations() {
        // Goes through the same queue as records from any other file.
        for (const FMaterialUniformExpressionTypeRecord& Record : GEngineTypes) RegisterMaterialUniformExpressionType(Record);
    }
};
FEngineTypeRegistrations GEngineTypeRegistrations;

// ---- Custom file version ----

FCustomVersionRegistration GVisualLoggerVersion(VisualLoggerCustomVersionKey, VisualLoggerCustomVersion, u"VisualLogger");

// ---- Analytics ----

struct FAnalyticsConfigRow {
    const TCHAR* Key;
    const TCHAR* Value;
};
// The collection endpoints are settings of a shipped game; these reserved addresses never
// resolve, so an unconfigured build sends nothing anywhere.
const FAnalyticsConfigRow GAnalyticsConfig[] = {
    {u"APIServerET", u"https://analytics.invalid/collect/"},
    {u"DataRouterUploadURLET", u"https://datarouter.invalid/upload/"},
    {u"UseDataRouterET", u"false"},
};

} // namespace EngineStartupHandlers

void RegisterMaterialUniformExpressionType(const FMaterialUniformExpressionTypeRecord& Record) {
    using namespace EngineStartupHandlers;
    // Pushes at the head, so the list holds the newest record first. Only the pointer is kept, so
    // Record must outlive the map.
    GPendingTypes = new FPendingTypeNode{&Record, GPendingTypes};
    ++GNumPendingTypes;
}

const TMap<FName, const FMaterialUniformExpressionTypeRecord*>& GetMaterialUniformExpressionTypeMap() {
    using namespace EngineStartupHandlers;
    TMap<FName, const FMaterialUniformExpressionTypeRecord*>& Map = TypeMap();
    // Drains newest first. Because TMap::Add replaces an existing key's value, when two records
    // share a name, the one registered earlier ends up in the map.
    while (GPendingTypes != nullptr) {
        FPendingTypeNode* Node = GPendingTypes;
        Map.Add(FName(Node->Record->Name), Node->Record);
        GPendingTypes = Node->Next;
        delete Node;
    }
    GNumPendingTypes = 0;
    return Map;
}

int32 GetNumPendingMaterialUniformExpressionTypes() { return EngineStartupHandlers::GNumPendingTypes; }

FString GetDefaultAnalyticsConfigValue(const FString& Key) {
    for (const EngineStartupHandlers::FAnalyticsConfigRow& Row : EngineStartupHandlers::GAnalyticsConfig) {
        // FString's == ignores case, so "useDataRouterET" also matches; an unknown key gives an
        // empty string.
        if (Key == Row.Key) return FString(Row.Value);
    }
    return FString();
}
