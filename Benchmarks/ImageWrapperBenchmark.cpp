// PNG encoding and decoding through the image wrapper against calling the PNG library directly
// with the same settings (compression level 1, 8-bit RGBA). The counter wrapper_vs_direct is the
// wrapper's time over the direct time (1.0 = no overhead).
#include <benchmark/benchmark.h>

#include <png.h>
#include <setjmp.h>

#include <chrono>

#include "Containers/Array.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

namespace {

using FClock = std::chrono::steady_clock;

// Builds Side*Side pixels of 4 bytes each, row by row. The generator starts from the fixed seed 1,
// so every run and both encoders get the same bytes. Side*Side*4 must fit in int32: the largest
// argument, 1024, needs 4,194,304 bytes.
TArray<uint8> MakeBenchPixels(int32 Side) {
    TArray<uint8> Pixels;
    Pixels.SetNumUninitialized(Side * Side * 4);
    uint32 Seed = 1;
    for (int32 Y = 0; Y < Side; ++Y) {
        for (int32 X = 0; X < Side; ++X) {
            // One step of a linear congruential generator. Only its top bits are used as noise:
            // Seed >> 29 adds 0 to 7 to red, and Seed >> 30 adds 0 to 3 to green.
            Seed = Seed * 1664525u + 1013904223u;
            uint8* Pixel = Pixels.GetData() + (Y * Side + X) * 4;
            // Gradients with a little noise: compressible, but not trivially.
            Pixel[0] = uint8(X + (Seed >> 29));
            // The uint8 casts wrap, so the gradients repeat every 256 pixels. For example, Y = 300
            // gives a base green of 44.
            Pixel[1] = uint8(Y + (Seed >> 30));
            Pixel[2] = uint8((X ^ Y) >> 1);
            Pixel[3] = 255;
        }
    }
    return Pixels;
}

// Called inside the timed span of both wrapper benchmarks, so the wrapper's time includes looking
// up the module and creating a fresh wrapper on every iteration.
TSharedPtr<IImageWrapper> MakeBenchPngWrapper() {
    IImageWrapperModule* Module = FModuleManager::LoadModuleAndGet<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
    return Module->CreateImageWrapper(EImageFileFormat::Png);
}

// Read cursor for DirectRead. Bytes is the whole encoded file, and Offset is the index of the next
// byte to hand to libpng.
struct FDirectPngSource {
    const TArray<uint8>* Bytes;
    int32 Offset;
};

// Write callback registered by DirectEncode. Its io pointer is the output TArray, so each chunk
// libpng produces is appended in order.
void DirectWrite(png_structp Png, png_bytep Data, png_size_t Length) {
    static_cast<TArray<uint8>*>(png_get_io_ptr(Png))->Append(Data, int32(Length));
}
// Nothing to flush, because output goes straight into memory.
void DirectFlush(png_structp) {}
void DirectRead(png_structp Png, png_bytep Data, png_size_t Length) {
    FDirectPngSource* Source = static_cast<FDirectPngSource*>(png_get_io_ptr(Png));
    // If libpng asks for more bytes than remain, png_error longjmps to the setjmp in DirectDecode.
    // That frees the structs and returns with Out only partly filled.
    if (Length > png_size_t(Source->Bytes->Num() - Source->Offset)) png_error(Png, "short");
    FMemoryOps::Memcpy(Data, Source->Bytes->GetData() + Source->Offset, Length);
    Source->Offset += int32(Length);
}

// Rows must hold at least Side pointers. The caller owns Rows so that no per-call allocation is
// timed. Reset empties Out but keeps its allocation for the next iteration.
void DirectEncode(const TArray<uint8>& Pixels, int32 Side, png_bytepp Rows, TArray<uint8>& Out) {
    Out.Reset();
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    // Any libpng error jumps back here. Both structs are destroyed and Out may be left holding a
    // partial file.
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        return;
    }
    png_set_compression_level(Png, 1);
    png_set_IHDR(Png, Info, Side, Side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_write_fn(Png, &Out, DirectWrite, DirectFlush);
    for (int32 Row = 0; Row < Side; ++Row) Rows[Row] = const_cast<uint8*>(Pixels.GetData()) + Row * Side * 4;
    png_set_rows(Png, Info, Rows);
    // Each row pointer aims into Pixels at a stride of Side*4 bytes. With the identity transform,
    // libpng writes the rows exactly as laid out.
    png_write_png(Png, Info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&Png, &Info);
}

// Assumes 8-bit RGBA input, because no transforms are set. Rows must hold at least Height
// pointers; callers pass Side-sized arrays, which match the files they encoded.
void DirectDecode(const TArray<uint8>& File, png_bytepp Rows, TArray<uint8>& Out) {
    FDirectPngSource Source{&File, 0};
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_read_struct(&Png, &Info, nullptr);
        return;
    }
    png_set_read_fn(Png, &Source, DirectRead);
    png_read_info(Png, Info);
    const int32 Width = int32(png_get_image_width(Png, Info));
    const int32 Height = int32(png_get_image_height(Png, Info));
    // Rows are decoded straight into Out, for example 256*256*4 = 262,144 bytes.
    Out.SetNumUninitialized(Width * Height * 4);
    for (int32 Row = 0; Row < Height; ++Row) Rows[Row] = Out.GetData() + Row * Width * 4;
    png_read_image(Png, Rows);
    png_read_end(Png, Info);
    png_destroy_read_struct(&Png, &Info, nullptr);
}

