// Writes the seed corpus of every fuzz target into <folder>/<Target>/, each seed made by the
// engine's own writers where it has one (config files, JSON, descriptors, packages, pak archives,
// compressed chunks, PNG, JPEG and EXR images). BMP and icon files and command lines have no
// writer in the engine: their seeds are built from the published layouts here. Small on purpose:
// the fuzzer grows its corpus from them.
#include "FuzzDoor.h"
#include "FuzzPak.h"
#include "FuzzTarget.h"

#include "IImageWrapperModule.h"
#include "JsonWriter.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Modules/ModuleManager.h"
#include "PakFileWriter.h"
#include "PluginDescriptor.h"
#include "ProjectDescriptor.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace FuzzSeeds {

// Root folder of the corpus; main sets it from its one argument before any seed is written, and
// every WriteSeed puts files under GOutput/<Target>.
std::filesystem::path GOutput;

// Creates the target's folder on demand and overwrites a seed of the same name; the bytes are
// written as they are, with nothing added.
void WriteSeed(const char* Target, const char* Name, const TArray<uint8>& Bytes) {
    const std::filesystem::path Folder = GOutput / Target;
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
}

// Copies the characters byte for byte, without a terminating zero, so a seed holds exactly the
// text given.
void WriteSeed(const char* Target, const char* Name, const std::string& Text) {
    TArray<uint8> Bytes;
    Bytes.Append(reinterpret_cast<const uint8*>(Text.data()), int32(Text.size()));
    WriteSeed(Target, Name, Bytes);
}

// A file the engine wrote into the scratch folder, moved into the corpus.
void WriteSeedFromFile(const char* Target, const char* Name, const FString& Path) {
    TArray<uint8> Bytes;
    FFileHelper::LoadFileToBytes(Bytes, *Path);
    WriteSeed(Target, Name, Bytes);
}

// Low byte first, only the low 16 bits kept: 0x1234 gives 34 12.
void PutLe16(TArray<uint8>& Out, uint32 Value) {
    Out.Add(uint8(Value));
    Out.Add(uint8(Value >> 8));
}

// Low half then high half, so 3000 gives B8 0B 00 00.
void PutLe32(TArray<uint8>& Out, uint32 Value) {
    PutLe16(Out, Value & 0xffff);
    PutLe16(Out, Value >> 16);
}

// ---- Text inputs ----

void WriteIniSeeds() {
    FConfigFile Config;
    Config.SetString(u"/Script/Engine.Engine", u"GameViewportClientClassName", u"/Script/Engine.GameViewportClient");
    Config.SetString(u"Core.System", u"Paths", u"../../../Engine/Content");
    Config.SetString(u"URL", u"Port", u"7777");
    Config.bDirty = true;
    const FString Path = FuzzScratchFolder() + u"Seed.ini";
    Config.Write(Path, false);
    // Config.Write's output is copied rather than built by hand, so the seed has the layout the
    // engine writes.
    WriteSeedFromFile("Ini", "engine.ini", Path);
    // The key operators are read, never written.
    WriteSeed("Ini", "operators.ini",
              "[Core.System]\n+Paths=../Extra\n.Paths=../Extra\n-Paths=../Old\n!Suppress=ClearArray\n; note\n"
              "Value=\"quoted ; text\"\n[Empty]\n");
}

void WriteJsonSeeds() {
    FString Text;
    // The writer fills Text; each BeginObject and BeginArray is closed in reverse order before
    // Close.
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Writer->BeginObject();
    // A quote, a newline and a backslash, so the saved file holds each escape the writer produces.
    Writer->WriteStringField(u"Name", u"Door \"A\"\n\\");
    Writer->WriteInt32Field(u"Count", -12);
    Writer->WriteBoolField(u"Open", true);
    Writer->BeginArray(u"Lines");
    Writer->WriteString(u"one");
    Writer->WriteString(u"\u00e9\u20ac");
    Writer->EndArray();
    Writer->EndObject();
    Writer->Close();
    const FString Path = FuzzScratchFolder() + u"Seed.json";
    FFileHelper::SaveStringToFile(Text, *Path);
    WriteSeedFromFile("Json", "object.json", Path);
    // Written by hand for values the writer is not asked for above: an exponent, negative zero,
    // null, empty nested arrays and objects, and an escaped surrogate pair.
    WriteSeed("Json", "values.json", "[1.5e3, -0, null, false, {\"a\": [[]], \"b\": {}}, \"\\u00e9\\ud83d\\ude00\"]");
}

