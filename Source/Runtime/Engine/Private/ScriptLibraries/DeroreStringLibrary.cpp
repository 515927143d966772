/*
 * Script-callable string helpers: value-to-text and text-to-value conversions, concatenation
 * builders, comparisons, slicing, searching, case mapping, padding, trimming, replacement,
 * splitting and joining. Most of the work goes through a few shared routines. Slice cuts a range
 * and trusts its caller's bounds, so the public functions clamp or check indexes first. MatchesAt
 * compares code units in place, with optional case folding. FindForward and FindBackward search
 * with MatchesAt, and ReplaceAll and the recursive Wildcard matcher are built on them. Case flags
 * arrive either as a bool or as a uint8 compared with IgnoreCase, and the direction flag as a
 * uint8 compared with FromEnd.
 */
#include "ScriptLibraries/DeroreStringLibrary.h"

#include "ScriptLibraries/ScriptLibraryStructKinds.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"

#include <cstdlib>
#include <cwctype>
#include <string>
#include <utility>

// Each parameter name list follows the C++ parameter order of its function.
IMPLEMENT_OBJECT_CLASS(UDeroreStringLibrary, u"/Script/Engine", CLF_None) {
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    using S = UDeroreStringLibrary;
    Builder.Function<&S::Conv_BoolToString>(u"Conv_BoolToString", Flags, u"InBool");
    Builder.Function<&S::Conv_ByteToString>(u"Conv_ByteToString", Flags, u"InByte");
    Builder.Function<&S::Conv_IntToString>(u"Conv_IntToString", Flags, u"InInt");
    Builder.Function<&S::Conv_FloatToString>(u"Conv_FloatToString", Flags, u"InFloat");
    Builder.Function<&S::Conv_NameToString>(u"Conv_NameToString", Flags, u"InName");
    Builder.Function<&S::Conv_ObjectToString>(u"Conv_ObjectToString", Flags, u"InObj");
    Builder.Function<&S::Conv_VectorToString>(u"Conv_VectorToString", Flags, u"InVec");
    Builder.Function<&S::Conv_Vector2dToString>(u"Conv_Vector2dToString", Flags, u"InVec");
    Builder.Function<&S::Conv_RotatorToString>(u"Conv_RotatorToString", Flags, u"InRot");
    Builder.Function<&S::Conv_ColorToString>(u"Conv_ColorToString", Flags, u"InColor");
    Builder.Function<&S::Conv_TransformToString>(u"Conv_TransformToString", Flags, u"InTrans");
    Builder.Function<&S::Conv_StringToInt>(u"Conv_StringToInt", Flags, u"InString");
    Builder.Function<&S::Conv_StringToFloat>(u"Conv_StringToFloat", Flags, u"InString");
    Builder.Function<&S::Conv_StringToName>(u"Conv_StringToName", Flags, u"InString");
    Builder.Function<&S::BuildString_Bool>(u"BuildString_Bool", Flags, u"AppendTo", u"Prefix", u"InBool", u"Suffix");
    Builder.Function<&S::BuildString_Int>(u"BuildString_Int", Flags, u"AppendTo", u"Prefix", u"InInt", u"Suffix");
    Builder.Function<&S::BuildString_Float>(u"BuildString_Float", Flags, u"AppendTo", u"Prefix", u"InFloat", u"Suffix");
    Builder.Function<&S::BuildString_Name>(u"BuildString_Name", Flags, u"AppendTo", u"Prefix", u"InName", u"Suffix");
    Builder.Function<&S::BuildString_Object>(u"BuildString_Object", Flags, u"AppendTo", u"Prefix", u"InObj", u"Suffix");
    Builder.Function<&S::BuildString_Vector>(u"BuildString_Vector", Flags, u"AppendTo", u"Prefix", u"InVector", u"Suffix");
    Builder.Function<&S::BuildString_Vector2d>(u"BuildString_Vector2d", Flags, u"AppendTo", u"Prefix", u"InVector2d", u"Suffix");
    Builder.Function<&S::BuildString_Rotator>(u"BuildString_Rotator", Flags, u"AppendTo", u"Prefix", u"InRot", u"Suffix");
    Builder.Function<&S::BuildString_Color>(u"BuildString_Color", Flags, u"AppendTo", u"Prefix", u"InColor", u"Suffix");
    Builder.Function<&S::Concat_StrStr>(u"Concat_StrStr", Flags, u"A", u"B");
    Builder.Function<&S::Len>(u"Len", Flags, u"S");
    Builder.Function<&S::EqualEqual_StrStr>(u"EqualEqual_StrStr", Flags, u"A", u"B");
    Builder.Function<&S::NotEqual_StrStr>(u"NotEqual_StrStr", Flags, u"A", u"B");
    Builder.Function<&S::EqualEqual_StriStri>(u"EqualEqual_StriStri", Flags, u"A", u"B");
    Builder.Function<&S::NotEqual_StriStri>(u"NotEqual_StriStri", Flags, u"A", u"B");
    Builder.Function<&S::Left>(u"Left", Flags, u"SourceString", u"Count");
    Builder.Function<&S::LeftChop>(u"LeftChop", Flags, u"SourceString", u"Count");
    Builder.Function<&S::Right>(u"Right", Flags, u"SourceString", u"Count");
    Builder.Function<&S::RightChop>(u"RightChop", Flags, u"SourceString", u"Count");
    Builder.Function<&S::Mid>(u"Mid", Flags, u"SourceString", u"Start", u"Count");
    Builder.Function<&S::GetSubstring>(u"GetSubstring", Flags, u"SourceString", u"StartIndex", u"Length");
    Builder.Function<&S::FindSubstring>(u"FindSubstring", Flags, u"SearchIn", u"Substring", u"bUseCase", u"bSearchFromEnd",
                                        u"StartPosition");
    Builder.Function<&S::StartsWith>(u"StartsWith", Flags, u"SourceString", u"InPrefix", u"SearchCase");
    Builder.Function<&S::EndsWith>(u"EndsWith", Flags, u"SourceString", u"InSuffix", u"SearchCase");
    Builder.Function<&S::MatchesWildcard>(u"MatchesWildcard", Flags, u"SourceString", u"Wildcard", u"SearchCase");
    Builder.Function<&S::IsNumeric>(u"IsNumeric", Flags, u"SourceString");
    Builder.Function<&S::GetCharacterAsNumber>(u"GetCharacterAsNumber", Flags, u"SourceString", u"Index");
    Builder.Function<&S::GetCharacterArrayFromString>(u"GetCharacterArrayFromString", Flags, u"SourceString");
    Builder.Function<&S::ToUpper>(u"ToUpper", Flags, u"SourceString");
    Builder.Function<&S::ToLower>(u"ToLower", Flags, u"SourceString");
    Builder.Function<&S::Reverse>(u"Reverse", Flags, u"SourceString");
    Builder.Function<&S::LeftPad>(u"LeftPad", Flags, u"SourceString", u"ChCount");
    Builder.Function<&S::RightPad>(u"RightPad", Flags, u"SourceString", u"ChCount");
    Builder.Function<&S::Trim>(u"Trim", Flags, u"SourceString");
    Builder.Function<&S::TrimTrailing>(u"TrimTrailing", Flags, u"SourceString");
    Builder.Function<&S::Replace>(u"Replace", Flags, u"SourceString", u"From", u"To", u"SearchCase");
    Builder.Function<&S::ReplaceInline>(u"ReplaceInline", Flags, u"SourceString", u"SearchText", u"ReplacementText",
                                        u"SearchCase");
    Builder.Function<&S::Split>(u"Split", Flags, u"SourceString", u"InStr", u"LeftS", u"RightS", u"SearchCase", u"SearchDir");
    Builder.Function<&S::ParseIntoArray>(u"ParseIntoArray", Flags, u"SourceString", u"Delimiter", u"CullEmptyStrings");
    Builder.Function<&S::JoinStringArray>(u"JoinStringArray", Flags, u"SourceArray", u"Separator");
    Builder.Function<&S::CullArray>(u"CullArray", Flags, u"SourceString", u"InArray");
}

