/*
 * FMessageLog gathers entries and, when destroyed, hands them all in one AddMessages call to the
 * sink that the registered factory gives for its name. An empty log calls nothing, and entries for
 * names the factory lacks never reach its sinks. An entry renders as its severity word followed by
 * its tokens, joined by spaces. Link tokens show their name or else their URL, and when activated
 * they open through the global link handler only if it can open them.
 */
#include "Logging/MessageLog.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call a sink receives; registered through a factory for one log name.
struct FRecordedCalls {
    // Calls names each sink call in order, with AddMessages carrying its count; Texts holds each
    // entry's rendered text. The factory and every sink it makes share this one record by
    // reference.
    std::vector<std::string> Calls;
    std::vector<std::u16string> Texts;
};

class FRecordingSink : public IMessageLogSink {
public:
    explicit FRecordingSink(FRecordedCalls& InRecord) : Record(InRecord) {}
    void AddMessage(const TSharedRef<FMessageLogEntry>& Message) override {
        Record.Calls.push_back("AddMessage");
        Record.Texts.push_back(TextU16(Message->ToText()));
    }
    void AddMessages(const TArray<TSharedRef<FMessageLogEntry>>& Messages) override {
        Record.Calls.push_back("AddMessages:" + std::to_string(Messages.Num()));
        for (const TSharedRef<FMessageLogEntry>& Message : Messages) Record.Texts.push_back(TextU16(Message->ToText()));
    }
    void NewPage(const FText&) override { Record.Calls.push_back("NewPage"); }
    void Notify(const FText&) override { Record.Calls.push_back("Notify"); }
    void Open() override { Record.Calls.push_back("Open"); }
    int32 NumMessages() override { return 0; }

private:
    FRecordedCalls& Record;
};

class FRecordingFactory : public IMessageLogSinkFactory {
public:
    explicit FRecordingFactory(FRecordedCalls& InRecord) : Record(InRecord) {}
    // Only the name Recorded gets a sink; each GetSink makes a new sink that writes into the same
    // record.
    bool HasSink(const FName& LogName) override { return LogName == FName(u"Recorded"); }
    TSharedPtr<IMessageLogSink> GetSink(const FName&) override {
        return TSharedPtr<IMessageLogSink>(new FRecordingSink(Record));
    }

private:
    FRecordedCalls& Record;
};

class MessageLogTest : public ::testing::Test {
protected:
    // The fixture owns the record, so it outlives every sink; TearDown clears the factory so the
    // next test's log cannot write into a destroyed record.
    void SetUp() override { SetMessageLogSinkFactory(new FRecordingFactory(Record)); }
    void TearDown() override { SetMessageLogSinkFactory(nullptr); }
    FRecordedCalls Record;
};

// Nothing reaches the sink while the log is alive; leaving the scope delivers all three entries at
// once, and an Info call with no text renders as the severity word alone.
TEST_F(MessageLogTest, MessagesReachTheSinkInOneCall) {
    {
        FMessageLog Log(FName(u"Recorded"));
        Log.Error(FText::FromString(FString(u"Load failed")));
        Log.Warning(FText::FromString(FString(u"Slow")))->AddToken(FMessageTextToken::Create(FText::FromString(FString(u"twice"))));
        Log.Info();
        EXPECT_TRUE(Record.Calls.empty());
    }
    EXPECT_EQ(Record.Calls, (std::vector<std::string>{"AddMessages:3"}));
    EXPECT_EQ(Record.Texts, (std::vector<std::u16string>{u"Error Load failed", u"Warning Slow twice", u"Info"}));
}

TEST_F(MessageLogTest, NothingAddedCallsNothing) {
    { FMessageLog Log(FName(u"Recorded")); }
    // A log destroyed with no entries makes no AddMessages call, not even one with a count of 0.
    EXPECT_TRUE(Record.Calls.empty());
}

TEST_F(MessageLogTest, OtherNamesGetTheBasicLog) {
    {
        FMessageLog Log(FName(u"NotRecorded"));
        Log.Error(FText::FromString(FString(u"lost")));
    }
    EXPECT_TRUE(Record.Calls.empty());

    // Each call of the basic log runs without any effect the test can see, and its count stays 0
    // after an entry was added.
    FBasicMessageLog Basic(FName(u"Basic"));
    Basic.AddMessage(FMessageLogEntry::Create(EMessageLogSeverity::CriticalError, FText::FromString(FString(u"x"))));
    Basic.NewPage(FText::FromString(FString(u"Page")));
    Basic.Notify(FText::FromString(FString(u"Note")));
    Basic.Open();
    EXPECT_EQ(Basic.NumMessages(), 0);
}

