#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ImageWrapperTestHelpers.h"

// Runs PNG and JPEG encoding and decoding from four threads at once and requires every result to
// match a single-threaded baseline. The baseline files are made first. Each thread then runs 10
// rounds with fresh writer and reader wrappers from one module object. A shared atomic counts
// every encoded file that differs byte for byte and every decode that fails or has the wrong size.
TEST(ImageWrapperThreading, WrappersOnSeveralThreadsAtOnceGiveTheSameResults) {
    // Each thread has its own wrappers; the codec work of all of them meets in the process-wide
    // PNG and JPEG locks and the decoders' shared tables.
    const TArray<uint8> Pixels = MakeTestPixels(48, 40, 4);
    TArray<uint8> ExpectedPng;
    TArray<uint8> ExpectedJpeg;
    for (EImageFileFormat Kind : {EImageFileFormat::Png, EImageFileFormat::Jpeg}) {
        TSharedPtr<IImageWrapper> Wrapper = MakeImageWrapperForTest(Kind);
        ASSERT_TRUE(Wrapper->SetRawData(Pixels.GetData(), Pixels.Num(), 48, 40, ERawPixelFormat::RGBA, 8));
        (Kind == EImageFileFormat::Png ? ExpectedPng : ExpectedJpeg) = Wrapper->GetCompressedData(80);
    }
    // The module is looked up once here; creating wrappers from its object is what threads do.
    IImageWrapperModule* Module = FModuleManager::LoadModuleAndGet<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
    ASSERT_NE(Module, nullptr);
    std::atomic<int32> Mismatches{0};
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < 4; ++Thread) {
        // The lambda captures by reference; Pixels, the expected files, Module and Mismatches all
        // outlive the threads because every thread is joined before the test ends.
        Threads.emplace_back([&]() {
            for (int32 Round = 0; Round < 10; ++Round) {
                for (EImageFileFormat Kind : {EImageFileFormat::Png, EImageFileFormat::Jpeg}) {
                    const TArray<uint8>& Expected = Kind == EImageFileFormat::Png ? ExpectedPng : ExpectedJpeg;
                    TSharedPtr<IImageWrapper> Writer = Module->CreateImageWrapper(Kind);
                    Writer->SetRawData(Pixels.GetData(), Pixels.Num(), 48, 40, ERawPixelFormat::RGBA, 8);
                    if (Writer->GetCompressedData(80) != Expected) ++Mismatches;
                    TSharedPtr<IImageWrapper> Reader = Module->CreateImageWrapper(Kind);
                    const TArray<uint8>* Raw = nullptr;
                    if (!Reader->SetCompressedData(Expected.GetData(), Expected.Num()) ||
                        !Reader->GetRawData(ERawPixelFormat::RGBA, 8, Raw) || Raw->Num() != Pixels.Num()) {
                        ++Mismatches;
                    } else if (Kind == EImageFileFormat::Png && *Raw != Pixels) {
                        ++Mismatches;
                    }
                }
            }
        });
    }
    // Joining before the counter is read means every thread's increments are complete and visible.
    for (std::thread& Thread : Threads) Thread.join();
    EXPECT_EQ(Mismatches.load(), 0);
}
