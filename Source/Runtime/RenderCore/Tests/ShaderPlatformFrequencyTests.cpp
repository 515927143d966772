/*
 * Checks how a shader platform and frequency pair is stored: two 4-byte little-endian words,
 * frequency first, each byte-swapped on its own when the archive forces swapping. Reading keeps
 * only the low bits each field holds, so a stored frequency 9 and platform 33 both load as 1, and
 * a read past the end sets the archive's error flag while the object keeps its last values.
 */
#include "ShaderPlatformFrequency.h"

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

TEST(ShaderPlatformFrequencyTests, StoresTwoWordsAndKeepsTheLowBitsOfWhatItReads) {
    FShaderPlatformFrequency Target(EShaderPlatform(3), EShaderFrequency(5));
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer << Target;
    EXPECT_EQ(Bytes, (TArray<uint8>{5, 0, 0, 0, 3, 0, 0, 0}));
    // Writing leaves the object's values unchanged.
    EXPECT_EQ(Target.GetFrequency(), EShaderFrequency(5));

    // Each word is swapped on its own.
    TArray<uint8> Swapped;
    FMemoryWriter SwappingWriter(Swapped);
    SwappingWriter.bForceByteSwapping = true;
    SwappingWriter << Target;
    EXPECT_EQ(Swapped, (TArray<uint8>{0, 0, 0, 5, 0, 0, 0, 3}));
    EXPECT_EQ(Target.GetFrequency(), EShaderFrequency(5));
    EXPECT_EQ(Target.GetPlatform(), EShaderPlatform(3));
    FMemoryReader SwappingReader(Swapped);
    SwappingReader.bForceByteSwapping = true;
    FShaderPlatformFrequency Read;
    SwappingReader << Read;
    EXPECT_EQ(Read.GetFrequency(), EShaderFrequency(5));
    EXPECT_EQ(Read.GetPlatform(), EShaderPlatform(3));

    // Frequency 9 and platform 33 are cut to their field widths.
    const TArray<uint8> Wide{9, 0, 0, 0, 33, 0, 0, 0};
    FMemoryReader Reader(Wide);
    Reader << Read;
    EXPECT_EQ(Read.GetFrequency(), EShaderFrequency(1));
    EXPECT_EQ(Read.GetPlatform(), EShaderPlatform(1));

    // Nothing left to read: the archive records the error and the word stays.
    Reader << Read;
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Read.GetFrequency(), EShaderFrequency(1));
    EXPECT_EQ(Read.GetPlatform(), EShaderPlatform(1));
}
