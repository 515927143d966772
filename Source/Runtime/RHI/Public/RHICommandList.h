// RHI command lists: what rendering code draws through. A list's drawing and state operations
// call its command context (the back end's, bound at construction) at once; a list also records
// commands that run later, in order, when the list is executed. Records live in the list's
// chunked memory stack, freed whole after execution: appending is a pointer bump and a link
// write, never a heap allocation or a lock. There is no RHI thread: a list runs on the thread
// that executes it. Threading: a list is used by one thread at a time; the immediate list by the
// rendering thread (the game thread while rendering is not threaded).
#pragma once

#include "CoreTypes.h"
#include "Misc/MemStack.h"

#include <new>
#include <type_traits>
#include <utility>

class FRHICommandListBase;

// A back end's command context: sets state and issues draws. Called only through a list.
class IRHICommandContext {
public:
    virtual ~IRHICommandContext() = default;
    // Bracket each frame (the engine's tick) and each scene the renderer draws.
    virtual void RHIBeginFrame() = 0;
    virtual void RHIEndFrame() = 0;
    virtual void RHIBeginScene() = 0;
    virtual void RHIEndScene() = 0;
    // Names a span of GPU work for GPU debuggers; Name is copied.
    virtual void RHIPushEvent(const TCHAR* Name) = 0;
    virtual void RHIPopEvent() = 0;
    // A draw from CPU memory: the context hands out VertexDataStride x NumVertices bytes that the
    // caller fills before the matching end. PrimitiveType is the back end's primitive number.
    virtual void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride,
                                         void*& OutVertexData) = 0;
    virtual void RHIEndDrawPrimitiveUP() = 0;
};

// A recorded command. Layout: the next record (null for the last), the function that runs it,
// then the payload the command declares; 8-byte aligned in the list's memory stack.
struct FRHICommandBase {
    FRHICommandBase* Next = nullptr;
    void (*ExecuteAndDestruct)(FRHICommandListBase& CmdList, FRHICommandBase* Command) = nullptr;
};

class FRHICommandListBase {
public:
    // Binds the dynamic RHI's default context (none while no RHI exists) and takes a fresh UID.
    FRHICommandListBase();
    // Runs what the list still holds, then frees its memory.
    ~FRHICommandListBase();
    FRHICommandListBase(const FRHICommandListBase&) = delete;
    FRHICommandListBase& operator=(const FRHICommandListBase&) = delete;

    // Memory for a record of Size bytes, 8-byte aligned, already linked at the end of the list;
    // the caller fills ExecuteAndDestruct and the payload. Lives until the list is executed.
    FRHICommandBase* AppendCommandRecord(int32 Size);
    // Scratch memory from the list's stack (payload data of records), freed with the records.
    void* Alloc(int32 Size, int32 Alignment) { return MemManager.Alloc(Size, Alignment); }

    // Records Lambda (called with the list) to run when the list is executed.
    template <typename LambdaType>
    void EnqueueLambda(LambdaType&& Lambda);

    // The recorded draw from user memory: Begin hands out NumVertices x VertexDataStride bytes
    // from the list's stack to fill; End records the draw with those five values. Executing the
    // record copies the vertices to the context's own draw memory.
    void BeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData);
    void EndDrawPrimitiveUP();

    bool HasCommands() const { return NumCommands != 0; }
    uint32 GetNumCommands() const { return NumCommands; }
    bool IsExecuting() const { return bExecuting; }
    // Changes after every execution, even of an empty list.
    uint32 GetUID() const { return UID; }
    // Null while no dynamic RHI exists.
    IRHICommandContext* GetContext() const { return Context; }
    // Binds the dynamic RHI's current default context; the RHI's creation and destruction call it
    // for the immediate list, which outlives both.
    void RefreshContext();

protected:
    IRHICommandContext* Context = nullptr;

private:
    friend class FRHICommandListExecutor;
    // Leaves the list empty (memory freed) with a fresh context and UID.
    void Reset();

    FRHICommandBase* Root = nullptr;
    // The next-pointer the next record is written to; &Root while the list is empty.
    FRHICommandBase** CommandLink = &Root;
    bool bExecuting = false;
    uint32 NumCommands = 0;
    uint32 UID = 0;
    FMemoryStack MemManager;

    // The begun draw from user memory; primitive type 37 and null vertices while none is begun.
    struct FDrawUpData {
        uint32 PrimitiveType = 37;
        uint32 NumPrimitives = 0;
        uint32 NumVertices = 0;
        uint32 VertexDataStride = 0;
        void* OutVertexData = nullptr;
    } DrawUPData;
};

// The list rendering code on the rendering thread uses. Frame bracketing goes to the context at
// once (nothing when no RHI exists); the RHI's tick goes to the dynamic RHI.
class FRHICommandListImmediate : public FRHICommandListBase {
public:
    // Executes the recorded commands, when there are any.
    void ImmediateFlush();
    // No RHI thread runs, so commands always go to the back end at once; kept so that the frame
    // start can latch the mode in one place should a back end with an RHI thread appear.
    void LatchBypass();
    bool Bypass() const { return bLatchedBypass; }
    void PushEvent(const TCHAR* Name);
    void PopEvent();
    void BeginFrame();
    void EndFrame();
    void BeginScene();
    void EndScene();
    void Tick(float DeltaTime);

private:
    bool bLatchedBypass = true;
};

class FRHICommandListExecutor {
public:
    // The process-wide immediate list (made on first use, before the RHI exists).
    static FRHICommandListImmediate& GetImmediateCommandList();
    // Runs CmdList on the calling thread. On the rendering thread, the immediate list's commands
    // run first when it holds any and is not executing, so that records a list appends to the
    // immediate list keep their order.
    static void ExecuteList(FRHICommandListBase& CmdList);
    static void ExecuteList(FRHICommandListImmediate& CmdList);
    // Runs the records in append order, then frees them; the list is empty with a new UID.
    static void ExecuteInner(FRHICommandListBase& CmdList);
    // Live command lists (any thread).
    static int32 GetNumLiveLists();
    // The next value of the UID counter (any thread).
    static uint32 NextUID();
};

// ---- Inline definitions ----

namespace RHICommandListDetail {
template <typename LambdaType>
struct TRHILambdaCommand : FRHICommandBase {
    LambdaType Lambda;
    explicit TRHILambdaCommand(LambdaType&& InLambda) : Lambda(std::move(InLambda)) {}
    static void Execute(FRHICommandListBase& CmdList, FRHICommandBase* Base) {
        TRHILambdaCommand* const Self = static_cast<TRHILambdaCommand*>(Base);
        Self->Lambda(CmdList);
        Self->~TRHILambdaCommand();
    }
};
} // namespace RHICommandListDetail

template <typename LambdaType>
void FRHICommandListBase::EnqueueLambda(LambdaType&& Lambda) {
    using FCommand = RHICommandListDetail::TRHILambdaCommand<std::decay_t<LambdaType>>;
    static_assert(alignof(FCommand) <= 8, "records are 8-byte aligned");
    FRHICommandBase* const Record = AppendCommandRecord(int32(sizeof(FCommand)));
    FCommand* const Command = new (static_cast<void*>(Record)) FCommand(std::decay_t<LambdaType>(std::forward<LambdaType>(Lambda)));
    Command->Next = nullptr;
    Command->ExecuteAndDestruct = &FCommand::Execute;
}
