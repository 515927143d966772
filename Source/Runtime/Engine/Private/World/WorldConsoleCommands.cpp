// The world's console commands: trace debugging, debug lines, actor counts and replays; the rest
// goes to the physics commands.
#include "World/World.h"

#include "Engine/GameInstance.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "Physics/PhysCommands.h"
#include "ScriptLibraries/DebugDrawing.h"
#include "World/Level.h"

namespace WorldConsoleCommandsDetail {

// Actor slots, empty ones included: the count shows how large the lists have grown.
int32 CountActorSlots(const UWorld* World) {
    if (!World) return 0;
    int32 Count = 0;
    for (const ULevel* Level : World->Levels) {
        if (Level) Count += Level->Actors.Num();
    }
    return Count;
}

void FlushPersistentDebugLines(UWorld& World) { ::FlushPersistentDebugLines(&World); }

// Replay recording and playback belong to the game instance's replay support, which this build
// does not have yet: say so rather than pretend a replay started.
void ReportReplaysUnavailable(FOutputDevice& Ar, const TCHAR* Command) {
    Ar.LogFormat(u"%s: replays are not available in this build", Command);
}

} // namespace WorldConsoleCommandsDetail

bool UWorld::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    using namespace WorldConsoleCommandsDetail;
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"TRACETAG")) {
        const FString Tag = FParseHelpers::Token(Cursor, false);
        DebugDrawTraceTag = Tag.IsEmpty() ? FName() : FName(*Tag);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"FLUSHPERSISTENTDEBUGLINES")) {
        FlushPersistentDebugLines(*this);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"LOGACTORCOUNTS")) {
        Ar.LogFormat(u"Num Actors: %i", CountActorSlots(InWorld));
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"DEMOREC") || FParseHelpers::MatchCommand(Cursor, u"DEMOSTOP")) {
        if (InWorld && InWorld->OwningGameInstance) ReportReplaysUnavailable(Ar, Cmd);
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"DEMOPLAY")) {
        const FString FileName = FParseHelpers::Token(Cursor, false);
        const TCHAR* Error = FileName.IsEmpty()                ? u"You must specify a filename"
                             : !InWorld                        ? u"InWorld is null"
                             : !InWorld->OwningGameInstance    ? u"InWorld->GetGameInstance() is null"
                                                               : nullptr;
        if (Error) {
            // The base game instance has no playback-failure handling of its own.
            Ar.Log(Error);
        } else {
            ReportReplaysUnavailable(Ar, u"DEMOPLAY");
        }
        return true;
    }
    return ExecPhysCommands(Cmd, Ar, this);
}
