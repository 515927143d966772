// The small core services: the "stat" command's group toggles, the per-thread chain of scoped
// debug contexts, and the compression step of thumbnails.
#include "Containers/String.h"
#include "Misc/OutputDevice.h"
#include "Misc/ScopedDebugContext.h"
#include "Misc/StatCommand.h"
#include "Misc/ThumbnailImage.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace SmallCoreServicesTests {

// Drops all output, since only StatCommand's return value and the delegate events are checked.
class FSilentDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

// Listens to every stat delegate and records what reached it; the query answers bShown.
class StatCommandTest : public ::testing::Test {
protected:
    // Handles[1] is filled only by BindQuery, for tests that want a query listener.
    void SetUp() override {
        // Records "all off" when disabling all stats is reported with true.
        Handles[0] = StatsDisableAllDelegate.AddLambda([this](bool bValue) { Events.push_back(bValue ? u"all off" : u"?"); });
        Handles[2] = StatGroupToggleDelegates[0].AddLambda([this](const FString& Group) { Events.push_back(u"show " + std::u16string(*Group)); });
        Handles[3] = StatGroupToggleDelegates[1].AddLambda([this](const FString& Group) { Events.push_back(u"hide " + std::u16string(*Group)); });
    }
    void TearDown() override {
        StatsDisableAllDelegate.Remove(Handles[0]);
        StatGroupQueryDelegate.Remove(Handles[1]);
        StatGroupToggleDelegates[0].Remove(Handles[2]);
        StatGroupToggleDelegates[1].Remove(Handles[3]);
    }
    void BindQuery() {
        // Records the group name the command passed, with the bA and bB values it arrived with,
        // then answers bA from bShown; bB is left as it came.
        Handles[1] = StatGroupQueryDelegate.AddLambda([this](const FString& Group, bool& bA, bool& bB) {
            Events.push_back(u"query " + std::u16string(*Group) + (bA ? u" 1" : u" 0") + (bB ? u"1" : u"0"));
            bA = bShown;
        });
    }
    // Runs one command line against a silent device and returns whether it was handled.
    bool Stat(const TCHAR* Command) {
        FSilentDevice Device;
        return StatCommand(Command, Device);
    }

    FDelegateHandle Handles[4];
    std::vector<std::u16string> Events;
    bool bShown = false;
};

TEST_F(StatCommandTest, GroupsAreQueriedThenToggledAndTheLineIsNeverHandled) {
    BindQuery();
    EXPECT_FALSE(Stat(u"stat STATGROUP_Game"));
    bShown = true;
    EXPECT_FALSE(Stat(u"  STAT  unit+  "));
    EXPECT_FALSE(Stat(u"stat statgroup_none"));
    // Each group arrives without its prefix and is queried with bA 1 and bB 0; bShown false leads
    // to "show", true to "hide". Upper case, surrounding spaces and a trailing plus do not change
    // the group, and the group named none turns all stats off instead of being queried.
    EXPECT_EQ(Events, (std::vector<std::u16string>{u"query Game 10", u"show Game", u"query unit 10", u"hide unit", u"all off"}));

    // Not the command: run together with the group, another word, or nothing after it.
    Events.clear();
    EXPECT_FALSE(Stat(u"statunit"));
    EXPECT_FALSE(Stat(u"stats unit"));
    EXPECT_FALSE(Stat(u"stat   "));
    EXPECT_TRUE(Events.empty());
}

TEST_F(StatCommandTest, WithoutAQueryListenerNothingIsToggled) {
    bool bA = false;
    bool bB = true;
    // With no query listener bound the call still returns true, sets bA true and bB false, and no
    // show or hide event fires.
    EXPECT_TRUE(ToggleStatGroup(FName(u"STATGROUP_Memory"), bA, bB));
    EXPECT_TRUE(bA);
    EXPECT_FALSE(bB);
    // The none group returns false and turns all stats off.
    EXPECT_FALSE(ToggleStatGroup(FName(u"STATGROUP_None"), bA, bB));
    EXPECT_EQ(Events, std::vector<std::u16string>{u"all off"});
}

