// Screenshot requests, their file names, the high-resolution command input and PNG writing.
#include "Engine/Screenshots.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDevice.h"
#include "Misc/Paths.h"
#include "RHI.h"

#include <gtest/gtest.h>

namespace {

// Collects all written text into one string with no separators, so a test can compare the whole
// output at once.
class FScreenshotTextOutput : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines += Text; }
    FString Lines;
};

class FScreenshotsTest : public ::testing::Test {
protected:
    // The folder is emptied first, so files left by earlier runs cannot shift the numbered names.
    void SetUp() override {
        Saved = GHighResScreenshot;
        Folder = FPaths::GameSavedDir() + u"ScreenshotTests";
        GetFileManager().DeleteDirectory(*Folder, false, true);
    }
    void TearDown() override {
        GHighResScreenshot = Saved;
        // Reset clears any pending request, so the next test does not inherit it.
        FScreenshotRequest::Reset();
        GetFileManager().DeleteDirectory(*Folder, false, true);
    }
    void Touch(const FString& Filename) { ASSERT_TRUE(FFileHelper::SaveBytesToFile(TArray<uint8>{1}, *Filename)); }
    // A negative size is treated as a missing file.
    bool Exists(const FString& Filename) { return GetFileManager().FileSize(*Filename) >= 0; }

    FHighResScreenshotState Saved;
    FString Folder;
};

} // namespace

// Files 00000 to 00002 already exist, so the generated name must skip past them. Each new name
// compares greater than the one before, and the .bmp extension is replaced by .png.
TEST_F(FScreenshotsTest, NumberedNamesIncreaseAndNeverNameAnExistingFile) {
    const FString Base = Folder + u"/Shot";
    for (const TCHAR* Taken : {u"00000", u"00001", u"00002"}) Touch(Base + Taken + u".png");

    FScreenshotRequest::RequestScreenshot(Base + u".bmp", true, true);
    const FString First = FScreenshotRequest::GetFilename();
    EXPECT_TRUE(First.StartsWith(Base) && First.EndsWith(u".png")) << "the extension is replaced";
    EXPECT_FALSE(Exists(First));
    EXPECT_TRUE(FScreenshotRequest::IsScreenshotRequested());
    EXPECT_TRUE(FScreenshotRequest::ShouldShowUI());
    Touch(First);

    FScreenshotRequest::RequestScreenshot(Base, false, true);
    const FString Second = FScreenshotRequest::GetFilename();
    EXPECT_GT(Second, First);
    EXPECT_FALSE(Exists(Second));

    FScreenshotRequest::Reset();
    EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
    EXPECT_FALSE(FScreenshotRequest::ShouldShowUI());
}

// Trailing slashes are stripped so the expected names match however ScreenShotDir ends. A bare
// name goes into that folder, while a name with a path is returned unchanged.
TEST_F(FScreenshotsTest, BaseNamesFollowTheCaptureModeAndLandInTheScreenshotFolder) {
    FString Folder = FPaths::ScreenShotDir();
    while (Folder.EndsWith(u"/")) Folder = Folder.LeftChop(1);
    EXPECT_EQ(FScreenshotRequest::GetBaseFilename(u""), Folder + u"/ScreenShot");
    EXPECT_EQ(FScreenshotRequest::GetBaseFilename(u"Mine"), Folder + u"/Mine");
    EXPECT_EQ(FScreenshotRequest::GetBaseFilename(u"Shots/Mine.png"), FString(u"Shots/Mine.png")) << "a path is kept";

    GHighResScreenshot.bIsTakingHighResScreenshot = true;
    // High-resolution mode overrides the given name. A pending movie frame overrides it as well
    // and uses up that frame, taking the count from 1 to 0.
    EXPECT_EQ(FScreenshotRequest::GetBaseFilename(u"Mine"), Folder + u"/HighresScreenshot");
    GHighResScreenshot.MovieFramesToDump = 1;
    EXPECT_EQ(FScreenshotRequest::GetBaseFilename(u"Mine"), Folder + u"/MovieFrame");
    EXPECT_EQ(GHighResScreenshot.MovieFramesToDump, 0u);
}

