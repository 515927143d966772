// Screenshots: the process-wide request the viewport client fulfils when it next draws (file name
// and whether the user interface is included), the file naming, the high-resolution screenshot's
// command input, named screenshots of automated captures, and the PNG image service. Game thread
// only, but the PNG service, which any thread may use.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/IntRect.h"
#include "Misc/ThumbnailImage.h"

class FOutputDevice;

class FScreenshotRequest {
public:
    // Stores the file of the next screenshot: the base name (see GetBaseFilename) as it is, or
    // with bAddFilenameSuffix its extension dropped and the lowest free five-digit number and
    // ".png" added, so an existing file is never overwritten. With no free number left the
    // request stays empty.
    static void RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix);
    // Forgets the request.
    static void Reset();
    static bool IsScreenshotRequested() { return !Filename.IsEmpty(); }
    static const FString& GetFilename() { return Filename; }
    static bool ShouldShowUI() { return bShowUI; }
    // The name a request for InFilename starts from: "MovieFrame" while movie frames are dumped
    // (one frame is counted off), "HighresScreenshot" during a high-resolution capture, else
    // InFilename, or "ScreenShot" when it is empty. A name without "/" lands in the screenshot
    // folder.
    static FString GetBaseFilename(const FString& InFilename);

private:
    static FString Filename;
    static bool bShowUI;
};

// The high-resolution screenshot's process-wide state.
struct FHighResScreenshotState {
    bool bIsTakingHighResScreenshot = false;
    // Movie frames still to dump; each screenshot request counts one off.
    uint32 MovieFramesToDump = 0;
    // The requested output size; 0 x 0 until given or computed from the multiplier.
    uint32 ResolutionX = 0;
    uint32 ResolutionY = 0;
    float ResolutionMultiplier = 1.0f;
    // Left, top, right, bottom in viewport pixels; all 0 for the whole view.
    FIntRect CaptureRegion;
    bool bMaskEnabled = false;
};
extern FHighResScreenshotState GHighResScreenshot;

// Parses "HighResShot" arguments: "<W>x<H>" or a multiplier, then optional left, top, width,
// height of a capture region and a mask flag. False, with the reason written to Ar and GHighRes-
// Screenshot unchanged, for no argument, a size of 0 or one beyond the largest texture, or a
// multiplier that is not a positive number.
bool ParseHighResScreenshotInput(const TCHAR* Arguments, FOutputDevice& Ar);

// Requests "<BasePath>/WindowsNoEditor[_<RHI>][_<TextureFormat>][_<DeviceType>]<Number>.png",
// the optional parts from the command line's values of those names; without user interface.
void RequestNamedScreenshot(const FString& BasePath, int32 Number);

// 8-bit RGBA pixels to PNG bytes and back through the image-wrapper module. False, with the
// output emptied, for empty input or input the wrapper refuses.
class FPngImageCompressor : public IThumbnailCompressor {
public:
    bool CompressImage(const TArray<uint8>& Raw, int32 Width, int32 Height, TArray<uint8>& OutCompressed) override;
    bool DecompressImage(const TArray<uint8>& Compressed, int32& OutWidth, int32& OutHeight, TArray<uint8>& OutRaw);
};

// Writes Width x Height 8-bit RGBA pixels as a PNG file; false when encoding or writing failed.
bool SaveScreenshotPng(const FString& Filename, const TArray<uint8>& Rgba, int32 Width, int32 Height);