// Both descriptors go through their own Save into the scratch folder, then WriteSeedFromFile
// copies each file into the corpus.
void WriteDescriptorSeeds() {
    FProjectDescriptor Project;
    Project.EngineAssociation = u"4.10";
    Project.Category = u"Samples";
    Project.Description = u"A house";
    Project.Modules.Add(FModuleDescriptor(FName(u"Fencewatch")));
    // Unlike the first, this module sets a type, a loading phase and, through Modules[1], a
    // platform list.
    Project.Modules.Add(FModuleDescriptor(FName(u"FencewatchEditor"), EModuleType::Editor, EModuleLoadingPhase::PostDefault));
    Project.Modules[1].WhitelistPlatforms.Add(u"Win64");
    FPluginReference Plugin;
    Plugin.Name = u"Paper2D";
    Plugin.bEnabled = true;
    Plugin.BlacklistPlatforms.Add(u"Linux");
    Project.Plugins.Add(Plugin);
    Project.TargetPlatforms.Add(FName(u"WindowsNoEditor"));
    FText FailReason;
    const FString ProjectPath = FuzzScratchFolder() + u"Seed.uproject";
    Project.Save(ProjectPath, FailReason);
    WriteSeedFromFile("ProjectDescriptor", "project.uproject", ProjectPath);

    FPluginDescriptor Descriptor;
    Descriptor.Version = 2;
    Descriptor.VersionName = u"1.1";
    Descriptor.FriendlyName = u"Fuzz Plugin";
    // Quotes inside the category make the saved JSON escape them.
    Descriptor.Category = u"\"Rendering\"";
    Descriptor.Modules.Add(FModuleDescriptor(FName(u"FuzzRuntime"), EModuleType::RuntimeNoCommandlet,
                                             EModuleLoadingPhase::PreDefault));
    Descriptor.bEnabledByDefault = true;
    Descriptor.bCanContainContent = true;
    const FString PluginPath = FuzzScratchFolder() + u"Seed.uplugin";
    Descriptor.Save(PluginPath, FailReason);
    WriteSeedFromFile("PluginDescriptor", "plugin.uplugin", PluginPath);
}

void WriteCommandLineSeeds() {
    // The keys match the ones CommandLineFuzz looks up (windowed, Map=, Title=, Port=, Speed=,
    // Flag=), so each lookup finds a value in this seed; Title holds an NSLOCTEXT literal with
    // escaped quotes for ValueToText.
    WriteSeed("CommandLine", "game.txt",
              "Fencewatch.exe /Game/Maps/House?listen -windowed ResX=1280 ResY=720 -log Port=7777 "
              "Map=\"/Game/Maps/House\" Title=NSLOCTEXT(\"Fuzz\",\"Key\",\"Open \\\"door\\\"\") Speed=1.5 Flag=0");
    // A quoted program path with spaces, then text across several lines with braces, a pipe and a
    // backslash before a newline, for the line reader.
    WriteSeed("CommandLine", "lines.txt", "\"C:\\Program Files\\Fencewatch.exe\" -ini:Engine:[Core.Log]:Global=Log // c\n{a\nb}|x\\\ny");
}

void WriteUrlSeeds() {
    // One seed per form of address: a local map with options and a fragment, a host with a port, a
    // bracketed IPv6 address, and a file path.
    WriteSeed("Url", "local.txt", "/Game/Maps/House?Name=Ann?Listen?-Team#Front");
    WriteSeed("Url", "server.txt", "vortan://10.0.0.5:7778//Game/Maps/House?Game=Duel");
    WriteSeed("Url", "bracketed.txt", "[fe80::1]:7777/House#Back");
    WriteSeed("Url", "file.txt", "C:\\Maps\\House.umap");
}

// ---- Packages ----