TEST(MessageLogEntryTest, EntryTexts) {
    // An empty message still leaves one token, so the text is the severity word with no trailing
    // space.
    const TSharedRef<FMessageLogEntry> Empty = FMessageLogEntry::Create(EMessageLogSeverity::Error, FText());
    EXPECT_EQ(Empty->GetMessageTokens().Num(), 1);
    EXPECT_EQ(TextU16(Empty->ToText()), u"Error");

    const TSharedRef<FMessageLogEntry> Chained =
        FMessageLogEntry::Create(EMessageLogSeverity::PerformanceWarning, FText::FromString(FString(u"a")));
    const TSharedRef<FMessageLogEntry> Returned = Chained->AddToken(FMessageTextToken::Create(FText::FromString(FString(u"b"))));
    // AddToken returns the entry it was called on, which lets calls chain as the warning above
    // does.
    EXPECT_EQ(&Returned.Get(), &Chained.Get());
    EXPECT_EQ(TextU16(Chained->ToText()), u"Performance Warning a b");

    struct FCase {
        int32 Severity;
        const TCHAR* Text;
    };
    const FCase Cases[] = {{0, u"Critical Error"}, {1, u"Error"}, {2, u"Performance Warning"}, {3, u"Warning"},
                           {4, u"Info"},           {5, u""},      {-1, u""}};
    // Values outside 0 to 4 render as an empty string.
    for (const FCase& Case : Cases) {
        EXPECT_EQ(TextU16(FMessageLogEntry::SeverityToText(EMessageLogSeverity::Type(Case.Severity))), Case.Text);
    }
}

TEST(MessageLogEntryTest, LinkTokens) {
    const TSharedRef<FMessageLinkToken> Bare = FMessageLinkToken::Create(FString(u"doc://traps"));
    EXPECT_EQ(TextU16(Bare->ToText()), u"doc://traps");
    EXPECT_EQ(Bare->GetKind(), EMessageTokenKind::Link);
    const TSharedRef<FMessageLinkToken> Named =
        FMessageLinkToken::Create(FString(u"doc://traps"), FText::FromString(FString(u"Traps")));
    EXPECT_EQ(TextU16(Named->ToText()), u"Traps");

    // Without a handler activation does nothing.
    const TSharedRef<FMessageToken> AsToken = Bare->AsShared();
    Bare->GetActivatedDelegate().ExecuteIfBound(AsToken);

    struct FHandler : IMessageLinkHandler {
        std::vector<std::u16string>* Opened;
        bool bCanOpen;
        bool CanOpen(const FString&) override { return bCanOpen; }
        void Open(const FString& Url) override { Opened->push_back(TextU16(Url)); }
    };
    std::vector<std::u16string> Opened;
    // The handler that cannot open sees nothing; only the one that can opens the URL, so Opened
    // ends with one entry.
    for (const bool bCanOpen : {false, true}) {
        FHandler* Handler = new FHandler;
        Handler->Opened = &Opened;
        Handler->bCanOpen = bCanOpen;
        SetMessageLinkHandler(Handler);
        Bare->GetActivatedDelegate().ExecuteIfBound(AsToken);
    }
    SetMessageLinkHandler(nullptr);
    EXPECT_EQ(Opened, (std::vector<std::u16string>{u"doc://traps"}));

    // Replacing the delegate returns the token itself.
    int32 Activations = 0;
    const TSharedRef<FMessageToken> Same = Bare->SetActivatedDelegate(
        FMessageTokenActivatedDelegate::CreateLambda([&Activations](const TSharedRef<FMessageToken>&) { ++Activations; }));
    // SetActivatedDelegate hands back the same object seen as its base type, so the address is
    // compared through that type.
    EXPECT_EQ(&Same.Get(), static_cast<FMessageToken*>(&Bare.Get()));
    Same->GetActivatedDelegate().ExecuteIfBound(Same);
    EXPECT_EQ(Activations, 1);
}

} // namespace
