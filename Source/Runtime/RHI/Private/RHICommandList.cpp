/*
 * Records rendering commands as a singly linked chain of records carved from the list's own
 * memory, then runs them in order against the back end's default command context. Each record
 * carries an ExecuteAndDestruct function that the executor calls in turn; afterwards the list is
 * reset, which frees its memory and takes a fresh context and UID. A draw from user memory takes
 * two calls: Begin reserves vertex space in the list for the caller to fill, and End appends the
 * record that copies those vertices into the context at execution. Executing any other list on the
 * rendering thread first drains the shared immediate list.
 */
#include "RHICommandList.h"

#include "RHI.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"

namespace RHICommandListDetail {

volatile int32 GCommandListUIDCounter = 0;
volatile int32 GNumLiveCommandLists = 0;

// The recorded draw from user memory; the vertices follow in the list's stack.
struct FRHICommandDrawPrimitiveUP : FRHICommandBase {
    uint32 PrimitiveType;
    uint32 NumPrimitives;
    uint32 NumVertices;
    uint32 VertexDataStride;
    void* VertexData;

    static void Execute(FRHICommandListBase& CmdList, FRHICommandBase* Base) {
        const FRHICommandDrawPrimitiveUP* const Self = static_cast<const FRHICommandDrawPrimitiveUP*>(Base);
        IRHICommandContext* const Context = CmdList.GetContext();
        if (!Context) return;
        void* Destination = nullptr;
        Context->RHIBeginDrawPrimitiveUP(Self->PrimitiveType, Self->NumPrimitives, Self->NumVertices, Self->VertexDataStride, Destination);
        // The size is widened to SIZE_T before multiplying, so the byte count is not computed in
        // 32 bits.
        FMemoryOps::Memcpy(Destination, Self->VertexData, SIZE_T(Self->NumVertices) * Self->VertexDataStride);
        Context->RHIEndDrawPrimitiveUP();
    }
};

} // namespace RHICommandListDetail

FRHICommandListBase::FRHICommandListBase() {
    FPlatformAtomics::InterlockedIncrement(&RHICommandListDetail::GNumLiveCommandLists);
    RefreshContext();
    UID = FRHICommandListExecutor::NextUID();
}

FRHICommandListBase::~FRHICommandListBase() {
    // A list destroyed while it still holds commands runs them first, so its recorded work is not
    // lost.
    if (NumCommands != 0) FRHICommandListExecutor::ExecuteList(*this);
    FPlatformAtomics::InterlockedDecrement(&RHICommandListDetail::GNumLiveCommandLists);
}

void FRHICommandListBase::RefreshContext() { Context = GDynamicRHI ? GDynamicRHI->RHIGetDefaultContext() : nullptr; }

FRHICommandBase* FRHICommandListBase::AppendCommandRecord(int32 Size) {
    FRHICommandBase* const Record = reinterpret_cast<FRHICommandBase*>(MemManager.Alloc(Size, 8));
    // The new record ends the chain until another is appended after it.
    Record->Next = nullptr;
    *CommandLink = Record;
    // CommandLink always addresses the Next field that should receive the following record (Root
    // when the list is empty), so appending takes constant time: after Reset the first record
    // lands in Root.
    CommandLink = &Record->Next;
    ++NumCommands;
    return Record;
}

void FRHICommandListBase::BeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride,
                                               void*& OutVertexData) {
    // A non-null OutVertexData marks a draw as open; only one may be open at a time.
    checkf(DrawUPData.OutVertexData == nullptr, u"A draw from user memory is begun already.");
    DrawUPData.PrimitiveType = PrimitiveType;
    DrawUPData.NumPrimitives = NumPrimitives;
    DrawUPData.NumVertices = NumVertices;
    DrawUPData.VertexDataStride = VertexDataStride;
    // The vertices live in the list's memory until Reset frees its chunks, so the record can point
    // at them instead of copying them.
    DrawUPData.OutVertexData = Alloc(int32(NumVertices * VertexDataStride), 16);
    OutVertexData = DrawUPData.OutVertexData;
}

