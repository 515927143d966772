// ABrush: an actor whose shape is a polygon model carried by its brush component (the root).
// Level geometry is built from brushes in tools; at run time brushes live on mostly as volumes.
// ABrushShape is a brush that only gives a shape to tools. Game thread only.
#pragma once

#include "Actors/Actor.h"
#include "Math/Color.h"

class UBrushComponent;
class UModel;

enum EBrushType : uint8 { Brush_Default = 0, Brush_Add = 1, Brush_Subtract = 2 };

class ABrush : public AActor {
    DECLARE_OBJECT_CLASS(ABrush, AActor)
public:
    // Hidden, cannot be damaged, collides when placed; the brush component (static, no overlap
    // events, no navigation) is the root.
    explicit ABrush(const FObjectInitializer& Initializer);

    bool NeedsLoadForClient() const { return !bNotForClientOrServer; }
    bool NeedsLoadForServer() const { return !bNotForClientOrServer; }
    // A static brush; volumes and brush shapes are never fixed.
    virtual bool IsFixedBrush() const;
    virtual bool ActsAsVolume() const { return false; }
    virtual bool ActsAsBrushShape() const { return false; }

    uint8 BrushType = Brush_Default;  // EBrushType
    FColor BrushColor;
    uint32 PolyFlags = 0;
    uint32 bColored : 1 = 0;
    uint32 bSolidWhenSelected : 1 = 0;
    uint32 bPlaceableFromClassBrowser : 1 = 0;
    uint32 bNotForClientOrServer : 1 = 0;
    UModel* Brush = nullptr;
    UBrushComponent* BrushComponent = nullptr;
    uint32 bInManipulation : 1 = 0;
};

class ABrushShape : public ABrush {
    DECLARE_OBJECT_CLASS(ABrushShape, ABrush)
public:
    // No collision; loaded on clients only.
    explicit ABrushShape(const FObjectInitializer& Initializer);
    bool IsFixedBrush() const override { return false; }
    bool ActsAsBrushShape() const override { return true; }
};
