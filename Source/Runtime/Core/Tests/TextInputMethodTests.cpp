// Input method compositions reaching a text input context: SDL's editing events become the
// input method manager's messages, which the text input method system turns into edits of the
// context's text, selection and composition range.
#include "WindowsApplicationTestHelpers.h"

#include "GenericPlatform/ITextInputMethodSystem.h"
#include "Windows/WindowsTextInputMethodSystem.h"

#include <string>
#include <vector>

namespace {

using namespace WindowsAppTest;

// Casts each UTF-16 unit to char, so the expected strings in these checks are plain ASCII.
std::string NarrowForImeTest(const FString& Text) {
    std::string Result;
    for (int32 Index = 0; Index < Text.Len(); ++Index) Result += char((*Text)[Index]);
    return Result;
}

// An editable text with a selection; records the composition calls.
class FFakeTextContext : public ITextInputContext {
public:
    // The text that SetTextInRange edits; the selection fields are what Get/SetSelectionRange read
    // and write.
    FString Text;
    uint32 SelectionBegin = 0;
    uint32 SelectionLength = 0;
    ECaretPosition::Type Caret = ECaretPosition::Ending;
    TSharedPtr<FGenericWindow> Window;
    // Begin, Range and End in the order the system calls them, compared whole in the checks.
    std::vector<std::string> Calls;

    bool IsReadOnly() override { return false; }
    uint32 GetTextLength() override { return uint32(Text.Len()); }
    void GetSelectionRange(uint32& Begin, uint32& Length, ECaretPosition::Type& OutCaret) override {
        Begin = SelectionBegin;
        Length = SelectionLength;
        OutCaret = Caret;
    }
    void SetSelectionRange(const uint32 Begin, const uint32 Length, const ECaretPosition::Type InCaret) override {
        SelectionBegin = Begin;
        SelectionLength = Length;
        Caret = InCaret;
    }
    void GetTextInRange(const uint32 Begin, const uint32 Length, FString& Out) override {
        Out = Text.Mid(int32(Begin), int32(Length));
    }
    void SetTextInRange(const uint32 Begin, const uint32 Length, const FString& In) override {
        // Replaces Length characters from Begin with In: for example "xy" with Begin 1, Length 0
        // and In "k" becomes "xky".
        Text = Text.Left(int32(Begin)) + In + Text.Mid(int32(Begin + Length));
    }
    int32 GetCharacterIndexFromPoint(const FVector2D&) override { return 0; }
    // Reports fixed bounds and returns false.
    bool GetTextBounds(const uint32, const uint32, FVector2D& Position, FVector2D& Size) override {
        Position = FVector2D(100.0f, 120.0f);
        Size = FVector2D(30.0f, 16.0f);
        return false;
    }
    void GetScreenBounds(FVector2D& Position, FVector2D& Size) override {
        Position = FVector2D(0.0f, 0.0f);
        Size = FVector2D(300.0f, 20.0f);
    }
    TSharedPtr<FGenericWindow> GetWindow() override { return Window; }
    void BeginComposition() override { Calls.push_back("Begin"); }
    void UpdateCompositionRange(const int32 Begin, const uint32 Length) override {
        Calls.push_back("Range " + std::to_string(Begin) + " " + std::to_string(Length));
    }
    void EndComposition() override { Calls.push_back("End"); }
};

// Relies on the base fixture's Application, Window, Hwnd, SdlId, Handler, Frame and PushText.
class FTextInputMethodTest : public FWindowsApplicationTest {
protected:
    TSharedPtr<FWindowsTextInputMethodSystem> System;
    TSharedRef<FFakeTextContext> Context = MakeShared<FFakeTextContext>();
    TSharedPtr<ITextInputChangeNotifier> Notifier;

    // The base SetUp comes first so the application and window exist; the context needs its window
    // before it is registered, and activation comes last so compositions reach it.
    void SetUp() override {
        FWindowsApplicationTest::SetUp();
        System = Application->GetWindowsTextInputMethodSystem();
        ASSERT_TRUE(System.IsValid());
        Context->Window = Window;
        System->ApplyDefaults(Window.ToSharedRef());
        Notifier = System->RegisterContext(Context);
        System->ActivateContext(Context);
    }
    // The notifier is dropped and the context unregistered before the base TearDown takes down the
    // application; the validity check covers a SetUp that stopped at its assertion.
    void TearDown() override {
        Notifier.Reset();
        if (System.IsValid()) System->UnregisterContext(Context);
        System.Reset();
        FWindowsApplicationTest::TearDown();
    }

