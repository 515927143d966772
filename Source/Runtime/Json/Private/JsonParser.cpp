/*
 * Builds a tree of JSON values from a text reader's notation stream, taking one notation per
 * ReadNext. An opening bracket parks the enclosing container on a stack and starts a new one. Each
 * value is attached to the innermost container: by member name in an object, in order in an array.
 * A closing bracket wraps the finished container as a value and attaches it to its parent. The
 * outermost container is never wrapped; it is moved into OutRoot once the reader reports the end
 * without an error.
 */
#include "JsonParser.h"

#include "JsonObject.h"
#include "JsonReader.h"
#include "JsonValue.h"

bool FJsonParser::ParseObject(const TSharedRef<FJsonTextReader>& Reader, FJsonRootContainer& OutRoot) {
    // The open containers: Scopes holds the enclosing ones, Current the innermost.
    TArray<FJsonRootContainer> Scopes;
    FJsonRootContainer Current;
    bool bHasCurrent = false;

    EJsonNotation Notation = EJsonNotation::Error;
    // A reader that has already recorded an error returns false here, before any container exists.
    if (!Reader->ReadNext(Notation)) return false;
    do {
        // Valid until the next ReadNext.
        const FString& Identifier = Reader->GetIdentifier();
        TSharedPtr<FJsonValue> NewValue;
        // A closed container is added under the identifier it was opened with.
        FString ClosedIdentifier;
        bool bClosedContainer = false;
        switch (Notation) {
            case EJsonNotation::ObjectStart:
            case EJsonNotation::ArrayStart: {
                // Opening a nested container parks the current one on Scopes; it becomes Current
                // again when this one closes.
                if (bHasCurrent) Scopes.Push(std::move(Current));
                Current = FJsonRootContainer();
                Current.Identifier = Identifier;
                if (Notation == EJsonNotation::ObjectStart) {
                    Current.Kind = EJsonKind::Object;
                    Current.Object = TSharedPtr<FJsonObject>(new FJsonObject());
                } else {
                    Current.Kind = EJsonKind::Array;
                }
                bHasCurrent = true;
                break;
            }
            case EJsonNotation::ObjectEnd:
            case EJsonNotation::ArrayEnd: {
                // A container closed by a bracket of the other kind must not become a value of the
                // other kind; the reader refuses that, this keeps it so.
                const EJsonKind ClosedKind = Notation == EJsonNotation::ObjectEnd ? EJsonKind::Object : EJsonKind::Array;
                if (!bHasCurrent || Current.Kind != ClosedKind) return false;
                // Closing the root leaves it as Current, unwrapped, ready for OutRoot.
                if (Scopes.Num() == 0) break;
                if (Current.Kind == EJsonKind::Object) {
                    NewValue = TSharedPtr<FJsonValue>(new FJsonObjectValue(Current.Object));
                } else {
                    NewValue = TSharedPtr<FJsonValue>(new FJsonArrayValue(Current.Values));
                }
                // The reader clears Identifier on every ReadNext, so it is empty at a closing
                // bracket; the name saved when the container opened is the one used.
                ClosedIdentifier = std::move(Current.Identifier);
                bClosedContainer = true;
                Current = Scopes.Pop(false);
                break;
            }
            case EJsonNotation::Boolean: NewValue = TSharedPtr<FJsonValue>(new FJsonBooleanValue(Reader->GetValueAsBoolean())); break;
            case EJsonNotation::String: NewValue = TSharedPtr<FJsonValue>(new FJsonStringValue(Reader->GetValueAsString())); break;
            case EJsonNotation::Number: NewValue = TSharedPtr<FJsonValue>(new FJsonNumberValue(Reader->GetValueAsNumber())); break;
            case EJsonNotation::Null: NewValue = TSharedPtr<FJsonValue>(new FJsonNullValue()); break;
            case EJsonNotation::Error: return false;
        }
        // A value that arrives while no container is open is dropped.
        if (NewValue.IsValid() && bHasCurrent) {
            if (Current.Kind == EJsonKind::Object) {
                Current.Object->SetField(bClosedContainer ? ClosedIdentifier : Identifier, NewValue);
            } else {
                Current.Values.Add(NewValue);
            }
        }
    } while (Reader->ReadNext(Notation));

    // Fails if no container ever opened or if the reader recorded an error on its last read.
    if (!bHasCurrent || !Reader->GetErrorMessage().IsEmpty()) return false;
    OutRoot = std::move(Current);
    return true;
}
