// A token that shows an object inside a structured log message. It keeps only a weak pointer
// to the object and the text it showed when made. Game thread.
#pragma once

#include "Delegates/Delegate.h"
#include "Logging/MessageLog.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

class FObjectMessageToken : public FMessageToken {
public:
    // Label when it is not empty; else the display-name provider's text (when one is set, also
    // for a null object); else the object's name, or "<None>" for a null object.
    static TSharedRef<FObjectMessageToken> Create(const UObject* Object, const FText& Label = FText());

    EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Object; }
    // The token's own delegate when it is bound, else the shared unbound one.
    FMessageTokenActivatedDelegate& GetActivatedDelegate() override;
    const FWeakObjectPtr& GetObject() const { return Object; }

    // Process-wide: answers the text shown for an object (the flag is passed as false).
    using FDisplayNameProvider = TDelegate<FText(const UObject*, bool)>;
    static FDisplayNameProvider& DisplayNameProvider();

    FObjectMessageToken(const UObject* InObject, const FText& Label);

private:
    FWeakObjectPtr Object;
};