    // Builds an SDL text-editing event for the test window with the composition text, truncated to
    // the event buffer by snprintf, and its cursor position, then runs a frame so the event is
    // processed.
    void PushEditing(const char* Text, int Start) {
        SDL_Event Event{};
        Event.type = SDL_TEXTEDITING;
        Event.edit.windowID = SdlId;
        std::snprintf(Event.edit.text, sizeof(Event.edit.text), "%s", Text);
        Event.edit.start = Start;
        SDL_PushEvent(&Event);
        Frame();
    }
};

TEST_F(FTextInputMethodTest, TheStandInInputMethodIsDrivenThroughTheManager) {
    // After SetUp the system uses the input method manager, IMM.
    EXPECT_EQ(System->GetCurrentAPI(), EIMEAPI::IMM);
    EXPECT_TRUE(Notifier.IsValid());
    EXPECT_TRUE(System->IsActiveContext(Context));
    EXPECT_TRUE(Application->GetTextInputMethodSystem().IsValid());
    // Switching input methods follows the activation state.
    System->OnIMEActivationStateChanged(false);
    EXPECT_EQ(System->GetCurrentAPI(), EIMEAPI::Unknown);
    System->OnIMEActivationStateChanged(true);
    EXPECT_EQ(System->GetCurrentAPI(), EIMEAPI::IMM);
}

// Each editing event replaces the current composition range: "k" is inserted at 1, then grows to
// "ka" and "kan", giving "xkany".
TEST_F(FTextInputMethodTest, AThreeCharacterCompositionIsCommitted) {
    Context->Text = u"xy";
    Context->SelectionBegin = 1;
    PushEditing("k", 1);
    PushEditing("ka", 2);
    PushEditing("kan", 3);
    EXPECT_EQ(NarrowForImeTest(Context->Text), "xkany");
    PushText("KAN");
    Frame();
    EXPECT_EQ(NarrowForImeTest(Context->Text), "xKANy");
    // Committing "KAN" over the three-character composition leaves the caret at 1 + 3 = 4 with
    // nothing selected.
    EXPECT_EQ(Context->SelectionBegin, 4u);
    EXPECT_EQ(Context->SelectionLength, 0u);
    // The composition begins with an empty range at 1, grows by one character per editing event,
    // and ends once at the commit; the loop below checks that no recorded handler call starts with
    // "Char".
    EXPECT_EQ(Context->Calls, (std::vector<std::string>{"Begin", "Range 1 0", "Range 1 1", "Range 1 2", "Range 1 3", "End"}));
    // The result was not typed a second time as characters.
    for (const std::string& Call : Handler->Take()) EXPECT_EQ(Call.rfind("Char", 0), std::string::npos) << Call;
}

TEST_F(FTextInputMethodTest, TypingACompositionReplacesTheSelection) {
    Context->Text = u"hello";
    // The selection covers "ell", positions 1 to 3, so the first composed character replaces it
    // and "hello" becomes "hzo".
    Context->SelectionBegin = 1;
    Context->SelectionLength = 3;
    PushEditing("z", 1);
    EXPECT_EQ(NarrowForImeTest(Context->Text), "hzo");
}

TEST_F(FTextInputMethodTest, AnEmptyCompositionCancelsAndStartsAfresh) {
    Context->Text = u"ab";
    Context->SelectionBegin = 2;
    // A composition cancelled by the input method removes its text and ends.
    PushEditing("qq", 2);
    // The composition "qq" is inserted at the caret at 2.
    EXPECT_EQ(NarrowForImeTest(Context->Text), "abqq");
    PushEditing("", 0);
    EXPECT_EQ(NarrowForImeTest(Context->Text), "ab");
    EXPECT_EQ(Context->SelectionBegin, 2u);
    EXPECT_EQ(Context->Calls.back(), "End");

    // An update whose composition string is empty cancels, then begins an empty composition.
    System->ProcessMessage(Hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
    // Calls are cleared after the start message so only the reaction to the composition update
    // below is compared.
    Context->Calls.clear();
    System->ProcessMessage(Hwnd, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    // The empty update ends the running composition and then begins a new, empty one at the same
    // place, 2, leaving the text untouched.
    EXPECT_EQ(Context->Calls, (std::vector<std::string>{"Range 2 0", "End", "Begin", "Range 2 0", "Range 2 0"}));
    EXPECT_EQ(NarrowForImeTest(Context->Text), "ab");
}

TEST_F(FTextInputMethodTest, DeactivatingDuringACompositionCommitsItAndKeepsTheSelection) {
    Context->Text = u"abc";
    Context->SelectionBegin = 1;
    PushEditing("ne", 2);
    // The widget moved its selection meanwhile.
    Context->SelectionBegin = 0;
    Context->SelectionLength = 2;
    // Deactivation commits "ne" at 1, yet the selection the widget set meanwhile, 0 with length 2,
    // is kept rather than moved to the end of the commit.
    System->DeactivateContext(Context);
    EXPECT_FALSE(System->IsActiveContext(Context));
    Frame();
    EXPECT_EQ(NarrowForImeTest(Context->Text), "anebc");
    EXPECT_EQ(Context->SelectionBegin, 0u);
    EXPECT_EQ(Context->SelectionLength, 2u);
}

TEST_F(FTextInputMethodTest, MessagesPassUntouchedWhenTheManagerIsNotInUse) {
    // With the activation state off the API is Unknown, and editing events neither change the text
    // nor call the context.
    System->OnIMEActivationStateChanged(false);
    Context->Text = u"ab";
    PushEditing("zz", 2);
    EXPECT_EQ(NarrowForImeTest(Context->Text), "ab");
    EXPECT_TRUE(Context->Calls.empty());
}

TEST_F(FTextInputMethodTest, ContextsCanBeRegisteredAgainAndUnregistered) {
    // Registering an already registered context still returns a valid notifier.
    TSharedPtr<ITextInputChangeNotifier> Again = System->RegisterContext(Context);
    ASSERT_TRUE(Again.IsValid());
    Again->NotifyTextChanged(0, 0, 1);
    Again->NotifySelectionChanged();
    Again->NotifyLayoutChanged(ITextInputChangeNotifier::ELayoutChangeType::Changed);
    Again->CancelComposition();
    System->UnregisterContext(Context);
    System->UnregisterContext(Context);
    // Notifications and a cancel with no running composition record nothing, and unregistering
    // twice is accepted.
    EXPECT_TRUE(Context->Calls.empty());
}

} // namespace
