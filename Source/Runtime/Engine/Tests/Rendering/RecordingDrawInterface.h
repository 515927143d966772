// A draw interface that keeps what it is given, for the tests of debug drawing.
#pragma once

#include "Rendering/PrimitiveDrawing.h"

#include <vector>

// Records one DrawLine call, leaving out the thickness and the final flag.
struct FRecordedLine {
    FVector Start;
    FVector End;
    FLinearColor Color;
    FDepthPriority DepthPriority;
    float DepthBias;
};

struct FRecordedPoint {
    FVector Position;
    FLinearColor Color;
    float Size;
    FDepthPriority DepthPriority;
};

// Keeps every call in order in public vectors for the tests to inspect, and draws nothing.
class FRecordingDrawInterface : public FImmediateDrawInterface {
public:
    // Keeps only the requested line count, with one entry per call.
    void ReserveLines(FDepthPriority, int32 NumLines, bool, bool) override { Reserved.push_back(NumLines); }
    void DrawLine(const FVector& Start, const FVector& End, const FLinearColor& Color, FDepthPriority DepthPriority, float, float DepthBias,
                  bool) override {
        Lines.push_back({Start, End, Color, DepthPriority, DepthBias});
    }
    void DrawPoint(const FVector& Position, const FLinearColor& Color, float Size, FDepthPriority DepthPriority) override {
        Points.push_back({Position, Color, Size, DepthPriority});
    }
    std::vector<int32> Reserved;
    std::vector<FRecordedLine> Lines;
    std::vector<FRecordedPoint> Points;
};
