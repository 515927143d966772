// A command list whose draws land in a recording context, and a texture resource of a given size,
// for the batched-element and canvas tests.
#pragma once

#include "Canvas/BatchedElements.h"
#include "RHICommandList.h"
#include "RHIResources.h"
#include "RenderResource.h"

#include <vector>

struct FRecordedDraw {
    uint32 PrimitiveType = 0;
    uint32 NumPrimitives = 0;
    std::vector<FElementVertex> Vertices;
};

class FRecordingContext : public IRHICommandContext {
public:
    void RHIBeginFrame() override {}
    void RHIEndFrame() override {}
    void RHIBeginScene() override {}
    void RHIEndScene() override {}
    void RHIPushEvent(const TCHAR*) override {}
    void RHIPopEvent() override {}
    void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride,
                                 void*& OutVertexData) override {
        Draws.push_back({PrimitiveType, NumPrimitives, {}});
        Scratch.assign(size_t(NumVertices) * VertexDataStride, 0);
        OutVertexData = Scratch.data();
        PendingVertices = NumVertices;
    }
    void RHIEndDrawPrimitiveUP() override {
        const auto* Vertices = reinterpret_cast<const FElementVertex*>(Scratch.data());
        Draws.back().Vertices.assign(Vertices, Vertices + PendingVertices);
    }

    std::vector<FRecordedDraw> Draws;

private:
    std::vector<uint8> Scratch;
    uint32 PendingVertices = 0;
};

// Draws recorded on the list reach Recorder when the list is executed.
class FRecordingCommandList : public FRHICommandListBase {
public:
    FRecordingCommandList() { Context = &Recorder; }
    const std::vector<FRecordedDraw>& Run() {
        FRHICommandListExecutor::ExecuteInner(*this);
        Context = &Recorder;
        return Recorder.Draws;
    }
    FRecordingContext Recorder;
};

class FSizedTexture : public FTexture {
public:
    FSizedTexture(uint32 SizeX, uint32 SizeY) { TextureRHI = new FRHITexture2D(SizeX, SizeY, 1, 1, 0, 0); }
};
