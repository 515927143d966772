// The typed-expression evaluator: a recursive descent over single characters in which each
// operator compares its own level with the level the caller passed down, and either continues
// at this depth or hands itself back. The levels (0 top and parentheses, 2 after + and -, 3
// after / and %, 4 after *, 1000 after a unary operator) make * bind tighter than / and %, so
// 8/2*2 is 2: numeric entry fields of the UI depend on exactly this.
#include "Containers/String.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"

DEFINE_LOG_CATEGORY_STATIC(LogMathExpression, Log, All);

namespace ExpressionDetail {

// The working copy of the expression, consumed from the front one character at a time.
struct FExpressionCursor {
    const TCHAR* Text;
    int32 Length;
    int32 Position = 0;

    // The next character that is not a space (only the space character is skipped), consumed;
    // 0 at the end of the text.
    TCHAR NextNonBlankChar() {
        while (Position < Length) {
            const TCHAR Char = Text[Position++];
            if (Char != TCHAR(' ')) return Char;
        }
        return 0;
    }
    // Puts back the token just taken: it is always the last character consumed.
    void PutBack() { --Position; }
};

FORCEINLINE bool IsDigit(TCHAR Char) { return Char >= TCHAR('0') && Char <= TCHAR('9'); }

FORCEINLINE float DigitsValue(TCHAR Char) { return float(Char - TCHAR('0')); }

bool EvaluateSubExpression(FExpressionCursor& Str, float& OutResult, int32 Precedence) {
    TCHAR Token = Str.NextNonBlankChar();
    float Value;
    if (IsDigit(Token) || Token == TCHAR('.')) {
        Value = 0.0f;
        // Spaces between digits are skipped by the tokenizer: "1 2" reads as 12.
        while (IsDigit(Token)) {
            Value = DigitsValue(Token) + Value * 10.0f;
            Token = Str.NextNonBlankChar();
        }
        if (Token == TCHAR('.')) {
            float Scale = 0.1f;
            Token = Str.NextNonBlankChar();
            while (IsDigit(Token)) {
                Value = Value + DigitsValue(Token) * Scale;
                Scale = Scale * 0.1f;
                Token = Str.NextNonBlankChar();
            }
        }
    } else if (Token == TCHAR('(')) {
        if (!EvaluateSubExpression(Str, Value, 0)) return false;
        Token = Str.NextNonBlankChar();
        // The inner level hands its closing bracket back; consume it here.
        if (Token == TCHAR(')')) Token = Str.NextNonBlankChar();
    } else if (Token == TCHAR('-')) {
        if (!EvaluateSubExpression(Str, Value, 1000)) return false;
        Value = -Value;
        Token = Str.NextNonBlankChar();
    } else if (Token == TCHAR('+')) {
        if (!EvaluateSubExpression(Str, Value, 1000)) return false;
        Token = Str.NextNonBlankChar();
    } else if (Token == TCHAR('@')) {
        if (!EvaluateSubExpression(Str, Value, 1000)) return false;
        if (Value < 0.0f) {
            FW_LOG(LogMathExpression, Log, TEXT("Expression Error : Can't take square root of negative number"));
            return false;
        }
        Value = FMath::Sqrt(Value);
        Token = Str.NextNonBlankChar();
    } else {
        FW_LOG(LogMathExpression, Log, TEXT("Expression Error : No value recognized"));
        return false;
    }

    for (;;) {
        if (Token == 0) {
            OutResult = Value;
            return true;
        }
        if (Token == TCHAR(')')) {
            Str.PutBack();
            OutResult = Value;
            return true;
        }
        float Operand;
        if (Token == TCHAR('+') || Token == TCHAR('-')) {
            if (Precedence > 1) {
                Str.PutBack();
                OutResult = Value;
                return true;
            }
            if (!EvaluateSubExpression(Str, Operand, 2)) return false;
            Value = Token == TCHAR('+') ? Value + Operand : Value - Operand;
        } else if (Token == TCHAR('/')) {
            if (Precedence > 2) {
                Str.PutBack();
                OutResult = Value;
                return true;
            }
            if (!EvaluateSubExpression(Str, Operand, 3)) return false;
            if (Operand == 0.0f) return false;
            Value = Value / Operand;
        } else if (Token == TCHAR('%')) {
            if (Precedence > 2) {
                Str.PutBack();
                OutResult = Value;
                return true;
            }
            if (!EvaluateSubExpression(Str, Operand, 3)) return false;
            const int32 Divisor = FMath::TruncToInt(Operand);
            if (Divisor == 0) return false;
            // The remainder by -1 is 0; asking the processor for the int32 minimum's remainder by -1
            // would trap and end the process.
            const int32 Dividend = FMath::TruncToInt(Value);
            Value = Divisor == -1 ? 0.0f : float(Dividend % Divisor);
        } else if (Token == TCHAR('*')) {
            if (Precedence > 3) {
                Str.PutBack();
                OutResult = Value;
                return true;
            }
            if (!EvaluateSubExpression(Str, Operand, 4)) return false;
            Value = Value * Operand;
        } else {
            // The operator is consumed and the rest ignored: the value so far is the result.
            FW_LOG(LogMathExpression, Log, TEXT("Expression Error : Unrecognized Operator"));
            OutResult = Value;
            return true;
        }
        Token = Str.NextNonBlankChar();
    }
}

} // namespace ExpressionDetail

bool FMath::EvaluateExpression(const FString& Str, float& OutValue) {
    // Only the totals are checked, not their order: ")(" passes here and fails below.
    int32 Brackets = 0;
    for (int32 Index = 0; Index < Str.Len(); ++Index) {
        if (Str[Index] == TCHAR('(')) ++Brackets;
        if (Str[Index] == TCHAR(')')) --Brackets;
    }
    if (Brackets != 0) {
        FW_LOG(LogMathExpression, Log, TEXT("Expression Error : Mismatched brackets"));
        return false;
    }
    ExpressionDetail::FExpressionCursor Cursor{*Str, Str.Len()};
    if (!ExpressionDetail::EvaluateSubExpression(Cursor, OutValue, 0)) {
        FW_LOG(LogMathExpression, Log, TEXT("Expression Error : Error in expression"));
        return false;
    }
    return true;
}
