/*
 * Collects log entries built from tokens and hands them to a sink when the FMessageLog that
 * gathered them is destroyed. The sink comes from a registered factory if it has one for the log's
 * name; otherwise an FBasicMessageLog writes each entry as one text line through the log
 * redirector. A registry owns one sink factory and one link handler, and replacing either deletes
 * the old one. Link tokens route activation through OpenLink to whichever handler is registered at
 * the moment of activation.
 */
#include "Logging/MessageLog.h"

#include "Logging/LogMacros.h"

namespace {

// Registration points: owned, replaced as a whole, destroyed at exit.
struct FMessageLogRegistry {
    // Both pointers are owned here: the setters delete the previous object and the destructor
    // deletes whatever is left.
    IMessageLogSinkFactory* SinkFactory = nullptr;
    IMessageLinkHandler* LinkHandler = nullptr;
    ~FMessageLogRegistry() {
        delete SinkFactory;
        delete LinkHandler;
    }
};

// A function-local static, so the registry is built on first use rather than at a fixed point in
// static initialisation.
FMessageLogRegistry& GetRegistry() {
    static FMessageLogRegistry Registry;
    return Registry;
}

// The URL was bound when the token was created, but the handler is looked up now, so a handler
// registered later still serves older tokens; with no handler, or when CanOpen refuses, activation
// does nothing.
void OpenLink(const TSharedRef<FMessageToken>& Token, FString Url) {
    (void)Token;
    IMessageLinkHandler* Handler = GetRegistry().LinkHandler;
    if (Handler && Handler->CanOpen(Url)) Handler->Open(Url);
}

} // namespace

void SetMessageLogSinkFactory(IMessageLogSinkFactory* Factory) {
    FMessageLogRegistry& Registry = GetRegistry();
    // Passing the pointer already held must not delete it, since it is stored again below; passing
    // nullptr deletes the current one and leaves later FMessageLog objects with the basic log.
    if (Registry.SinkFactory != Factory) delete Registry.SinkFactory;
    Registry.SinkFactory = Factory;
}

void SetMessageLinkHandler(IMessageLinkHandler* Handler) {
    FMessageLogRegistry& Registry = GetRegistry();
    if (Registry.LinkHandler != Handler) delete Registry.LinkHandler;
    Registry.LinkHandler = Handler;
}

// ---- Tokens ----

TSharedRef<FMessageToken> FMessageToken::SetActivatedDelegate(FMessageTokenActivatedDelegate InDelegate) {
    // Returning AsShared lets calls chain, and needs the token to be owned by a shared reference
    // already, as every Create here arranges.
    ActivatedDelegate = std::move(InDelegate);
    return AsShared();
}

TSharedRef<FMessageTextToken> FMessageTextToken::Create(const FText& InText) {
    return TSharedRef<FMessageTextToken>(new FMessageTextToken(InText));
}

FMessageSeverityToken::FMessageSeverityToken(EMessageLogSeverity::Type InSeverity) : Severity(InSeverity) {
    // The display text is fixed at construction; nothing shown here changes the severity
    // afterwards.
    CachedText = FMessageLogEntry::SeverityToText(InSeverity);
}

TSharedRef<FMessageSeverityToken> FMessageSeverityToken::Create(EMessageLogSeverity::Type InSeverity) {
    return TSharedRef<FMessageSeverityToken>(new FMessageSeverityToken(InSeverity));
}

FMessageLinkToken::FMessageLinkToken(const FString& InUrl, const FText& InText) : Url(InUrl) {
    // An empty caption falls back to the URL itself, so a link never shows as blank.
    CachedText = InText.IsEmpty() ? FText::FromString(InUrl) : InText;
    ActivatedDelegate = FMessageTokenActivatedDelegate::CreateStatic(&OpenLink, InUrl);
}

