// The engine's name constants: names made once at start-up from their text, so that engine code
// passes and compares collision profiles, match states, subobject names and script events
// without a name-table lookup each time. Built by the Engine module's static initialisers: a
// static initialiser of another file must build its own FName rather than read these. Read-only
// afterwards, from any thread.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"
#include "Registrations/EngineNameList.h"

namespace EngineNames {
#define FW_DECLARE_ENGINE_NAME(Name, Group, Copies, Form) extern const FName Name;
FW_ENGINE_NAMES(FW_DECLARE_ENGINE_NAME)
#undef FW_DECLARE_ENGINE_NAME
} // namespace EngineNames

// What a name constant is for.
enum class EEngineNameGroup : uint8 {
    CollisionProfile,
    TraceTag,
    ScriptEvent,
    MatchState,
    SubobjectName,
    OnlineSession,
    CurveComponent,
    ConsoleState,
    Animation,
    MaterialQuality,
    ScreenshotKey,
    Other,
};

// One row of the name table as registered, for checks and listings.
struct FEngineNameRow {
    const FName* Name;
    const TCHAR* Text;
    EEngineNameGroup Group;
    int32 Copies;    // shared declarations of the engine that repeat the name
    bool bFromAnsi;  // made from 8-bit text
};

int32 GetNumEngineNameRows();
// The row at Index, or null outside the table.
const FEngineNameRow* GetEngineNameRow(int32 Index);

// The material quality level names Low, High and Num, indexed by level number 0 .. 2; a
// number outside that range gives the empty name.
FName GetMaterialQualityLevelName(int32 QualityLevel);