TEST_F(FScreenshotsTest, HighResolutionInputIsCheckedBeforeItIsTaken) {
    const FString BadInput = u"Error: Bad input. Input should be in either the form \"HighResShot 1920x1080\" or \"HighResShot 2\"";
    const struct {
        const TCHAR* Arguments;
        const TCHAR* Error;
    } Refused[] = {
        {u"", *BadInput},
        {u"1920x0", u"Error: Values must be greater than 0 in both dimensions"},
        {u"double", *BadInput},
        {u"-2", *BadInput},
    };
    for (const auto& Case : Refused) {
        FScreenshotTextOutput Output;
        // The state is reset for each case, so the multiplier check shows that this refused call
        // left it at 1.0.
        GHighResScreenshot = FHighResScreenshotState();
        EXPECT_FALSE(ParseHighResScreenshotInput(Case.Arguments, Output));
        EXPECT_EQ(Output.Lines, FString(Case.Error));
        EXPECT_EQ(GHighResScreenshot.ResolutionMultiplier, 1.0f);
    }

    FScreenshotTextOutput Output;
    // One past the maximum texture dimension is enough to be refused.
    const FString TooLarge = FString::Printf(u"%dx16", GMaxTextureDimensions + 1);
    EXPECT_FALSE(ParseHighResScreenshotInput(*TooLarge, Output));
    EXPECT_TRUE(Output.Lines.StartsWith(u"Error: Screenshot size exceeds the maximum allowed texture size"));

    // The arguments are multiplier 2, region origin (10, 20) and size 300 by 200, which gives the
    // rect (10, 20, 310, 220). The final 1 enables the mask.
    EXPECT_TRUE(ParseHighResScreenshotInput(u"2 10 20 300 200 1", Output));
    EXPECT_EQ(GHighResScreenshot.ResolutionMultiplier, 2.0f);
    EXPECT_EQ(GHighResScreenshot.CaptureRegion, FIntRect(10, 20, 310, 220));
    EXPECT_TRUE(GHighResScreenshot.bMaskEnabled);
    EXPECT_TRUE(ParseHighResScreenshotInput(u"1920x1080", Output));
    EXPECT_EQ(GHighResScreenshot.ResolutionX, 1920u);
    EXPECT_EQ(GHighResScreenshot.ResolutionY, 1080u);
}

TEST_F(FScreenshotsTest, NamedScreenshotsCarryThePlatformAndNumberWithoutUserInterface) {
    // The file name is the folder, then the platform name, then the number, then .png. The user
    // interface is hidden for these shots.
    RequestNamedScreenshot(u"Captures/Intro", 7);
    EXPECT_EQ(FScreenshotRequest::GetFilename(), FString(u"Captures/Intro/WindowsNoEditor7.png"));
    EXPECT_FALSE(FScreenshotRequest::ShouldShowUI());
}

TEST_F(FScreenshotsTest, ASuppliedImageIsWrittenAsAPngThatReadsBack) {
    // 16 bytes make 2 by 2 pixels at 4 bytes each. Alpha values of 128 and 0 check that the round
    // trip keeps alpha.
    const TArray<uint8> Pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 10, 20, 30, 0};
    const FString Filename = Folder + u"/Supplied.png";
    ASSERT_TRUE(SaveScreenshotPng(Filename, Pixels, 2, 2));

    TArray<uint8> Png;
    ASSERT_TRUE(FFileHelper::LoadFileToBytes(Png, *Filename));
    FPngImageCompressor Compressor;
    int32 Width = 0, Height = 0;
    TArray<uint8> Read;
    ASSERT_TRUE(Compressor.DecompressImage(Png, Width, Height, Read));
    EXPECT_EQ(Width, 2);
    EXPECT_EQ(Height, 2);
    EXPECT_EQ(Read, Pixels);

    // Too few pixels for the size, or nothing to read, is refused with an empty output.
    TArray<uint8> Out = {1};
    // A 3 by 2 image needs 24 bytes but only 16 are given. Out starts at {1} to show that a
    // refusal empties it.
    EXPECT_FALSE(Compressor.CompressImage(Pixels, 3, 2, Out));
    EXPECT_EQ(Out.Num(), 0);
    Out = {1};
    EXPECT_FALSE(Compressor.DecompressImage(TArray<uint8>(), Width, Height, Out));
    EXPECT_EQ(Out.Num(), 0);
}