namespace DeroreStringDetail {

// SearchCase and SearchDir are only compared with these values. Any other value means
// case-sensitive, or searching from the start.
constexpr uint8 IgnoreCase = 1;
constexpr uint8 FromEnd = 1;

TCHAR Upper(TCHAR C) { return TCHAR(std::towupper(wint_t(C))); }
TCHAR Lower(TCHAR C) { return TCHAR(std::towlower(wint_t(C))); }
bool IsSpace(TCHAR C) { return std::iswspace(wint_t(C)) != 0; }
// Tries an exact match first. When ignoring case it then compares both units lowered with
// towlower, so folding follows the C library's current locale.
bool SameUnit(TCHAR A, TCHAR B, bool bIgnoreCase) { return A == B || (bIgnoreCase && Lower(A) == Lower(B)); }

// Units [Start, Start + Count) of S; the caller keeps the range inside S.
FString Slice(const FString& S, int32 Start, int32 Count) { return Count > 0 ? FString(Count, *S + Start) : FString(); }

// Returns false, without reading past either end, when Sub does not fit at At. An empty Sub
// matches at any At from 0 to S.Len().
bool MatchesAt(const FString& S, int32 At, const FString& Sub, bool bIgnoreCase) {
    if (At < 0 || At + Sub.Len() > S.Len()) return false;
    for (int32 Index = 0; Index < Sub.Len(); ++Index) {
        if (!SameUnit(S[At + Index], Sub[Index], bIgnoreCase)) return false;
    }
    return true;
}
// The first occurrence of Sub at or after From, or -1. An empty Sub matches at From.
int32 FindForward(const FString& S, const FString& Sub, bool bIgnoreCase, int32 From) {
    // The loop ends once Sub no longer fits. A negative From only produces failed MatchesAt calls
    // until At reaches 0, so it behaves like 0.
    for (int32 At = From; At + Sub.Len() <= S.Len(); ++At) {
        if (MatchesAt(S, At, Sub, bIgnoreCase)) return At;
    }
    return -1;
}
// The last occurrence ending at or before Limit, or -1.
int32 FindBackward(const FString& S, const FString& Sub, bool bIgnoreCase, int32 Limit) {
    // An empty Sub is reported just before Limit, e.g. Limit 5 gives 4 and Limit 0 gives -1.
    if (Sub.IsEmpty()) return Limit - 1 >= 0 ? Limit - 1 : -1;
    // Starting at Limit minus Sub.Len() keeps the whole match before Limit. E.g. "abcabc" with
    // "bc" and Limit 4 tries 2 ("ca"), then returns 1.
    for (int32 At = Limit - Sub.Len(); At >= 0; --At) {
        if (MatchesAt(S, At, Sub, bIgnoreCase)) return At;
    }
    return -1;
}
// Reserves the total length once, then appends in order. E.g. "HP", ": ", "5", "!" gives "HP: 5!".
FString Built(const FString& AppendTo, const FString& Prefix, const FString& Value, const FString& Suffix) {
    FString Result;
    Result.Reserve(AppendTo.Len() + Prefix.Len() + Value.Len() + Suffix.Len());
    Result.Append(AppendTo);
    Result.Append(Prefix);
    Result.Append(Value);
    Result.Append(Suffix);
    return Result;
}
// Matches '*' and '?' by peeling off literal text and recursing. With no wildcard, the pattern
// must equal the whole source. Otherwise the literal tail after the last wildcard must end the
// source, and the literal head before the first wildcard must start it. Both are cut away, so W
// begins with a wildcard. That wildcard then tries skipping 0 up to all units of S for '*', or 0
// or 1 unit for '?', and recurses on the rest of the pattern.
bool Wildcard(const FString& Source, const FString& Pattern, bool bIgnoreCase) {
    int32 LastStar = -1, LastQuestion = -1;
    Pattern.FindLastChar(u'*', LastStar);
    Pattern.FindLastChar(u'?', LastQuestion);
    if (LastStar < 0 && LastQuestion < 0) return Source.Len() == Pattern.Len() && MatchesAt(Source, 0, Pattern, bIgnoreCase);
    FString S = Source;
    FString W = Pattern;
    const int32 LastWild = LastStar > LastQuestion ? LastStar : LastQuestion;
    // E.g. "*.txt" against "a.txt": LastWild is 0 and TailCount 4, and ".txt" ends the source.
    // That leaves S "a" and W "*", which the star accepts.
    const int32 TailCount = W.Len() - LastWild - 1;
    if (TailCount > 0) {
        const FString Tail = Slice(W, LastWild + 1, TailCount);
        if (S.Len() < TailCount || !MatchesAt(S, S.Len() - TailCount, Tail, bIgnoreCase)) return false;
        S = Slice(S, 0, S.Len() - TailCount);
        W = Slice(W, 0, W.Len() - TailCount);
    }
    // The scan below ends because W still holds at least one wildcard after the tail was cut.
    int32 First = 0;
    while (W[First] != u'*' && W[First] != u'?') ++First;
    if (First > 0) {
        if (!MatchesAt(S, 0, Slice(W, 0, First), bIgnoreCase)) return false;
        S = Slice(S, First, S.Len() - First);
        W = Slice(W, First, W.Len() - First);
    }
    const TCHAR Wild = W[0];
    const FString Rest = Slice(W, 1, W.Len() - 1);
    if ((Rest.IsEmpty() && Wild == u'*') || (Wild == u'?' && S.Len() <= 1)) return true;
    const int32 MaxSkip = Wild == u'?' ? 1 : S.Len();
    // Skip also stays within S, so the Slice never reads past its end.
    for (int32 Skip = 0; Skip <= MaxSkip && Skip <= S.Len(); ++Skip) {
        if (Wildcard(Slice(S, Skip, S.Len() - Skip), Rest, bIgnoreCase)) return true;
    }
    return false;
}
// Rebuilds S with every non-overlapping occurrence of From replaced; counts them.
FString ReplaceAll(const FString& S, const FString& From, const FString& To, bool bIgnoreCase, int32& OutCount) {
    OutCount = 0;
    FString Result;
    int32 Cursor = 0;
    // Each search restarts at Cursor, just past the previous match, so occurrences never overlap.
    // E.g. "aaa" with From "aa" and To "b" gives "ba" and a count of 1. An empty From would be
    // found at the same Cursor forever, so both callers return early in that case.
    for (int32 Found = FindForward(S, From, bIgnoreCase, 0); Found != -1; Found = FindForward(S, From, bIgnoreCase, Cursor)) {
        Result.Append(Slice(S, Cursor, Found - Cursor));
        Result.Append(To);
        Cursor = Found + From.Len();
        ++OutCount;
    }
    // Copies the text after the last match, or all of S when nothing matched.
    Result.Append(Slice(S, Cursor, S.Len() - Cursor));
    return Result;
}
// Parses like the C library's wide conversions: leading white space, a sign, then digits.
const TCHAR* SkipSpace(const TCHAR* Text) {
    while (*Text != 0 && IsSpace(*Text)) ++Text;
    return Text;
}

} // namespace DeroreStringDetail