void FillDoor(UFuzzDoor& Door, int32 Seed) {
    // Values depend on Seed so the two doors differ, and most sit near a type's limit: with Seed
    // 2, U16 is 60002, U32 is 4000000002, U64 has its top bit set and Raw is 202, above the signed
    // byte range.
    Door.I8 = int8(-Seed);
    Door.I16 = int16(-300 * Seed);
    Door.U16 = uint16(60000 + Seed);
    Door.I32 = -70000 * Seed;
    Door.U32 = 4000000000u + uint32(Seed);
    Door.I64 = -(int64(1) << 40) * Seed;
    Door.U64 = (uint64(1) << 63) + uint64(Seed);
    Door.F32 = 1.5f * float(Seed);
    Door.F64 = -2.25 * Seed;
    Door.bOpen = true;
    Door.Raw = uint8(200 + Seed);
    Door.Mood = EFuzzMood::Sleepy;
    Door.Label = FString(u"Door \u00e9");
    Door.Tag = FName(u"Hinge", Seed + 1);
    Door.Caption = FText::FromString(FString(u"Caption"));
    Door.Hinge.Turns = 3;
    Door.Hinge.Angle = 90.0f;
    Door.Hinge.Note = u"creaks";
    Door.Hinge.Pins[1] = 7;
    Door.Slots[2] = 9;
    Door.Counts = {1, 2, 3};
    Door.Lines = {FString(u"a"), FString(u"")};
    Door.Captions.Add(FText::FromString(FString(u"one")));
    Door.Names = {FName(u"North"), FName(u"South", 2)};
    // Copies Hinge as filled above, so this must stay after the Hinge assignments.
    Door.Hinges.Add(Door.Hinge);
    Door.Notes.Add(FString(u"key"), 5);
    Door.HingeMap.Add(FName(u"Top"), Door.Hinge);
}

// Outer decides nesting: a package for a top-level door, another door for DoorB.
UFuzzDoor* NewDoor(UObject* Outer, const TCHAR* Name) {
    return NewObject<UFuzzDoor>(Outer, UFuzzDoor::StaticClass(), FName(Name), RF_Public);
}

// A failed save ends the program with status 1 rather than leaving the corpus without that seed.
void SavePackageSeed(UPackage* Package, const char* Name) {
    TArray<uint8> Bytes;
    const FSavePackageResult Result = SavePackageToMemory(Package, Bytes);
    if (!Result) {
        std::fprintf(stderr, "FuzzSeedWriter: package seed %s not saved\n", Name);
        std::exit(1);
    }
    WriteSeed("Package", Name, Bytes);
}

// Class exports (a class read from the file, its default object) have no seed: the saver writes
// objects of native classes, and the regression inputs, which the fuzzer reads too, hold such
// exports.
void WritePackageSeeds() {
    // No exports, then one door at its defaults: the smallest tables and body.
    UPackage* Single = CreatePackageObject(nullptr, u"/Fuzz/SeedDoor");
    // Saved before any door exists, then again after one is added, so the same package yields two
    // seeds.
    SavePackageSeed(Single, "empty.uasset");
    NewDoor(Single, u"Door");
    SavePackageSeed(Single, "door.uasset");

    // Two doors, the second inside the first, with every property kind set and references to
    // each other, to themselves and to their native class.
    UPackage* Package = CreatePackageObject(nullptr, u"/Fuzz/SeedDoors");
    UFuzzDoor* DoorA = NewDoor(Package, u"DoorA");
    // DoorB's outer is DoorA, not the package, so one export lies inside another.
    UFuzzDoor* DoorB = NewDoor(DoorA, u"DoorB");
    FillDoor(*DoorA, 1);
    FillDoor(*DoorB, 2);
    // Cross references: each door points at the other, and DoorA also at itself, its class and a
    // null array entry.
    DoorA->Twin = DoorB;
    DoorA->Any = DoorA;
    DoorA->Kind = UFuzzDoor::StaticClass();
    DoorA->Refs = {DoorB, nullptr};
    DoorA->Weak = FWeakObjectPtr(DoorB);
    DoorA->Soft = FAssetPtr(DoorB);
    DoorB->Twin = DoorA;
    // Emptied after FillDoor so DoorB's Hinges is empty while DoorA's has one element.
    DoorB->Hinges.Empty();
    SavePackageSeed(Package, "doors.uasset");
}

// ---- Archives and chunks ----