// Each iteration times the wrapper path first and the direct path second. Rows and DirectOut are
// made once outside the loop and reused.
void BM_PngEncode(benchmark::State& State) {
    const int32 Side = int32(State.range(0));
    const TArray<uint8> Pixels = MakeBenchPixels(Side);
    TArray<png_bytep> Rows;
    Rows.SetNumZeroed(Side);
    TArray<uint8> DirectOut;
    double WrapperNs = 0;
    double DirectNs = 0;
    for (auto _ : State) {
        auto Start = FClock::now();
        TSharedPtr<IImageWrapper> Wrapper = MakeBenchPngWrapper();
        Wrapper->SetRawData(Pixels.GetData(), Pixels.Num(), Side, Side, ERawPixelFormat::RGBA, 8);
        benchmark::DoNotOptimize(Wrapper->GetCompressedData().Num());
        // Releasing the wrapper before the clock stops charges its teardown to the wrapper side.
        Wrapper = nullptr;
        WrapperNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        DirectEncode(Pixels, Side, Rows.GetData(), DirectOut);
        benchmark::DoNotOptimize(DirectOut.Num());
        DirectNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    // Converts total nanoseconds into milliseconds per iteration.
    State.counters["wrapper_ms"] = WrapperNs / double(State.iterations()) / 1e6;
    State.counters["direct_ms"] = DirectNs / double(State.iterations()) / 1e6;
    State.counters["wrapper_vs_direct"] = WrapperNs / DirectNs;
}
BENCHMARK(BM_PngEncode)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The file is encoded once, before the loop, so both decoders read identical bytes.
void BM_PngDecode(benchmark::State& State) {
    const int32 Side = int32(State.range(0));
    const TArray<uint8> Pixels = MakeBenchPixels(Side);
    TArray<png_bytep> Rows;
    Rows.SetNumZeroed(Side);
    TArray<uint8> File;
    DirectEncode(Pixels, Side, Rows.GetData(), File);
    TArray<uint8> DirectOut;
    double WrapperNs = 0;
    double DirectNs = 0;
    for (auto _ : State) {
        auto Start = FClock::now();
        TSharedPtr<IImageWrapper> Wrapper = MakeBenchPngWrapper();
        const TArray<uint8>* Raw = nullptr;
        Wrapper->SetCompressedData(File.GetData(), File.Num());
        // Raw points into the wrapper's storage, so it is only valid until the wrapper is released
        // below.
        Wrapper->GetRawData(ERawPixelFormat::RGBA, 8, Raw);
        benchmark::DoNotOptimize(Raw);
        Wrapper = nullptr;
        WrapperNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        DirectDecode(File, Rows.GetData(), DirectOut);
        benchmark::DoNotOptimize(DirectOut.Num());
        DirectNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    State.counters["wrapper_ms"] = WrapperNs / double(State.iterations()) / 1e6;
    State.counters["direct_ms"] = DirectNs / double(State.iterations()) / 1e6;
    State.counters["wrapper_vs_direct"] = WrapperNs / DirectNs;
}
BENCHMARK(BM_PngDecode)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