using namespace DeroreStringDetail;

FString UDeroreStringLibrary::Conv_BoolToString(bool InBool) { return InBool ? FString(u"true") : FString(u"false"); }
FString UDeroreStringLibrary::Conv_ByteToString(uint8 InByte) { return FString::FromInt(InByte); }
FString UDeroreStringLibrary::Conv_IntToString(int32 InInt) { return FString::FromInt(InInt); }
FString UDeroreStringLibrary::Conv_FloatToString(float InFloat) { return FString::FromFloat(InFloat); }
FString UDeroreStringLibrary::Conv_NameToString(FName InName) { return InName.ToString(); }
// A null object prints as "None"; otherwise its FName is converted.
FString UDeroreStringLibrary::Conv_ObjectToString(UObject* InObj) { return InObj != nullptr ? InObj->GetFName().ToString() : FString(u"None"); }
FString UDeroreStringLibrary::Conv_VectorToString(FVector InVec) {
    // Each component is printed with three decimals and a minimum width of three.
    return FString::Printf(u"X=%3.3f Y=%3.3f Z=%3.3f", InVec.X, InVec.Y, InVec.Z);
}
FString UDeroreStringLibrary::Conv_Vector2dToString(FVector2D InVec) { return FString::Printf(u"X=%3.3f Y=%3.3f", InVec.X, InVec.Y); }
FString UDeroreStringLibrary::Conv_RotatorToString(FRotator InRot) {
    return FString::Printf(u"P=%f Y=%f R=%f", InRot.Pitch, InRot.Yaw, InRot.Roll);
}
FString UDeroreStringLibrary::Conv_ColorToString(FLinearColor InColor) {
    return FString::Printf(u"(R=%f,G=%f,B=%f,A=%f)", InColor.R, InColor.G, InColor.B, InColor.A);
}
FString UDeroreStringLibrary::Conv_TransformToString(const FTransform& InTrans) {
    // The rotation is converted with Rotator() and printed in the rotator format, while
    // translation and scale use the vector format.
    return FString::Printf(u"Translation: %s Rotation: %s Scale %s", *Conv_VectorToString(InTrans.GetTranslation()),
                           *Conv_RotatorToString(InTrans.GetRotation().Rotator()), *Conv_VectorToString(InTrans.GetScale3D()));
}
int32 UDeroreStringLibrary::Conv_StringToInt(const FString& InString) {
    const TCHAR* Text = SkipSpace(*InString);
    bool bNegative = false;
    if (*Text == u'+' || *Text == u'-') bNegative = *Text++ == u'-';
    uint32 Value = 0;
    // Reads digits until the first non-digit, accumulating in uint32 so overflow wraps modulo
    // 2^32, and negates unsigned. E.g. " -42x" reads 42 and returns -42. Text without digits gives
    // 0.
    for (; *Text >= u'0' && *Text <= u'9'; ++Text) Value = Value * 10u + uint32(*Text - u'0');
    return int32(bNegative ? 0u - Value : Value);
}
float UDeroreStringLibrary::Conv_StringToFloat(const FString& InString) {
    // The longest prefix that reads as a decimal number, converted by the narrow C parser.
    const TCHAR* Text = SkipSpace(*InString);
    std::string Narrow;
    // Copies units until the end or the first unit at or above 128. strtof then reads the longest
    // numeric prefix and ignores the rest, e.g. "3.5 m" gives 3.5 and "abc" gives 0.
    for (; *Text != 0 && *Text < 128; ++Text) Narrow.push_back(char(*Text));
    return std::strtof(Narrow.c_str(), nullptr);
}
FName UDeroreStringLibrary::Conv_StringToName(const FString& InString) { return FName(*InString); }