TSharedRef<FMessageLinkToken> FMessageLinkToken::Create(const FString& InUrl, const FText& InText) {
    return TSharedRef<FMessageLinkToken>(new FMessageLinkToken(InUrl, InText));
}

// ---- Entries ----

TSharedRef<FMessageLogEntry> FMessageLogEntry::Create(EMessageLogSeverity::Type InSeverity, const FText& Text) {
    // The severity token is always the first token, and a text token follows only for non-empty
    // text; Create(Error, empty) gives a single token.
    TSharedRef<FMessageLogEntry> Entry(new FMessageLogEntry());
    Entry->Severity = InSeverity;
    Entry->AddToken(FMessageSeverityToken::Create(InSeverity));
    if (!Text.ToString().IsEmpty()) Entry->AddToken(FMessageTextToken::Create(Text));
    return Entry;
}

TSharedRef<FMessageLogEntry> FMessageLogEntry::AddToken(const TSharedRef<FMessageToken>& Token) {
    Tokens.Add(Token);
    return AsShared();
}

FText FMessageLogEntry::SeverityToText(EMessageLogSeverity::Type InSeverity) {
    switch (InSeverity) {
        case EMessageLogSeverity::CriticalError:
            return FText::CreateLocalizedLiteral(u"Critical Error", u"Core.MessageLog", u"CritError");
        case EMessageLogSeverity::Error: return FText::CreateLocalizedLiteral(u"Error", u"Core.MessageLog", u"Error");
        case EMessageLogSeverity::PerformanceWarning:
            return FText::CreateLocalizedLiteral(u"Performance Warning", u"Core.MessageLog", u"PerfWarning");
        case EMessageLogSeverity::Warning: return FText::CreateLocalizedLiteral(u"Warning", u"Core.MessageLog", u"Warning");
        case EMessageLogSeverity::Info: return FText::CreateLocalizedLiteral(u"Info", u"Core.MessageLog", u"Info");
        default: return FText::GetEmpty();
    }
}

// Example: Create(Warning, "Disk full") holds [Warning token, text token]; the first token matches
// the entry's severity, so nothing is prepended and the loop yields "Warning" and then "Warning
// Disk full".
FText FMessageLogEntry::ToText() const {
    FText Result;
    // The severity leads unless the first token already shows the entry's own severity.
    bool bLeadWithSeverity = true;
    if (Tokens.Num() > 0 && Tokens[0]->GetKind() == EMessageTokenKind::Severity) {
        bLeadWithSeverity =
            static_cast<const FMessageSeverityToken&>(Tokens[0].Get()).GetSeverity() != Severity;
    }
    if (bLeadWithSeverity) Result = SeverityToText(Severity);

    const FText Pattern = FText::CreateLocalizedLiteral(u"{0} {1}", u"Core.MessageLog", u"AggregateMessageTokenFormatter");
    for (const TSharedRef<FMessageToken>& Token : Tokens) {
        // While the result is still empty, a token replaces it instead of being joined, so an
        // empty leading piece never leaves a stray separator.
        if (Result.IsEmpty()) {
            Result = Token->ToText();
        } else {
            Result = FText::Format(Pattern, Result, Token->ToText());
        }
    }
    return Result;
}

// ---- Basic log ----

void FBasicMessageLog::WriteLine(const FText& Text, EVerbosityLevel::Type Verbosity) const {
    // Informational logging: present only in builds that compile informational lines in.
    if constexpr (EVerbosityLevel::Log <= FW_LOG_COMPILED_IN_MAX_VERBOSITY) {
        // The line carries the log's name and the verbosity chosen by the caller.
        LogDetail::GetLogRedirector().Serialize(*Text.ToString(), Verbosity, LogName);
    } else {
        (void)Text;
        (void)Verbosity;
    }
}