void FRHICommandListBase::EndDrawPrimitiveUP() {
    using RHICommandListDetail::FRHICommandDrawPrimitiveUP;
    checkf(DrawUPData.OutVertexData != nullptr, u"No draw from user memory is begun.");
    auto* const Record = static_cast<FRHICommandDrawPrimitiveUP*>(AppendCommandRecord(int32(sizeof(FRHICommandDrawPrimitiveUP))));
    Record->ExecuteAndDestruct = &FRHICommandDrawPrimitiveUP::Execute;
    Record->PrimitiveType = DrawUPData.PrimitiveType;
    Record->NumPrimitives = DrawUPData.NumPrimitives;
    Record->NumVertices = DrawUPData.NumVertices;
    Record->VertexDataStride = DrawUPData.VertexDataStride;
    Record->VertexData = DrawUPData.OutVertexData;
    DrawUPData.PrimitiveType = 37;
    // Clearing OutVertexData closes the draw, so the next Begin passes its check.
    DrawUPData.OutVertexData = nullptr;
    DrawUPData.NumVertices = 0;
}

void FRHICommandListBase::Reset() {
    // Frees every record and the vertex data together; this must come only after the records have
    // run.
    MemManager.FreeChunks(nullptr);
    Root = nullptr;
    CommandLink = &Root;
    NumCommands = 0;
    RefreshContext();
    UID = FRHICommandListExecutor::NextUID();
}

void FRHICommandListImmediate::ImmediateFlush() {
    if (HasCommands()) FRHICommandListExecutor::ExecuteList(*this);
}

// Bypass is latched true exactly when no RHI thread is in use.
void FRHICommandListImmediate::LatchBypass() { bLatchedBypass = !GUseRHIThread; }

void FRHICommandListImmediate::PushEvent(const TCHAR* Name) {
    if (Context) Context->RHIPushEvent(Name);
}
void FRHICommandListImmediate::PopEvent() {
    if (Context) Context->RHIPopEvent();
}
void FRHICommandListImmediate::BeginFrame() {
    if (Context) Context->RHIBeginFrame();
}
void FRHICommandListImmediate::EndFrame() {
    if (Context) Context->RHIEndFrame();
}
void FRHICommandListImmediate::BeginScene() {
    if (Context) Context->RHIBeginScene();
}
void FRHICommandListImmediate::EndScene() {
    if (Context) Context->RHIEndScene();
}
void FRHICommandListImmediate::Tick(float DeltaTime) {
    if (GDynamicRHI) GDynamicRHI->RHITick(DeltaTime);
}

FRHICommandListImmediate& FRHICommandListExecutor::GetImmediateCommandList() {
    // Built on first call; its constructor binds to whatever back end GDynamicRHI holds at that
    // moment.
    static FRHICommandListImmediate Immediate;
    return Immediate;
}

void FRHICommandListExecutor::ExecuteList(FRHICommandListBase& CmdList) {
    FRHICommandListImmediate& Immediate = GetImmediateCommandList();
    // Runs the immediate list's earlier commands before this list's, unless this is the immediate
    // list itself or the immediate list is already in the middle of executing.
    if (&CmdList != &Immediate && IsOnRenderThread() && !Immediate.IsExecuting() && Immediate.HasCommands()) {
        ExecuteInner(Immediate);
    }
    ExecuteInner(CmdList);
}

// The immediate list runs directly, without the draining step.
void FRHICommandListExecutor::ExecuteList(FRHICommandListImmediate& CmdList) { ExecuteInner(CmdList); }

void FRHICommandListExecutor::ExecuteInner(FRHICommandListBase& CmdList) {
    CmdList.bExecuting = true;
    for (FRHICommandBase* Record = CmdList.Root; Record;) {
        // Read first: running a record may end its life.
        FRHICommandBase* const Next = Record->Next;
        Record->ExecuteAndDestruct(CmdList, Record);
        Record = Next;
    }
    CmdList.bExecuting = false;
    // Resetting gives the list a new UID and empty chain, ready to record again.
    CmdList.Reset();
}

int32 FRHICommandListExecutor::GetNumLiveLists() {
    return FPlatformAtomics::AtomicRead(&RHICommandListDetail::GNumLiveCommandLists);
}

uint32 FRHICommandListExecutor::NextUID() {
    return uint32(FPlatformAtomics::InterlockedIncrement(&RHICommandListDetail::GCommandListUIDCounter));
}