// Each BuildString variant converts its value with the matching Conv_ function and joins the
// pieces through Built.
FString UDeroreStringLibrary::BuildString_Bool(const FString& AppendTo, const FString& Prefix, bool InBool, const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_BoolToString(InBool), Suffix);
}
FString UDeroreStringLibrary::BuildString_Int(const FString& AppendTo, const FString& Prefix, int32 InInt, const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_IntToString(InInt), Suffix);
}
FString UDeroreStringLibrary::BuildString_Float(const FString& AppendTo, const FString& Prefix, float InFloat, const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_FloatToString(InFloat), Suffix);
}
FString UDeroreStringLibrary::BuildString_Name(const FString& AppendTo, const FString& Prefix, FName InName, const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_NameToString(InName), Suffix);
}
FString UDeroreStringLibrary::BuildString_Object(const FString& AppendTo, const FString& Prefix, UObject* InObj, const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_ObjectToString(InObj), Suffix);
}
FString UDeroreStringLibrary::BuildString_Vector(const FString& AppendTo, const FString& Prefix, FVector InVector,
                                                 const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_VectorToString(InVector), Suffix);
}
FString UDeroreStringLibrary::BuildString_Vector2d(const FString& AppendTo, const FString& Prefix, FVector2D InVector2d,
                                                   const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_Vector2dToString(InVector2d), Suffix);
}
FString UDeroreStringLibrary::BuildString_Rotator(const FString& AppendTo, const FString& Prefix, FRotator InRot, const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_RotatorToString(InRot), Suffix);
}
FString UDeroreStringLibrary::BuildString_Color(const FString& AppendTo, const FString& Prefix, FLinearColor InColor,
                                                const FString& Suffix) {
    return Built(AppendTo, Prefix, Conv_ColorToString(InColor), Suffix);
}
FString UDeroreStringLibrary::Concat_StrStr(const FString& A, const FString& B) { return A + B; }