void WritePakSeeds() {
    // Two identical sentences, 87 bytes, so zlib finds repeats; with 32-byte blocks the compressed
    // entry spans three blocks of 32, 32 and 23 bytes.
    const std::string Text = "Fencewatch pak entry, repeated to compress. Fencewatch pak entry, repeated to compress.";
    // One archive per version; only the latest gets the third entry and a signed copy.
    for (const int32 Version : {int32(PakVersion_Latest), int32(PakVersion_Initial)}) {
        FPakFileWriter Writer(u"../../../Fencewatch/Content/", Version);
        Writer.SetCompressionBlockSize(32);
        Writer.AddFile(u"Stored.txt", reinterpret_cast<const uint8*>(Text.data()), int64(Text.size()));
        Writer.AddFile(u"Maps/Packed.bin", reinterpret_cast<const uint8*>(Text.data()), int64(Text.size()), CompressZlib);
        if (Version == PakVersion_Latest) {
            Writer.AddFile(u"Sealed.bin", reinterpret_cast<const uint8*>(Text.data()), 40, CompressNone, true);
        }
        TArray<uint8> Logical;
        Writer.Build(Logical);
        WriteSeed("Pak", Version == PakVersion_Latest ? "latest.pak" : "initial.pak", Logical);
        TArray<uint8> Signed;
        // Signed with FuzzPakKey, the key the signed pak target installs, and written only when
        // Sign succeeds.
        if (Version == PakVersion_Latest && FPakFileWriter::Sign(Logical, FuzzPakKey(), Signed)) {
            WriteSeed("SignedPak", "latest.pak", Signed);
        }
    }
}

// Each seed starts with the 4-byte expected size CompressedChunkFuzz reads first; 3000 is below
// its 1 << 20 bound, so the target's modulo leaves it unchanged.
void WriteCompressedChunkSeeds() {
    TArray<uint8> Source;
    // Mostly letters a to e, with every seventh byte taken from the index: i = 7 gives 7, i = 8
    // gives 'd'.
    for (int32 i = 0; i < 3000; ++i) Source.Add(uint8(i % 7 == 0 ? i : 'a' + i % 5));
    // The swapped seed is written with byte swapping forced, matching the target's second,
    // byte-swapped reader.
    for (const bool bSwapped : {false, true}) {
        TArray<uint8> Seed;
        PutLe32(Seed, uint32(Source.Num()));
        TArray<uint8> Stream;
        FMemoryWriter Writer(Stream, true);
        Writer.bForceByteSwapping = bSwapped;
        Writer.SerializeCompressed(Source.GetData(), Source.Num(), CompressZlib);
        Seed.Append(Stream);
        WriteSeed("CompressedChunk", bSwapped ? "swapped.bin" : "chunks.bin", Seed);
    }
}

// ---- Images ----

TSharedPtr<IImageWrapper> Wrapper(EImageFileFormat Format) {
    return FModuleManager::LoadModuleAndGet<IImageWrapperModule>(FName(u"ImageWrapper"))->CreateImageWrapper(Format);
}

// Deterministic bytes: element i is the low 8 bits of i * 37 + i / 8, so i = 9 gives 334, stored
// as 78.
TArray<uint8> Pixels(int32 Count) {
    TArray<uint8> Out;
    for (int32 i = 0; i < Count; ++i) Out.Add(uint8(i * 37 + (i >> 3)));
    return Out;
}

// Raw size is Width * Height * Channels * Depth / 8, so the 5 by 3 gray 16-bit PNG takes 30 bytes.
// Quality goes to the encoder, and the PNG and EXR seeds leave it at 0.
TArray<uint8> Encode(EImageFileFormat Format, int32 Width, int32 Height, ERawPixelFormat Layout, int32 Depth, int32 Quality = 0) {
    const int32 Channels = Layout == ERawPixelFormat::Gray ? 1 : 4;
    const TArray<uint8> Raw = Pixels(Width * Height * Channels * Depth / 8);
    const TSharedPtr<IImageWrapper> Encoder = Wrapper(Format);
    Encoder->SetRawData(Raw.GetData(), Raw.Num(), Width, Height, Layout, Depth);
    return Encoder->GetCompressedData(Quality);
}

// BMP info header (40 bytes) followed by nothing: callers append the table and rows.
TArray<uint8> BmpInfoHeader(int32 Width, int32 Height, int32 BitCount, uint32 ColoursUsed) {
    // Fields in order: header size, width, height, one plane, bits per pixel, three zero fields
    // (compression, image size, horizontal resolution), vertical resolution 2835, colours used,
    // and colours important 0.
    TArray<uint8> Out;
    PutLe32(Out, 40);
    PutLe32(Out, uint32(Width));
    PutLe32(Out, uint32(Height));
    PutLe16(Out, 1);
    PutLe16(Out, uint32(BitCount));
    for (int32 i = 0; i < 3; ++i) PutLe32(Out, 0);
    PutLe32(Out, 2835);
    PutLe32(Out, ColoursUsed);
    PutLe32(Out, 0);
    return Out;
}

