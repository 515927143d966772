// FGeometry: where a widget lies on the screen: the absolute (screen pixel) position of its
// top-left corner and its size. Widgets are not scaled or rotated, so local space is screen space
// moved by the position.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector2D.h"

struct FGeometry {
    FVector2D AbsolutePosition{0.0f, 0.0f};
    FVector2D Size{0.0f, 0.0f};

    FVector2D AbsoluteToLocal(const FVector2D& Absolute) const {
        return FVector2D(Absolute.X - AbsolutePosition.X, Absolute.Y - AbsolutePosition.Y);
    }
    FVector2D LocalToAbsolute(const FVector2D& Local) const {
        return FVector2D(Local.X + AbsolutePosition.X, Local.Y + AbsolutePosition.Y);
    }
    // Edges count as inside on the top-left, outside on the bottom-right.
    bool IsUnderLocation(const FVector2D& Absolute) const {
        const FVector2D Local = AbsoluteToLocal(Absolute);
        return Local.X >= 0.0f && Local.Y >= 0.0f && Local.X < Size.X && Local.Y < Size.Y;
    }
};
