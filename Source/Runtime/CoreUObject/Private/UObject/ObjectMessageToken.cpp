/*
 * Builds message-log tokens that point at an object and fixes their display text once, at
 * construction. The text comes from the first source that applies: the given label, then a
 * process-wide display-name delegate, then the object's name, then a localized placeholder when
 * the object is null.
 */
#include "UObject/ObjectMessageToken.h"

#include "UObject/Object.h"

FObjectMessageToken::FDisplayNameProvider& FObjectMessageToken::DisplayNameProvider() {
    static FDisplayNameProvider Provider;
    return Provider;
}

FObjectMessageToken::FObjectMessageToken(const UObject* InObject, const FText& Label) : Object(InObject) {
    if (!Label.IsEmpty()) {
        CachedText = Label;
    } else if (DisplayNameProvider().IsBound()) {
        CachedText = DisplayNameProvider().Execute(InObject, false);
    } else if (InObject) {
        CachedText = FText::FromName(InObject->GetFName());
    } else {
        CachedText = FText::CreateLocalizedLiteral(TEXT("<None>"), TEXT("MessageLog"), TEXT("NoneObjectToken"));
    }
}

TSharedRef<FObjectMessageToken> FObjectMessageToken::Create(const UObject* InObject, const FText& Label) {
    return MakeShared<FObjectMessageToken>(InObject, Label);
}

// Callers get the token's own delegate only when it is bound; otherwise they get one static
// unbound delegate that every such token shares.
FMessageTokenActivatedDelegate& FObjectMessageToken::GetActivatedDelegate() {
    if (ActivatedDelegate.IsBound()) return ActivatedDelegate;
    static FMessageTokenActivatedDelegate SharedUnbound;
    return SharedUnbound;
}