// Context with a fixed function, file and line; the value passed on is what GetValue reports.
class FTestContext : public FScopedDebugContext {
public:
    explicit FTestContext(int32 InValue) : FScopedDebugContext(InValue) {}
    FString GetFunctionName() const override { return FString(u"Work"); }
    FString GetFilename() const override { return FString(u"Work.cpp"); }
    int32 GetLineNumber() const override { return 7; }
};

TEST(ScopedDebugContextTest, ContextsChainPerThreadAndUnwindInOrder) {
    EXPECT_EQ(FScopedDebugContext::GetCurrent(), nullptr);
    {
        FTestContext Outer(1);
        {
            FTestContext Inner(2);
            // The newest context is current and links back to the one it covers.
            EXPECT_EQ(FScopedDebugContext::GetCurrent(), &Inner);
            EXPECT_EQ(Inner.GetPrevious(), &Outer);
            EXPECT_EQ(Inner.GetValue(), 2);
            FScopedDebugContext* OtherThreads = &Inner;
            // The chain is per thread: a new thread starts with no current context.
            std::thread([&OtherThreads] { OtherThreads = FScopedDebugContext::GetCurrent(); }).join();
            EXPECT_EQ(OtherThreads, nullptr);
        }
        // Destroying the inner context restored the outer as current.
        EXPECT_EQ(FScopedDebugContext::GetCurrent(), &Outer);
        EXPECT_EQ(Outer.GetPrevious(), nullptr);
    }
    EXPECT_EQ(FScopedDebugContext::GetCurrent(), nullptr);
}

// Counts calls and writes the width, height and raw byte count, each cut to one byte, so the test
// can see what it was given.
class FRecordingCompressor : public IThumbnailCompressor {
public:
    bool CompressImage(const TArray<uint8>& Raw, int32 Width, int32 Height, TArray<uint8>& OutCompressed) override {
        ++Calls;
        OutCompressed.Add(uint8(Width));
        OutCompressed.Add(uint8(Height));
        OutCompressed.Add(uint8(Raw.Num()));
        return true;
    }
    int32 Calls = 0;
};

TEST(ThumbnailImageTest, CompressesOnlyCompleteImagesThroughTheInstalledCompressor) {
    FThumbnailImage Image;
    EXPECT_EQ(Image.ImageWidth, 0);
    EXPECT_EQ(Image.RawImageData.Num(), 0);
    Image.ImageWidth = 2;
    Image.ImageHeight = 3;
    // 24 bytes is exactly what a 2 × 3 image needs here, as the 23-byte case below shows.
    for (int32 Index = 0; Index < 24; ++Index) Image.RawImageData.Add(uint8(Index));
    Image.CompressedImageData.Add(99);

    // No compressor installed: the stale compressed bytes go all the same.
    Image.CompressImageData();
    EXPECT_EQ(Image.CompressedImageData.Num(), 0);

    FRecordingCompressor Compressor;
    FThumbnailImage::ThumbnailCompressor = &Compressor;
    Image.CompressImageData();
    ASSERT_EQ(Image.CompressedImageData.Num(), 3);
    // The third byte is the raw length the compressor received: 24.
    EXPECT_EQ(Image.CompressedImageData[2], 24);

    // Sizes that are not positive, or raw data shorter than the sizes say, are not compressed.
    struct FCase {
        int32 Width, Height, RawBytes;
    };
    // Zero width, negative height, no raw data, and one byte short of 24.
    const FCase Cases[] = {{0, 3, 24}, {2, -3, 24}, {2, 3, 0}, {2, 3, 23}};
    for (const FCase& Case : Cases) {
        FThumbnailImage Bad;
        Bad.ImageWidth = Case.Width;
        Bad.ImageHeight = Case.Height;
        for (int32 Index = 0; Index < Case.RawBytes; ++Index) Bad.RawImageData.Add(0);
        Bad.CompressImageData();
        EXPECT_EQ(Bad.CompressedImageData.Num(), 0) << Case.Width << "x" << Case.Height << " " << Case.RawBytes;
    }
    // Only the complete image reached the compressor.
    EXPECT_EQ(Compressor.Calls, 1);
    // The static compressor points at a local, so it is cleared before the local goes.
    FThumbnailImage::ThumbnailCompressor = nullptr;
}

} // namespace SmallCoreServicesTests
