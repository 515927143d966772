#include "GenericPlatform/GenericApplication.h"

#include "Math/MathUtility.h"
#include "Misc/AssertionMacros.h"

FGenericApplication::FGenericApplication(const TSharedPtr<ICursor>& InCursor)
    : Cursor(InCursor), MessageHandler(MakeShared<FApplicationMessageHandler>()) {}

void FGenericApplication::SetMessageHandler(const TSharedRef<FApplicationMessageHandler>& InMessageHandler) {
    MessageHandler = InMessageHandler;
}

TSharedRef<FGenericWindow> FGenericApplication::MakeWindow() { return MakeShared<FGenericWindow>(); }

bool FGenericWindow::GetFullScreenInfo(int32& X, int32& Y, int32& Width, int32& Height) const {
    checkf(false, TEXT("GetFullScreenInfo is not expected to be called on this platform"));
    return false;
}

bool FGenericWindow::GetRestoredDimensions(int32& X, int32& Y, int32& Width, int32& Height) {
    checkf(false, TEXT("GetRestoredDimensions is not expected to be called on this platform"));
    return false;
}

const FGenericWindowDefinition& FGenericWindow::GetDefinition() const {
    check(Definition.IsValid());
    return *Definition;
}

void FDisplayMetrics::GetSafeWindowSizes(TArray<FIntPoint>& OutSizes) const {
    const int32 Width = PrimaryDisplayWidth;
    const int32 Height = PrimaryDisplayHeight;
    const bool bLandscape = Width >= Height;
    static constexpr float Scales[] = {1.0f / 2.0f, 2.0f / 3.0f, 5.0f / 6.0f};
    // Short side over long side: 16:9, 16:10 and 4:3.
    static constexpr float Aspects[] = {9.0f / 16.0f, 10.0f / 16.0f, 12.0f / 16.0f};
    bool bAnyAdded = false;
    for (const float Scale : Scales) {
        const int32 LongSide = FMath::RoundToInt(float(bLandscape ? Width : Height) * Scale);
        for (const float Aspect : Aspects) {
            const int32 ShortSide = int32(float(LongSide) * Aspect);
            const int32 WindowWidth = bLandscape ? LongSide : ShortSide;
            const int32 WindowHeight = bLandscape ? ShortSide : LongSide;
            if (WindowWidth < Width && WindowHeight < Height && WindowWidth >= 1280 && WindowHeight >= 720) {
                OutSizes.Add(FIntPoint(WindowWidth, WindowHeight));
                bAnyAdded = true;
            }
        }
    }
    if (!bAnyAdded && Width > 1280 && Height > 720) OutSizes.Add(FIntPoint(1280, 720));
}