int32 UDeroreStringLibrary::Len(const FString& S) { return S.Len(); }
bool UDeroreStringLibrary::EqualEqual_StrStr(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
bool UDeroreStringLibrary::NotEqual_StrStr(const FString& A, const FString& B) { return !EqualEqual_StrStr(A, B); }
bool UDeroreStringLibrary::EqualEqual_StriStri(const FString& A, const FString& B) {
    // The length check is needed because MatchesAt alone only tests that B fits as a prefix of A.
    return A.Len() == B.Len() && MatchesAt(A, 0, B, true);
}
bool UDeroreStringLibrary::NotEqual_StriStri(const FString& A, const FString& B) { return !EqualEqual_StriStri(A, B); }
FString UDeroreStringLibrary::Left(const FString& SourceString, int32 Count) {
    const int32 Length = SourceString.Len();
    // Count is clamped to 0..Length, e.g. "hello" with 10 gives "hello" and with -2 gives "".
    return Slice(SourceString, 0, Count < 0 ? 0 : (Count > Length ? Length : Count));
}
FString UDeroreStringLibrary::LeftChop(const FString& SourceString, int32 Count) {
    // The kept length Len minus Count is computed in 64 bits and floored at 0. E.g. "hello" with 2
    // keeps 3 and gives "hel"; with 9 it gives "".
    return Left(SourceString, int32(int64(SourceString.Len()) - Count < 0 ? 0 : SourceString.Len() - int64(Count)));
}
FString UDeroreStringLibrary::Right(const FString& SourceString, int32 Count) {
    const int32 Length = SourceString.Len();
    const int32 Kept = Count < 0 ? 0 : (Count > Length ? Length : Count);
    // E.g. "hello" with 3 keeps three units starting at 2, giving "llo".
    return Slice(SourceString, Length - Kept, Kept);
}
FString UDeroreStringLibrary::RightChop(const FString& SourceString, int32 Count) {
    return Right(SourceString, int32(int64(SourceString.Len()) - Count < 0 ? 0 : SourceString.Len() - int64(Count)));
}
FString UDeroreStringLibrary::Mid(const FString& SourceString, int32 Start, int32 Count) {
    // Unsigned arithmetic folds negative inputs into the clamps. A negative Start becomes huge, so
    // First clamps to Length, and an End below First gives an empty result. E.g. "hello", 1, 3
    // gives First 1 and End 4, so "ell". Start 1 with Count -1 wraps End to 0, below First, so "".
    const uint32 Length = uint32(SourceString.Len());
    const uint32 First = uint32(Start) < Length ? uint32(Start) : Length;
    uint32 End = uint32(Start) + uint32(Count);
    End = End < First ? First : (End > Length ? Length : End);
    return Slice(SourceString, int32(First), int32(End - First));
}
FString UDeroreStringLibrary::GetSubstring(const FString& SourceString, int32 StartIndex, int32 Length) {
    return Mid(SourceString, StartIndex, Length);
}
int32 UDeroreStringLibrary::FindSubstring(const FString& SearchIn, const FString& Substring, bool bUseCase, bool bSearchFromEnd,
                                          int32 StartPosition) {
    const int32 Length = SearchIn.Len();
    // bUseCase true means case-sensitive, so the helpers get its negation. Going forward, an empty
    // Substring returns -1 when case is ignored and matches at From otherwise. StartPosition -1 or
    // any negative value starts at 0, and larger values clamp to the last index.
    if (!bSearchFromEnd) {
        if (!bUseCase && Substring.IsEmpty()) return -1;
        const int32 Last = Length - 1 > 0 ? Length - 1 : 0;
        const int32 From = StartPosition == -1 ? 0 : (StartPosition < 0 ? 0 : (StartPosition > Last ? Last : StartPosition));
        return FindForward(SearchIn, Substring, !bUseCase, From);
    }
    // StartPosition -1, or one past the end, searches the whole string, and a match must end at or
    // before Limit. E.g. "abcabc" searched for "bc" from the end gives 4.
    const int32 Limit = StartPosition == -1 || StartPosition > Length ? Length : StartPosition;
    return FindBackward(SearchIn, Substring, !bUseCase, Limit);
}
bool UDeroreStringLibrary::StartsWith(const FString& SourceString, const FString& InPrefix, uint8 SearchCase) {
    // An empty prefix never matches, and MatchesAt rejects a prefix longer than the source.
    return !InPrefix.IsEmpty() && MatchesAt(SourceString, 0, InPrefix, SearchCase == IgnoreCase);
}
bool UDeroreStringLibrary::EndsWith(const FString& SourceString, const FString& InSuffix, uint8 SearchCase) {
    return !InSuffix.IsEmpty() && InSuffix.Len() <= SourceString.Len() &&
           MatchesAt(SourceString, SourceString.Len() - InSuffix.Len(), InSuffix, SearchCase == IgnoreCase);
}
bool UDeroreStringLibrary::MatchesWildcard(const FString& SourceString, const FString& Wildcard, uint8 SearchCase) {
    return DeroreStringDetail::Wildcard(SourceString, Wildcard, SearchCase == IgnoreCase);
}
bool UDeroreStringLibrary::IsNumeric(const FString& SourceString) {
    if (SourceString.IsEmpty()) return false;
    // Accepts one optional leading sign, then only digits and at most one '.'. E.g. "+3.5" is
    // true, while "1.2.3" and "1e5" are false.
    int32 Index = SourceString[0] == u'+' || SourceString[0] == u'-' ? 1 : 0;
    bool bSeenPoint = false;
    for (; Index < SourceString.Len(); ++Index) {
        const TCHAR C = SourceString[Index];
        if (C == u'.') {
            if (bSeenPoint) return false;
            bSeenPoint = true;
        } else if (C < u'0' || C > u'9') {
            return false;
        }
    }
    return true;
}
int32 UDeroreStringLibrary::GetCharacterAsNumber(const FString& SourceString, int32 Index) {
    // Returns the code unit's value, or 0 for an index outside the string.
    return Index >= 0 && Index < SourceString.Len() ? int32(SourceString[Index]) : 0;
}
TArray<FString> UDeroreStringLibrary::GetCharacterArrayFromString(const FString& SourceString) {
    TArray<FString> Result;
    Result.Reserve(SourceString.Len());
    // Produces one single-unit string per index, in order.
    for (int32 Index = 0; Index < SourceString.Len(); ++Index) Result.Add(Slice(SourceString, Index, 1));
    return Result;
}
FString UDeroreStringLibrary::ToUpper(const FString& SourceString) {
    FString Result = SourceString;
    // Maps each unit on its own with towupper, so the length never changes.
    for (int32 Index = 0; Index < Result.Len(); ++Index) Result[Index] = Upper(Result[Index]);
    return Result;
}
FString UDeroreStringLibrary::ToLower(const FString& SourceString) {
    FString Result = SourceString;
    for (int32 Index = 0; Index < Result.Len(); ++Index) Result[Index] = Lower(Result[Index]);
    return Result;
}
FString UDeroreStringLibrary::Reverse(const FString& SourceString) {
    FString Result = SourceString;
    // The copy only sizes the result. Each unit is then taken from the mirrored position in
    // SourceString.
    for (int32 Index = 0; Index < Result.Len(); ++Index) Result[Index] = SourceString[SourceString.Len() - 1 - Index];
    return Result;
}
FString UDeroreStringLibrary::LeftPad(const FString& SourceString, int32 ChCount) {
    if (ChCount <= SourceString.Len()) return SourceString;
    // E.g. "ab" padded to 5 gives "   ab". A ChCount not above the length returns the source
    // unchanged.
    return FString::ChrN(ChCount - SourceString.Len(), u' ') + SourceString;
}
FString UDeroreStringLibrary::RightPad(const FString& SourceString, int32 ChCount) {
    if (ChCount <= SourceString.Len()) return SourceString;
    return SourceString + FString::ChrN(ChCount - SourceString.Len(), u' ');
}
FString UDeroreStringLibrary::Trim(const FString& SourceString) {
    // Removes only leading white space, as judged by iswspace. Trailing white space stays.
    int32 First = 0;
    while (First < SourceString.Len() && IsSpace(SourceString[First])) ++First;
    return Slice(SourceString, First, SourceString.Len() - First);
}
FString UDeroreStringLibrary::TrimTrailing(const FString& SourceString) {
    // Removes only trailing white space, the mirror of Trim.
    int32 End = SourceString.Len();
    while (End > 0 && IsSpace(SourceString[End - 1])) --End;
    return Slice(SourceString, 0, End);
}
FString UDeroreStringLibrary::Replace(const FString& SourceString, const FString& From, const FString& To, uint8 SearchCase) {
    // An empty source or From returns the source as is, and the replacement count is discarded.
    if (SourceString.IsEmpty() || From.IsEmpty()) return SourceString;
    int32 Count = 0;
    return ReplaceAll(SourceString, From, To, SearchCase == IgnoreCase, Count);
}
int32 UDeroreStringLibrary::ReplaceInline(FString& SourceString, const FString& SearchText, const FString& ReplacementText,
                                          uint8 SearchCase) {
    const bool bIgnoreCase = SearchCase == IgnoreCase;
    if (SourceString.IsEmpty() || SearchText.IsEmpty()) return 0;
    // A case-sensitive search for text identical to its replacement would change nothing, so it
    // returns 0 without scanning.
    if (!bIgnoreCase && SearchText.Equals(ReplacementText, ESearchCase::CaseSensitive)) return 0;
    int32 Count = 0;
    // Same-length replacements overwrite SourceString in place. Each next search starts after the
    // text just written, so replaced text is never matched again.
    if (SearchText.Len() == ReplacementText.Len()) {
        for (int32 At = FindForward(SourceString, SearchText, bIgnoreCase, 0); At != -1;
             At = FindForward(SourceString, SearchText, bIgnoreCase, At + SearchText.Len())) {
            for (int32 Index = 0; Index < ReplacementText.Len(); ++Index) SourceString[At + Index] = ReplacementText[Index];
            ++Count;
        }
        return Count;
    }
    // Other lengths rebuild the string through ReplaceAll, which also produces the count.
    SourceString = ReplaceAll(SourceString, SearchText, ReplacementText, bIgnoreCase, Count);
    return Count;
}
bool UDeroreStringLibrary::Split(const FString& SourceString, const FString& InStr, FString& LeftS, FString& RightS, uint8 SearchCase,
                                 uint8 SearchDir) {
    // Searches the whole string through FindSubstring. SearchCase other than IgnoreCase is
    // case-sensitive, and SearchDir equal to FromEnd finds the last occurrence. On failure LeftS
    // and RightS are left unchanged. E.g. "a=b=c" split at "=" from the end gives "a=b" and "c".
    const int32 At = FindSubstring(SourceString, InStr, SearchCase != IgnoreCase, SearchDir == FromEnd, -1);
    if (At == -1) return false;
    const int32 After = At + InStr.Len();
    const FString Whole = SourceString;  // LeftS or RightS may be the source itself
    LeftS = Slice(Whole, 0, At);
    RightS = Slice(Whole, After, Whole.Len() - After);
    return true;
}
TArray<FString> UDeroreStringLibrary::ParseIntoArray(const FString& SourceString, const FString& Delimiter, bool CullEmptyStrings) {
    TArray<FString> Result;
    if (SourceString.IsEmpty() || Delimiter.IsEmpty()) return Result;
    int32 Cursor = 0;
    auto AddPiece = [&](int32 End) {
        // An empty piece is kept unless CullEmptyStrings is set. E.g. "a,,b" with "," gives "a",
        // "", "b", or "a", "b" when culling.
        if (End > Cursor || !CullEmptyStrings) Result.Add(Slice(SourceString, Cursor, End - Cursor));
    };
    // The delimiter is always matched case-sensitively. The piece after the last delimiter is
    // added once the loop ends.
    for (int32 At = FindForward(SourceString, Delimiter, false, 0); At != -1; At = FindForward(SourceString, Delimiter, false, Cursor)) {
        AddPiece(At);
        Cursor = At + Delimiter.Len();
    }
    AddPiece(SourceString.Len());
    return Result;
}
FString UDeroreStringLibrary::JoinStringArray(const TArray<FString>& SourceArray, const FString& Separator) {
    FString Result;
    for (int32 Index = 0; Index < SourceArray.Num(); ++Index) {
        // The separator goes only between entries, so an empty array gives "" and a single entry
        // gives just that entry.
        if (Index > 0) Result.Append(Separator);
        Result.Append(SourceArray[Index]);
    }
    return Result;
}
int32 UDeroreStringLibrary::CullArray(const FString& /*SourceString*/, TArray<FString>& InArray) {
    // Non-empty entries are moved, in order, into a new array that replaces InArray. The return
    // value is the number kept.
    TArray<FString> Kept;
    for (FString& Entry : InArray) {
        if (!Entry.IsEmpty()) Kept.Add(std::move(Entry));
    }
    InArray = std::move(Kept);
    return InArray.Num();
}
