// The EXR library reports failures only by throwing, so this file alone is built with exceptions:
// every call into the library is inside a try block here, and no exception leaves the file.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfThreading.h>
#include <Iex.h>

#include <cmath>
#include <cstring>

#include "ExrImageWrapper.h"

namespace ExrImageWrapperImpl {

// Reads from bytes the wrapper owns; nothing is copied.
class FExrMemoryInput : public Imf::IStream {
public:
    FExrMemoryInput(const uint8* InData, int32 InSize) : Imf::IStream(""), Data(InData), Size(InSize), Position(0) {}

    bool read(char Dest[], int Count) override {
        // A short read must stop the library: returning without filling Dest would hand it
        // whatever the buffer held before.
        // The position is whatever the library sought to, from offsets stored in the file: it
        // is compared without adding to it, which could overflow.
        if (Count < 0 || Position < 0 || Position > Size || Count > Size - Position) {
            throw Iex::InputExc("Unexpected end of EXR data");
        }
        std::memcpy(Dest, Data + Position, size_t(Count));
        Position += Count;
        return Position < Size;
    }
    uint64_t tellg() override { return uint64_t(Position); }
    void seekg(uint64_t Pos) override { Position = int64(Pos); }

private:
    const uint8* Data;
    int64 Size;
    int64 Position;
};

// Writes into a growing byte array. Writing at a position inside the array overwrites, as a file
// does: the library seeks back on close to fill in the chunk offset table.
class FExrMemoryOutput : public Imf::OStream {
public:
    FExrMemoryOutput() : Imf::OStream(""), Position(0) {}

    void write(const char Source[], int Count) override {
        if (Count <= 0) return;
        const int64 End = Position + Count;
        if (End > 0x7fffffff) throw Iex::ArgExc("EXR image too large for memory output");
        if (End > Bytes.Num()) Bytes.SetNumUninitialized(int32(End));
        std::memcpy(Bytes.GetData() + Position, Source, size_t(Count));
        Position = End;
    }
    uint64_t tellp() override { return uint64_t(Position); }
    void seekp(uint64_t Pos) override { Position = int64(Pos); }

    TArray<uint8> Bytes;

private:
    int64 Position;
};

constexpr uint8 ExrMagic[4] = {0x76, 0x2F, 0x31, 0x01};

} // namespace ExrImageWrapperImpl

using namespace ExrImageWrapperImpl;

uint16 FExrImageWrapper::ConvertToHalfWithGamma(uint8 Value) {
    const float Linear = powf(float(Value) * 0.003921569f, 2.2f);
    uint32 Bits;
    std::memcpy(&Bits, &Linear, sizeof(Bits));
    const uint32 Sign = (Bits >> 16) & 0x8000u;
    const uint32 Exponent = (Bits >> 23) & 0xffu;
    const uint32 Mantissa = Bits & 0x7fffffu;
    if (Exponent <= 112) return uint16(Sign);
    if (Exponent < 143) return uint16(Sign + ((Exponent - 112) << 10) + (Mantissa >> 13));
    return uint16(Sign + 0x7bffu);
}

bool FExrImageWrapper::SetCompressedData(const void* InCompressedData, int64 InCompressedSize) {
    if (!FImageWrapperBase::SetCompressedData(InCompressedData, InCompressedSize)) return false;
    if (CompressedData.Num() < 4 || std::memcmp(CompressedData.GetData(), ExrMagic, 4) != 0) return false;
    try {
        FExrMemoryInput Stream(CompressedData.GetData(), CompressedData.Num());
        Imf::InputFile File(Stream, Imf::globalThreadCount());
        const Imath::Box2i Window = File.header().dataWindow();
        const int64 WindowWidth = int64(Window.max.x) - Window.min.x + 1;
        const int64 WindowHeight = int64(Window.max.y) - Window.min.y + 1;
        if (WindowWidth <= 0 || WindowHeight <= 0 || WindowWidth > 0x7fffffff || WindowHeight > 0x7fffffff) return false;
        Format = ERawPixelFormat::RGBA;
        BitDepth = 16;
        Width = int32(WindowWidth);
        Height = int32(WindowHeight);
        return true;
    } catch (...) {
        return false;
    }
}

void FExrImageWrapper::Compress(int32 Quality) {
    if (RawBitDepth == 8 || RawBitDepth == 16 || RawBitDepth == 32) EncodeChannels(RawBitDepth);
}

