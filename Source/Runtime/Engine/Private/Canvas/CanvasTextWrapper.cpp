// The canvas's one text measurement rule and the word wrapper built on it.
#include "Canvas/CanvasTextWrapper.h"

#include "Canvas/CanvasFont.h"
#include "Internationalization/BreakIterator.h"
#include "Internationalization/Text.h"

#include <algorithm>
#include <cwctype>

namespace {

bool IsCWhitespace(TCHAR Ch) { return std::iswspace(wint_t(Ch)) != 0; }
// The Unicode white-space property, for trimming wrapped lines.
bool IsUnicodeWhitespace(TCHAR Ch) { return FText::IsWhitespace(Ch); }

struct FCharMeasure {
    float Advance;
    float Height;
};

// Steps 1 to 4 of the rule for Text[Index]: its scaled height and its advance.
FCharMeasure MeasureChar(const ICanvasFont& Font, const TCHAR* Text, int32 Index, int32 Length, float ScaleX, float ScaleY, float SpacingX,
                         float ZeroHeight) {
    const TCHAR Ch = Text[Index];
    float Width = 0.0f, Height = 0.0f;
    Font.GetCharSize(Ch, Width, Height);
    if (Height == 0.0f && Ch == u'\n') Height = ZeroHeight;
    // Kerning belongs to the pair ending at this character, so it counts even for the last
    // letter of a word (dropping it there would measure "AB" narrower than it draws); only the
    // extra spacing stops before white space and the end.
    const float Kerning = Index > 0 ? float(Font.GetCharKerning(Text[Index - 1], Ch)) * ScaleX : 0.0f;
    Height *= ScaleY;
    Width *= ScaleX;
    const bool bLastOfWord = Index + 1 >= Length || Text[Index + 1] == 0 || IsCWhitespace(Text[Index + 1]);
    return {Width + Kerning + (bLastOfWord ? 0.0f : SpacingX * ScaleX), Height};
}

// The height of '0' (or of 'A' when '0' has no width) stands in for line feeds the font gives
// no height.
float ZeroCharHeight(const ICanvasFont& Font) {
    float Width = 0.0f, Height = 0.0f;
    Font.GetCharSize(u'0', Width, Height);
    if (Width == 0.0f) Font.GetCharSize(u'A', Width, Height);
    return Height;
}

int32 TerminatedLength(const TCHAR* Text) {
    int32 Length = 0;
    while (Text[Length]) ++Length;
    return Length;
}

} // namespace

bool IsCanvasLineTerminator(TCHAR Ch) { return (Ch >= 0x0A && Ch <= 0x0D) || Ch == 0x85 || Ch == 0x2028 || Ch == 0x2029; }

void MeasureCanvasText(const ICanvasFont* Font, const TCHAR* Text, int32 Length, float ScaleX, float ScaleY, const FVector2D& Spacing,
                       float& OutWidth, float& OutHeight) {
    OutWidth = 0.0f;
    OutHeight = 0.0f;
    if (!Font || !Text) return;
    const float ZeroHeight = ZeroCharHeight(*Font);
    for (int32 Index = 0; Index < Length && Text[Index]; ++Index) {
        const FCharMeasure Char = MeasureChar(*Font, Text, Index, Length, ScaleX, ScaleY, Spacing.X, ZeroHeight);
        OutHeight = std::max(OutHeight, Spacing.Y * ScaleY + Char.Height);
        OutWidth += Char.Advance;
    }
}

void MeasureScaledText(const ICanvasFont* Font, float ScaleX, float ScaleY, int32& OutWidth, int32& OutHeight, const TCHAR* Text) {
    float Width = 0.0f, Height = 0.0f;
    if (Text) MeasureCanvasText(Font, Text, TerminatedLength(Text), ScaleX, ScaleY, FVector2D(0, 0), Width, Height);
    OutWidth = int32(Width);
    OutHeight = int32(Height);
}

void MeasureStringUnscaled(const ICanvasFont* Font, int32& OutWidth, int32& OutHeight, const TCHAR* Text) {
    MeasureScaledText(Font, 1.0f, 1.0f, OutWidth, OutHeight, Text);
}

FCanvasTextWrapper::FCanvasTextWrapper()
    : GraphemeBreakIterator(FBreakIterator::CreateCharacterBreakIterator()), LineBreakIterator(FBreakIterator::CreateLineBreakIterator()) {}