TArray<uint8> BmpFile(int32 Width, int32 Height, int32 BitCount, uint32 ColoursUsed) {
    // Each row is padded to a multiple of 4 bytes: 3 pixels at 24 bits is 9 bytes, stored as 12.
    const int32 Stride = ((Width * BitCount / 8) + 3) & ~3;
    const TArray<uint8> Table = Pixels(int32(ColoursUsed) * 4);
    const TArray<uint8> Rows = Pixels(Stride * Height);
    TArray<uint8> Out;
    Out.Add('B');
    Out.Add('M');
    // File size is the 14-byte file header plus the 40-byte info header (54) plus table and rows;
    // for 8bit.bmp that is 54 + 16 + 16 = 86, with pixels starting at 70.
    PutLe32(Out, uint32(54 + Table.Num() + Rows.Num()));
    PutLe32(Out, 0);
    PutLe32(Out, uint32(54 + Table.Num()));
    Out.Append(BmpInfoHeader(Width, Height, BitCount, ColoursUsed));
    Out.Append(Table);
    Out.Append(Rows);
    return Out;
}

// An icon of a 32-bit headerless bitmap (stored at twice its height, the mask after the
// colour rows) and a PNG image.
TArray<uint8> IconFile(const TArray<uint8>& Png) {
    // 4 by 4 pixels: 64 colour bytes and 16 mask bytes, 120 bytes with the header.
    TArray<uint8> Bitmap = BmpInfoHeader(4, 8, 32, 0);
    Bitmap.Append(Pixels(4 * 4 * 4 + 4 * 4));
    TArray<uint8> Out;
    PutLe16(Out, 0);
    PutLe16(Out, 1);
    PutLe16(Out, 2);
    // A directory of 6 bytes plus two 16-byte entries, so the bitmap starts at 38 and the PNG at
    // 38 + 120 = 158.
    uint32 Offset = 6 + 2 * 16;
    for (const TArray<uint8>* Image : {static_cast<const TArray<uint8>*>(&Bitmap), &Png}) {
        // Width and height bytes: 4 for the bitmap, 8 for the 8 by 8 PNG.
        const uint8 Side = Image == &Bitmap ? 4 : 8;
        Out.Add(Side);
        Out.Add(Side);
        Out.Add(0);
        Out.Add(0);
        PutLe16(Out, 1);
        PutLe16(Out, 32);
        PutLe32(Out, uint32(Image->Num()));
        PutLe32(Out, Offset);
        Offset += uint32(Image->Num());
    }
    Out.Append(Bitmap);
    Out.Append(Png);
    return Out;
}

void WriteImageSeeds() {
    const TArray<uint8> Png = Encode(EImageFileFormat::Png, 8, 8, ERawPixelFormat::BGRA, 8);
    WriteSeed("Png", "bgra8.png", Png);
    WriteSeed("Png", "gray16.png", Encode(EImageFileFormat::Png, 5, 3, ERawPixelFormat::Gray, 16));
    WriteSeed("Jpeg", "colour.jpg", Encode(EImageFileFormat::Jpeg, 16, 8, ERawPixelFormat::BGRA, 8, 85));
    WriteSeed("Jpeg", "gray.jpg", Encode(EImageFileFormat::JpegGray, 9, 9, ERawPixelFormat::Gray, 8, 40));
    WriteSeed("Exr", "rgba8.exr", Encode(EImageFileFormat::Exr, 4, 3, ERawPixelFormat::RGBA, 8));
    WriteSeed("Exr", "gray32.exr", Encode(EImageFileFormat::Exr, 3, 2, ERawPixelFormat::Gray, 32));
    WriteSeed("Bmp", "24bit.bmp", BmpFile(3, 2, 24, 0));
    WriteSeed("Bmp", "8bit.bmp", BmpFile(5, 2, 8, 4));
    WriteSeed("Bmp", "32bit.bmp", BmpFile(2, 2, 32, 0));
    WriteSeed("Ico", "two-images.ico", IconFile(Png));
}

} // namespace FuzzSeeds

// Exit status 2 on bad usage; the object system is started after engine services, and before the
// package seeds need the door class.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: FuzzSeedWriter <output folder>\n");
        return 2;
    }
    using namespace FuzzSeeds;
    GOutput = argv[1];
    StartEngineServicesForFuzzing();
    StartObjectSystemForFuzzing();
    WriteIniSeeds();
    WriteJsonSeeds();
    WriteDescriptorSeeds();
    WriteCommandLineSeeds();
    WriteUrlSeeds();
    WritePackageSeeds();
    WritePakSeeds();
    WriteCompressedChunkSeeds();
    WriteImageSeeds();
    return 0;
}