void FExrImageWrapper::EncodeChannels(int32 Depth) {
    CompressedData.Empty();
    static const char* const RgbaNames[4] = {"R", "G", "B", "A"};
    static const char* const BgraNames[4] = {"B", "G", "R", "A"};
    static const char* const GrayNames[1] = {"G"};
    const char* const* Names = RawFormat == ERawPixelFormat::RGBA ? RgbaNames
                               : RawFormat == ERawPixelFormat::Gray ? GrayNames
                                                                    : BgraNames;
    const int32 ChannelCount = RawFormat == ERawPixelFormat::Gray ? 1 : 4;
    if (Width <= 0 || Height <= 0) return;
    const int64 PixelCount = int64(Width) * Height;
    if (PixelCount * 4 > 0x7fffffff) return;
    // Every raw value is read: data shorter than the image must not be read past its end.
    if (PixelCount * ChannelCount * (Depth / 8) > RawData.Num()) return;
    const Imf::PixelType Type = Depth == 32 ? Imf::FLOAT : Imf::HALF;
    const size_t ValueSize = Depth == 32 ? 4 : 2;

    try {
        Imf::Header Header(Width, Height, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
        for (int32 Channel = 0; Channel < ChannelCount; ++Channel) {
            Header.channels().insert(Names[Channel], Imf::Channel(Type, 1, 1, false));
        }
        TArray<TArray<uint8>> Planes;
        Planes.SetNum(ChannelCount);
        Imf::FrameBuffer Frame;
        const uint8* Raw = RawData.GetData();
        for (int32 Channel = 0; Channel < ChannelCount; ++Channel) {
            TArray<uint8>& Plane = Planes[Channel];
            Plane.SetNumUninitialized(int32(PixelCount * int64(ValueSize)));
            for (int64 Pixel = 0; Pixel < PixelCount; ++Pixel) {
                const int64 Index = Pixel * ChannelCount + Channel;
                uint8* Dest = Plane.GetData() + Pixel * ValueSize;
                if (Depth == 8) {
                    const uint16 Half = ConvertToHalfWithGamma(Raw[Index]);
                    std::memcpy(Dest, &Half, 2);
                } else {
                    std::memcpy(Dest, Raw + Index * ValueSize, ValueSize);
                }
            }
            Frame.insert(Names[Channel], Imf::Slice(Type, reinterpret_cast<char*>(Plane.GetData()), ValueSize, ValueSize * size_t(Width), 1, 1, 0.0));
        }
        FExrMemoryOutput Stream;
        {
            Imf::OutputFile File(Stream, Header, Imf::globalThreadCount());
            File.setFrameBuffer(Frame);
            File.writePixels(Height);
        }
        // Taken after the file is closed, which is when the chunk offset table is written.
        CompressedData = std::move(Stream.Bytes);
    } catch (...) {
        CompressedData.Empty();
    }
}

void FExrImageWrapper::Decompress(const ERawPixelFormat InFormat, int32 InBitDepth) {
    if (RawData.Num() > 0 || CompressedData.Num() == 0) return;
    const int64 RawBytes = int64(BitDepth / 8) * Height * Width * 4;
    if (BitDepth != 16 || Width <= 0 || Height <= 0) return;
    // The data window alone decides how much the library allocates and clears.
    if (!IsDecodedSizeAllowed(TEXT("EXR"), RawBytes)) return;
    try {
        FExrMemoryInput Stream(CompressedData.GetData(), CompressedData.Num());
        Imf::RgbaInputFile File(Stream, Imf::globalThreadCount());
        const Imath::Box2i Window = File.dataWindow();
        if (int64(Window.max.x) - Window.min.x + 1 != Width || int64(Window.max.y) - Window.min.y + 1 != Height) return;
        RawData.SetNumZeroed(int32(RawBytes));
        Imf::Rgba* Pixels = reinterpret_cast<Imf::Rgba*>(RawData.GetData());
        // The library addresses pixels by their window coordinates; shifting the base puts the
        // window's top-left pixel at the start of the array.
        const intptr_t Shift = intptr_t(Window.min.x) + intptr_t(Window.min.y) * intptr_t(Width);
        File.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(reinterpret_cast<uintptr_t>(Pixels) -
                                                          uintptr_t(Shift) * sizeof(Imf::Rgba)),
                            1, size_t(Width));
        File.readPixels(Window.min.y, Window.max.y);
    } catch (...) {
        RawData.Empty();
    }
}