void FCanvasTextWrapper::Run(const TCHAR* Text, const FCanvasTextSizing& Parameters, TArray<FCanvasWrappedLine>& OutLines,
                             TArray<TPair<int32, int32>>* OutLineData) {
    String = Text ? Text : u"";
    StringLength = TerminatedLength(String);
    Sizing = Parameters;
    LineStart = 0;
    if (OutLineData) OutLineData->Empty();
    if (StringLength <= 0) return;
    GraphemeBreakIterator->SetText(String, StringLength);
    LineBreakIterator->SetText(String, StringLength);
    // A line that makes no progress (its first character already too wide) repeats, so the run
    // is bounded by the string's length.
    for (int32 Call = 0; Call < StringLength && NextLine(OutLines, OutLineData); ++Call) {
    }
}

int32 FCanvasTextWrapper::CharacterAtWidth(int32 Start) const {
    const int32 TargetX = int32(Sizing.ExtentX);
    const int32 Remaining = StringLength - Start;
    if (!Sizing.Font) return Remaining;
    const float ZeroHeight = ZeroCharHeight(*Sizing.Font);
    float Total = 0.0f;
    for (int32 Index = 0; Index < Remaining; ++Index) {
        const FCharMeasure Char =
            MeasureChar(*Sizing.Font, String + Start, Index, Remaining, Sizing.Scale.X, Sizing.Scale.Y, Sizing.Spacing.X, ZeroHeight);
        Total += Char.Advance;
        const float Offset = Sizing.Font->GetCharHorizontalOffset(String[Start + Index]);
        // Stop at the character whose middle lies beyond the wrap width.
        if (float(TargetX) < Total - (Offset + Char.Advance) / 2.0f) return Index;
    }
    return Remaining;
}

int32 FCanvasTextWrapper::LastBreakBefore(FBreakIterator& Iterator, int32 Position) const {
    const int32 Break = Iterator.Preceding(Position);
    return Break < LineStart ? -1 : Break;
}

bool FCanvasTextWrapper::NextLine(TArray<FCanvasWrappedLine>& OutLines, TArray<TPair<int32, int32>>* OutLineData) {
    if (LineStart >= StringLength) return false;

    int32 MandatoryBreak = -1;
    for (int32 Index = LineStart; Index < StringLength; ++Index) {
        const TCHAR Ch = String[Index];
        if (IsCanvasLineTerminator(Ch)) {
            MandatoryBreak = (Ch == u'\r' && Index + 1 < StringLength && String[Index + 1] == u'\n') ? Index + 2 : Index + 1;
            break;
        }
    }

    int32 EndOfLine = 0, NextStart = 0;
    bool bFits = false;
    if (MandatoryBreak >= 0) {
        float Width = 0.0f, Height = 0.0f;
        MeasureCanvasText(Sizing.Font, String + LineStart, MandatoryBreak - LineStart, Sizing.Scale.X, Sizing.Scale.Y, Sizing.Spacing, Width, Height);
        bFits = Width <= Sizing.ExtentX;
    }
    if (bFits) {
        EndOfLine = MandatoryBreak - 1;
        NextStart = MandatoryBreak;
        // The CR of a CR LF pair is a terminator too: it must not end up in the line.
        if (EndOfLine > LineStart && String[EndOfLine] == u'\n' && String[EndOfLine - 1] == u'\r') --EndOfLine;
    } else {
        const int32 WrapAt = LineStart + CharacterAtWidth(LineStart);
        if (WrapAt == StringLength) {
            EndOfLine = StringLength;
        } else {
            int32 Break = LastBreakBefore(*LineBreakIterator, WrapAt + 1);
            if (Break < 0 || Break == LineStart) Break = LastBreakBefore(*GraphemeBreakIterator, WrapAt + 1);
            EndOfLine = Break > LineStart ? Break : WrapAt;
        }
        NextStart = EndOfLine;
    }

    while (EndOfLine > 0 && EndOfLine > LineStart && IsUnicodeWhitespace(String[EndOfLine - 1])) --EndOfLine;

    bool bAdded = false;
    if (EndOfLine >= LineStart) {
        FCanvasWrappedLine& Line = OutLines[OutLines.Emplace()];
        Line.LineText = FString(EndOfLine - LineStart, String + LineStart);
        MeasureCanvasText(Sizing.Font, String + LineStart, EndOfLine - LineStart, Sizing.Scale.X, Sizing.Scale.Y, Sizing.Spacing,
                          Line.Extent.X, Line.Extent.Y);
        bAdded = true;
    }
    while (NextStart < StringLength && IsUnicodeWhitespace(String[NextStart])) ++NextStart;
    if (OutLineData) OutLineData->Add(TPair<int32, int32>(LineStart, EndOfLine));
    LineStart = NextStart;
    return bAdded;
}