void FBasicMessageLog::AddMessage(const TSharedRef<FMessageLogEntry>& Message) {
    EVerbosityLevel::Type Verbosity;
    // PerformanceWarning shares Warning's verbosity, and Info or any other value is written at Log
    // level.
    switch (Message->GetSeverity()) {
        case EMessageLogSeverity::CriticalError: Verbosity = EVerbosityLevel::Fatal; break;
        case EMessageLogSeverity::Error: Verbosity = EVerbosityLevel::Error; break;
        case EMessageLogSeverity::PerformanceWarning:
        case EMessageLogSeverity::Warning: Verbosity = EVerbosityLevel::Warning; break;
        default: Verbosity = EVerbosityLevel::Log; break;
    }
    WriteLine(Message->ToText(), Verbosity);
}

void FBasicMessageLog::AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) {
    // Entries are written one line each, in array order.
    for (const TSharedRef<FMessageLogEntry>& Message : Messages) AddMessage(Message);
}

// Like Notify and Open, this only writes a Log-level line, so it has no effect in builds that
// compile that level out.
void FBasicMessageLog::NewPage(const FText& Title) {
    FTextNamedArgs Args;
    Args.Add(FString(u"PageTitle"), FTextArgValue(Title));
    WriteLine(FText::Format(FText::CreateLocalizedLiteral(u"New Page: {PageTitle}", u"MessageLog", u"BasicMessageLog_NewPage"),
                            Args),
              EVerbosityLevel::Log);
}

void FBasicMessageLog::Notify(const FText& Message) {
    FTextNamedArgs Args;
    Args.Add(FString(u"Message"), FTextArgValue(Message));
    WriteLine(FText::Format(FText::CreateLocalizedLiteral(u"Notify: {Message}", u"MessageLog", u"BasicMessageLog_Notify"), Args),
              EVerbosityLevel::Log);
}

void FBasicMessageLog::Open() {
    WriteLine(FText::CreateLocalizedLiteral(u"Open Log", u"MessageLog", u"BasicMessageLog_Open"), EVerbosityLevel::Log);
}

// ---- Front end ----

FMessageLog::FMessageLog(const FName& LogName) {
    // The factory is consulted once, here; registering a factory later does not change the sink of
    // an existing FMessageLog.
    IMessageLogSinkFactory* Factory = GetRegistry().SinkFactory;
    if (Factory && Factory->HasSink(LogName)) {
        Sink = Factory->GetSink(LogName);
    } else {
        Sink = TSharedPtr<IMessageLogSink>(TSharedRef<FBasicMessageLog>(new FBasicMessageLog(LogName)));
    }
}

FMessageLog::~FMessageLog() {
    // Entries are held back until destruction, so nothing reaches the sink while the FMessageLog
    // is still alive.
    if (Messages.Num() > 0 && Sink.IsValid()) {
        Sink->AddMessages(Messages);
        Messages.Empty();
    }
    Sink.Reset();
}

TSharedRef<FMessageLogEntry> FMessageLog::Error(const FText& Message) {
    // The caller receives the same shared entry that is stored, so tokens added to it before
    // destruction appear in the output.
    TSharedRef<FMessageLogEntry> Entry = FMessageLogEntry::Create(EMessageLogSeverity::Error, Message);
    Messages.Add(Entry);
    return Entry;
}

TSharedRef<FMessageLogEntry> FMessageLog::Warning(const FText& Message) {
    TSharedRef<FMessageLogEntry> Entry = FMessageLogEntry::Create(EMessageLogSeverity::Warning, Message);
    Messages.Add(Entry);
    return Entry;
}

TSharedRef<FMessageLogEntry> FMessageLog::Info(const FText& Message) {
    TSharedRef<FMessageLogEntry> Entry = FMessageLogEntry::Create(EMessageLogSeverity::Info, Message);
    Messages.Add(Entry);
    return Entry;
}

void FMessageLog::AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& NewMessages) {
    // New entries are appended after the existing ones with no duplicate check; an entry added
    // twice is written twice.
    for (const TSharedRef<FMessageLogEntry>& Message : NewMessages) Messages.Add(Message);
}
