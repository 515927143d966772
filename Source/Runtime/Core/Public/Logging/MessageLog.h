// The message log: structured, user-facing problem reports made of tokens, handed to a named
// log. Reporting code makes a short-lived FMessageLog for a log name, adds messages (a severity
// and text, plus optional tokens) and lets it go out of scope; the destructor passes all of them
// to the log in one call. A tool may register a sink factory supplying richer logs; otherwise
// every name gets an FBasicMessageLog that turns messages into lines of the log output.
// Threading: game thread only (shared references with plain counts, no locks).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Internationalization/Text.h"
#include "Misc/OutputDevice.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

namespace EMessageLogSeverity {
enum Type : int32 {
    CriticalError = 0,
    Error = 1,
    PerformanceWarning = 2,
    Warning = 3,
    Info = 4,
};
}

namespace EMessageTokenKind {
enum Type : int32 {
    Link = 1,
    Object = 4, // the object system's token
    Severity = 5,
    Text = 6,
};
}

class FMessageToken;

// Called with the token a user activated (clicked).
using FMessageTokenActivatedDelegate = TDelegate<void(const TSharedRef<FMessageToken>&)>;

// One piece of a message: a text that may react when activated.
class FMessageToken : public TSharedFromThis<FMessageToken> {
public:
    virtual ~FMessageToken() = default;
    virtual EMessageTokenKind::Type GetKind() const = 0;
    // The token's text, fixed when it was made.
    virtual const FText& ToText() const { return CachedText; }
    virtual FMessageTokenActivatedDelegate& GetActivatedDelegate() { return ActivatedDelegate; }
    // Replaces what activation does; returns the token.
    virtual TSharedRef<FMessageToken> SetActivatedDelegate(FMessageTokenActivatedDelegate InDelegate);

protected:
    FMessageToken() = default;

    FMessageTokenActivatedDelegate ActivatedDelegate;
    FText CachedText;
};

class FMessageTextToken : public FMessageToken {
public:
    static TSharedRef<FMessageTextToken> Create(const FText& InText);
    EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Text; }

private:
    explicit FMessageTextToken(const FText& InText) { CachedText = InText; }
};

class FMessageSeverityToken : public FMessageToken {
public:
    static TSharedRef<FMessageSeverityToken> Create(EMessageLogSeverity::Type InSeverity);
    EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Severity; }
    EMessageLogSeverity::Type GetSeverity() const { return Severity; }

private:
    explicit FMessageSeverityToken(EMessageLogSeverity::Type InSeverity);
    EMessageLogSeverity::Type Severity;
};

// Shows its text (the URL when the text is empty); activation asks the registered link handler
// to open the URL, and does nothing without one.
class FMessageLinkToken : public FMessageToken {
public:
    static TSharedRef<FMessageLinkToken> Create(const FString& InUrl, const FText& InText = FText());
    EMessageTokenKind::Type GetKind() const override { return EMessageTokenKind::Link; }
    const FString& GetURL() const { return Url; }

private:
    FMessageLinkToken(const FString& InUrl, const FText& InText);
    FString Url;
};

// One message: its tokens in order (normally a severity token first) and its severity.
class FMessageLogEntry : public TSharedFromThis<FMessageLogEntry> {
public:
    // A severity token, then a text token when Text is not empty.
    static TSharedRef<FMessageLogEntry> Create(EMessageLogSeverity::Type InSeverity, const FText& Text);

    // Appends Token; returns the entry so calls can be chained.
    TSharedRef<FMessageLogEntry> AddToken(const TSharedRef<FMessageToken>& Token);
    // The whole message: the severity text (unless the first token already shows it), then every
    // token's text, separated by single spaces.
    FText ToText() const;
    // The severity text ("Error", "Warning", ...); empty for an unknown value.
    static FText SeverityToText(EMessageLogSeverity::Type InSeverity);

    EMessageLogSeverity::Type GetSeverity() const { return Severity; }
    const TArray<TSharedRef<FMessageToken>>& GetMessageTokens() const { return Tokens; }

private:
    FMessageLogEntry() = default;

    TArray<TSharedRef<FMessageToken>> Tokens;
    EMessageLogSeverity::Type Severity = EMessageLogSeverity::Info;
};

// A named log that receives messages.
class IMessageLogSink {
public:
    virtual ~IMessageLogSink() = default;
    virtual void AddMessage(const TSharedRef<FMessageLogEntry>& Message) = 0;
    virtual void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) = 0;
    virtual void NewPage(const FText& Title) = 0;
    virtual void Notify(const FText& Message) = 0;
    virtual void Open() = 0;
    virtual int32 NumMessages() = 0;
};

// Supplies sinks for log names (registered by tools).
class IMessageLogSinkFactory {
public:
    virtual ~IMessageLogSinkFactory() = default;
    virtual bool HasSink(const FName& LogName) = 0;
    virtual TSharedPtr<IMessageLogSink> GetSink(const FName& LogName) = 0;
};

// Opens the URLs of link tokens (registered by tools).
class IMessageLinkHandler {
public:
    virtual ~IMessageLinkHandler() = default;
    virtual bool CanOpen(const FString& Url) = 0;
    virtual void Open(const FString& Url) = 0;
};

// The process-wide registration points; each takes ownership (null unregisters) and destroys
// the previous object and, at exit, the last one. Nothing in the engine registers either.
void SetMessageLogSinkFactory(IMessageLogSinkFactory* Factory);
void SetMessageLinkHandler(IMessageLinkHandler* Handler);

// The sink of a name no factory serves: writes each call as one line of the log output under
// the log's name, at a verbosity chosen by the severity. Those lines are informational logging,
// compiled out of this build, but their texts are still built. Keeps no messages.
class FBasicMessageLog : public IMessageLogSink, public TSharedFromThis<FBasicMessageLog> {
public:
    explicit FBasicMessageLog(const FName& InLogName) : LogName(InLogName) {}
    void AddMessage(const TSharedRef<FMessageLogEntry>& Message) override;
    void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) override;
    void NewPage(const FText& Title) override;
    void Notify(const FText& Message) override;
    void Open() override;
    int32 NumMessages() override { return 0; }

private:
    void WriteLine(const FText& Text, EVerbosityLevel::Type Verbosity) const;
    FName LogName;
};

// The front end, normally a local variable for one report.
class FMessageLog {
public:
    explicit FMessageLog(const FName& LogName);
    // Hands every collected message to the sink in one call (nothing when none was added).
    ~FMessageLog();
    FMessageLog(const FMessageLog&) = delete;
    FMessageLog& operator=(const FMessageLog&) = delete;

    // Each adds a message of that severity and returns it, so tokens can be added.
    TSharedRef<FMessageLogEntry> Error(const FText& Message = FText());
    TSharedRef<FMessageLogEntry> Warning(const FText& Message = FText());
    TSharedRef<FMessageLogEntry> Info(const FText& Message = FText());
    void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& NewMessages);

private:
    TArray<TSharedRef<FMessageLogEntry>> Messages;
    TSharedPtr<IMessageLogSink> Sink;
};
