// Text measurement of the canvas and its word wrapper. One rule measures text everywhere the
// canvas sizes it (centring, clipping, wrapping, script text-size queries). Game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"

class FBreakIterator;
class ICanvasFont;

struct FCanvasTextSizing {
    float OriginX = 0.0f;
    float OriginY = 0.0f;
    // The wrap width in pixels.
    float ExtentX = 0.0f;
    float ExtentY = 0.0f;
    FVector2D Scale = FVector2D(1.0f, 1.0f);
    const ICanvasFont* Font = nullptr;
    // Extra horizontal spacing per character and extra height per line, unscaled pixels.
    FVector2D Spacing = FVector2D(0.0f, 0.0f);
};

struct FCanvasWrappedLine {
    FString LineText;
    FVector2D Extent;
};

// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool IsCanvasLineTerminator(TCHAR Ch);

// Measures Text[0, Length): W is the sum of every advance (line breaks do not start new lines),
// H the tallest character plus the scaled line spacing. Each character advances by its width plus
// the kerning of the pair it ends, plus the extra spacing when the next character is neither
// white space nor the end. (0, 0) without a font.
void MeasureCanvasText(const ICanvasFont* Font, const TCHAR* Text, int32 Length, float ScaleX, float ScaleY, const FVector2D& Spacing,
                       float& OutWidth, float& OutHeight);
// The rule at the given scales, no spacing, truncated toward zero; 0 and 0 without a font.
void MeasureScaledText(const ICanvasFont* Font, float ScaleX, float ScaleY, int32& OutWidth, int32& OutHeight, const TCHAR* Text);
void MeasureStringUnscaled(const ICanvasFont* Font, int32& OutWidth, int32& OutHeight, const TCHAR* Text);

// Breaks text into lines no wider than the sizing's ExtentX: at mandatory breaks, else at the
// last line-break opportunity before the wrap width, else at a grapheme boundary, else at the
// character at the wrap width. Trailing white space of a line and leading white space of the
// next are dropped.
class FCanvasTextWrapper {
public:
    FCanvasTextWrapper();
    void Run(const TCHAR* Text, const FCanvasTextSizing& Parameters, TArray<FCanvasWrappedLine>& OutLines,
             TArray<TPair<int32, int32>>* OutLineData);

private:
    bool NextLine(TArray<FCanvasWrappedLine>& OutLines, TArray<TPair<int32, int32>>* OutLineData);
    int32 CharacterAtWidth(int32 Start) const;
    int32 LastBreakBefore(FBreakIterator& Iterator, int32 Position) const;

    TSharedRef<FBreakIterator> GraphemeBreakIterator;
    TSharedRef<FBreakIterator> LineBreakIterator;
    const TCHAR* String = nullptr;
    int32 StringLength = 0;
    FCanvasTextSizing Sizing;
    int32 LineStart = 0;
};
