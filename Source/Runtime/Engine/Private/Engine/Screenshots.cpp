/*
 * Builds screenshot file names and stores the pending request in the static fields of
 * FScreenshotRequest, parses "HighResShot" arguments into the global GHighResScreenshot state, and
 * encodes or decodes 8-bit RGBA pixels as PNG through the image-wrapper module. Requests and
 * high-res parsing share GHighResScreenshot: while it counts movie frames or marks a high-res
 * capture, every request takes that base name instead of the one passed in. SaveScreenshotPng
 * chains the compressor and a file write.
 */
#include "Engine/Screenshots.h"

#include "IImageWrapperModule.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "RHI.h"

FString FScreenshotRequest::Filename;
bool FScreenshotRequest::bShowUI = false;
FHighResScreenshotState GHighResScreenshot;

// Picks the base name by priority: movie frames first, then a high-res capture, then the given
// name or "ScreenShot". Each call made while frames are pending uses up one frame. A base that
// already holds a '/' is taken as a path and returned as it is. Any other base goes under the
// screenshot folder, e.g. a folder of "Shots//" and a base of "A" give "Shots/A".
FString FScreenshotRequest::GetBaseFilename(const FString& InFilename) {
    FString Base;
    if (GHighResScreenshot.MovieFramesToDump > 0) {
        Base = u"MovieFrame";
        --GHighResScreenshot.MovieFramesToDump;
    } else if (GHighResScreenshot.bIsTakingHighResScreenshot) {
        Base = u"HighresScreenshot";
    } else {
        Base = InFilename.IsEmpty() ? FString(u"ScreenShot") : InFilename;
    }
    if (Base.Contains(u"/")) return Base;
    FString Folder = FPaths::ScreenShotDir();
    while (Folder.EndsWith(u"/")) Folder = Folder.LeftChop(1);
    return Folder + u"/" + Base;
}

// Without the suffix flag the name is stored exactly as built, with no extension added. With it,
// the next free numbered ".png" name for that path and stem is chosen.
void FScreenshotRequest::RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix) {
    FString Name = GetBaseFilename(InFilename);
    if (bAddFilenameSuffix) {
        const FString Path = FPaths::GetPath(Name);
        const FString Stem = FPaths::GetBaseFilename(Name);
        FString Numbered;
        // A name with no folder part is passed as the bare stem, so it does not start with "/".
        FFileHelper::GenerateNextNumberedFilename(Path.IsEmpty() ? Stem : Path + u"/" + Stem, u"png", Numbered);
        Name = Numbered;
    }
    Filename = Name;
    bShowUI = bInShowUI;
}

void FScreenshotRequest::Reset() {
    Filename.Empty();
    bShowUI = false;
}

namespace ScreenshotsDetail {
void BadInput(FOutputDevice& Ar) {
    Ar.Log(u"Error: Bad input. Input should be in either the form \"HighResShot 1920x1080\" or \"HighResShot 2\"");
}
// Missing tokens read as 0.
int32 TokenOrZero(const TArray<FString>& Tokens, int32 Index) { return Tokens.IsValidIndex(Index) ? FCString::Atoi(*Tokens[Index]) : 0; }

// The image-wrapper module is loaded on first use; null when it is not linked into the program.
TSharedPtr<IImageWrapper> MakePngWrapper() {
    IImageWrapperModule* const Module = FModuleManager::LoadModuleAndGet<IImageWrapperModule>(FName(u"ImageWrapper"));
    return Module ? Module->CreateImageWrapper(EImageFileFormat::Png) : nullptr;
}
} // namespace ScreenshotsDetail

