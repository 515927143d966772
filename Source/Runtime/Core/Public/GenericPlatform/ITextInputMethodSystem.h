// The contract between the UI's editable text widgets and the platform's input method editors:
// a widget is a text input context, registered once and activated while it has keyboard focus.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Math/Vector2D.h"
#include "Templates/SharedPointer.h"

class FGenericWindow;

// Which end of the selection the caret is at.
namespace ECaretPosition {
enum Type : int32 { Beginning = 0, Ending = 1 };
}

class ITextInputContext {
public:
    virtual ~ITextInputContext() = default;
    virtual bool IsReadOnly() = 0;
    virtual uint32 GetTextLength() = 0;
    virtual void GetSelectionRange(uint32& BeginIndex, uint32& Length, ECaretPosition::Type& CaretPosition) = 0;
    virtual void SetSelectionRange(const uint32 BeginIndex, const uint32 Length,
                                   const ECaretPosition::Type CaretPosition) = 0;
    virtual void GetTextInRange(const uint32 BeginIndex, const uint32 Length, FString& OutString) = 0;
    // Replaces the range by the text.
    virtual void SetTextInRange(const uint32 BeginIndex, const uint32 Length, const FString& InString) = 0;
    virtual int32 GetCharacterIndexFromPoint(const FVector2D& Point) = 0;
    // True when the range is clipped.
    virtual bool GetTextBounds(const uint32 BeginIndex, const uint32 Length, FVector2D& Position, FVector2D& Size) = 0;
    virtual void GetScreenBounds(FVector2D& Position, FVector2D& Size) = 0;
    // The native window the widget lives in, or null.
    virtual TSharedPtr<FGenericWindow> GetWindow() = 0;
    virtual void BeginComposition() = 0;
    virtual void UpdateCompositionRange(const int32 InBeginIndex, const uint32 InLength) = 0;
    virtual void EndComposition() = 0;
};

// What a widget calls when its text changes by means other than the input method.
class ITextInputChangeNotifier {
public:
    // 0 created, 1 changed, 2 destroyed.
    enum class ELayoutChangeType : int32 { Created = 0, Changed = 1, Destroyed = 2 };
    virtual ~ITextInputChangeNotifier() = default;
    virtual void NotifyLayoutChanged(const ELayoutChangeType ChangeType) = 0;
    virtual void NotifySelectionChanged() = 0;
    virtual void NotifyTextChanged(const uint32 BeginIndex, const uint32 OldLength, const uint32 NewLength) = 0;
    virtual void CancelComposition() = 0;
};

class ITextInputMethodSystem {
public:
    virtual void ApplyDefaults(const TSharedRef<FGenericWindow>& InWindow) = 0;
    // Null on failure.
    virtual TSharedPtr<ITextInputChangeNotifier> RegisterContext(const TSharedRef<ITextInputContext>& Context) = 0;
    virtual void UnregisterContext(const TSharedRef<ITextInputContext>& Context) = 0;
    virtual void ActivateContext(const TSharedRef<ITextInputContext>& Context) = 0;
    virtual void DeactivateContext(const TSharedRef<ITextInputContext>& Context) = 0;
    virtual bool IsActiveContext(const TSharedRef<ITextInputContext>& Context) const = 0;
    virtual ~ITextInputMethodSystem() = default;
};