// The first token is either a resolution or a positive multiplier. The optional tokens after it
// are the left, top, width and height of the capture region, then a mask flag. For example
// "1920x1080 10 20 300 200 1" sets 1920x1080, the region (10,20)-(310,220) and turns the mask on,
// while "2" sets a multiplier of 2. Each failure logs one message and returns false before
// anything is changed.
bool ParseHighResScreenshotInput(const TCHAR* Arguments, FOutputDevice& Ar) {
    using namespace ScreenshotsDetail;
    TArray<FString> Tokens;
    FString(Arguments ? Arguments : u"").ParseIntoArrayWS(Tokens);
    if (Tokens.Num() == 0) {
        BadInput(Ar);
        return false;
    }
    uint32 Width = 0, Height = 0;
    if (FParseHelpers::Resolution(*Tokens[0], Width, Height)) {
        if (Width == 0 || Height == 0) {
            Ar.Log(u"Error: Values must be greater than 0 in both dimensions");
            return false;
        }
        // The limit is cast to unsigned so that it compares with the unsigned parsed sizes.
        if (Width > uint32(GMaxTextureDimensions) || Height > uint32(GMaxTextureDimensions)) {
            Ar.Log(*FString::Printf(u"Error: Screenshot size exceeds the maximum allowed texture size (%d x %d)", GMaxTextureDimensions,
                                    GMaxTextureDimensions));
            return false;
        }
        GHighResScreenshot.ResolutionX = Width;
        GHighResScreenshot.ResolutionY = Height;
    } else {
        // A non-numeric token becomes 0 and so fails as bad input. The negated comparison rejects
        // zero, negatives and NaN.
        const float Multiplier = Tokens[0].IsNumeric() ? FCString::Atof(*Tokens[0]) : 0.0f;
        if (!(Multiplier > 0.0f)) {
            BadInput(Ar);
            return false;
        }
        GHighResScreenshot.ResolutionMultiplier = Multiplier;
    }
    const int32 Left = TokenOrZero(Tokens, 1), Top = TokenOrZero(Tokens, 2);
    // Tokens 3 and 4 are sizes added to the corner, not a far corner. With no extra tokens the
    // region becomes (0,0)-(0,0).
    GHighResScreenshot.CaptureRegion = FIntRect(Left, Top, Left + TokenOrZero(Tokens, 3), Top + TokenOrZero(Tokens, 4));
    // The mask flag changes only when a sixth token is given; otherwise it keeps its earlier
    // value.
    if (Tokens.Num() > 5) GHighResScreenshot.bMaskEnabled = TokenOrZero(Tokens, 5) != 0;
    return true;
}

// Appends "_" plus the value of each of RHI=, TextureFormat= and DeviceType= found on the command
// line, then the number and ".png". For example BasePath "Out", only "RHI=V" present and Number 3
// give "Out/WindowsNoEditor_V3.png". The name holds a '/', so it is kept as given unless movie
// frames or a high-res capture take over.
void RequestNamedScreenshot(const FString& BasePath, int32 Number) {
    FString Name = BasePath + u"/WindowsNoEditor";
    for (const TCHAR* Key : {u"RHI=", u"TextureFormat=", u"DeviceType="}) {
        FString Value;
        if (FParseHelpers::ValueToString(FCommandLine::Get(), Key, Value)) Name += u"_" + Value;
    }
    FScreenshotRequest::RequestScreenshot(FString::Printf(u"%s%d.png", *Name, Number), false, false);
}

bool FPngImageCompressor::CompressImage(const TArray<uint8>& Raw, int32 Width, int32 Height, TArray<uint8>& OutCompressed) {
    OutCompressed.Empty();
    // At least Width*Height*4 bytes are needed, e.g. 16 for 2x2. The product is taken in 64 bits
    // so large sizes cannot wrap.
    if (Raw.Num() == 0 || Width <= 0 || Height <= 0 || int64(Raw.Num()) < int64(Width) * int64(Height) * 4) return false;
    const TSharedPtr<IImageWrapper> Wrapper = ScreenshotsDetail::MakePngWrapper();
    if (!Wrapper || !Wrapper->SetRawData(Raw.GetData(), Raw.Num(), Width, Height, ERawPixelFormat::RGBA, 8)) return false;
    OutCompressed = Wrapper->GetCompressedData();
    // Success also requires the wrapper to have produced some bytes.
    return OutCompressed.Num() > 0;
}

// The output is always 8-bit RGBA. OutWidth and OutHeight are written only once decoding has
// succeeded.
bool FPngImageCompressor::DecompressImage(const TArray<uint8>& Compressed, int32& OutWidth, int32& OutHeight, TArray<uint8>& OutRaw) {
    OutRaw.Empty();
    if (Compressed.Num() == 0) return false;
    const TSharedPtr<IImageWrapper> Wrapper = ScreenshotsDetail::MakePngWrapper();
    const TArray<uint8>* Raw = nullptr;
    // Raw starts null and is checked as well, so a call that reports success but yields no array
    // still fails.
    if (!Wrapper || !Wrapper->SetCompressedData(Compressed.GetData(), Compressed.Num()) ||
        !Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw) || !Raw) {
        return false;
    }
    OutRaw = *Raw;
    OutWidth = Wrapper->GetWidth();
    OutHeight = Wrapper->GetHeight();
    return OutRaw.Num() > 0;
}

bool SaveScreenshotPng(const FString& Filename, const TArray<uint8>& Rgba, int32 Width, int32 Height) {
    FPngImageCompressor Compressor;
    TArray<uint8> Png;
    // The file is written only when compression succeeded.
    return Compressor.CompressImage(Rgba, Width, Height, Png) && FFileHelper::SaveBytesToFile(Png, *Filename);
}
