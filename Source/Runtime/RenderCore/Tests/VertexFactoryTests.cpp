// Vertex factory pieces: the stream list and declaration elements built from stream components,
// the limit of 16 streams and declaration elements, and the stored form of a shader's vertex
// factory binding, which a loader can skip when the type no longer exists.
#include "DynamicRHI.h"
#include "RenderResource.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "ShaderParameterMap.h"
#include "ShaderParameters.h"
#include "UObject/NameTypes.h"
#include "VertexFactory.h"

#include "ShaderTestTypes.h"

#include <gtest/gtest.h>

namespace VertexFactoryTests {

using namespace ShaderTestTypes;

// Builds one stream component from its parts: bInstanced becomes bUseInstanceIndex, and any field
// not set here keeps the default from FVertexStreamComponent's constructor.
FVertexStreamComponent Component(const FVertexBuffer* Buffer, uint8 Offset, uint8 Stride, EVertexElementType Type, uint8 bInstanced = 0) {
    FVertexStreamComponent Result;
    Result.VertexBuffer = Buffer;
    Result.Offset = Offset;
    Result.Stride = Stride;
    Result.Type = Type;
    Result.bUseInstanceIndex = bInstanced;
    return Result;
}

// Streams are matched by buffer and stride, and new streams are added in order of first use. So
// Positions/24 becomes stream 0, Positions/12 becomes stream 1 and Colors/4 becomes stream 2. The
// per-instance flag plays no part in the match.
TEST(VertexFactoryStreamTest, ComponentsShareAStreamByBufferAndStride) {
    FVertexBuffer Positions;
    FVertexBuffer Colors;
    FVertexFactory Factory;
    // The second argument is the attribute index, copied into the element's AttributeIndex. The
    // assertions below check this for Normal, which gets 1.
    const FVertexElement Position = Factory.MakeStreamElement(Component(&Positions, 0, 24, VET_Float3), 0);
    const FVertexElement Normal = Factory.MakeStreamElement(Component(&Positions, 12, 24, VET_Float3), 1);
    // Same buffer, other stride: another stream.
    const FVertexElement Packed = Factory.MakeStreamElement(Component(&Positions, 0, 12, VET_Float3), 2);
    // Differs only in stepping per instance: same stream, the element keeps its own flag.
    const FVertexElement Instanced = Factory.MakeStreamElement(Component(&Positions, 4, 24, VET_Float1, 1), 3);
    // Colors is the third distinct buffer-and-stride pair, after Positions/24 and Positions/12, so
    // it gets stream index 2 even though it is the fifth element made.
    const FVertexElement Color = Factory.MakeStreamElement(Component(&Colors, 0, 4, VET_Color), 4);

    EXPECT_EQ(Position.StreamIndex, 0);
    EXPECT_EQ(Normal.StreamIndex, 0);
    EXPECT_EQ(Normal.Offset, 12);
    EXPECT_EQ(Normal.AttributeIndex, 1);
    EXPECT_EQ(Normal.Stride, 24);
    EXPECT_EQ(Normal.Type, VET_Float3);
    EXPECT_EQ(Packed.StreamIndex, 1);
    EXPECT_EQ(Instanced.StreamIndex, 0);
    EXPECT_EQ(Instanced.bUseInstanceIndex, 1);
    EXPECT_EQ(Position.bUseInstanceIndex, 0);
    EXPECT_EQ(Color.StreamIndex, 2);
    // Five elements give three streams. The component's offset is kept on the element
    // (Normal.Offset is 12), while the stream entry for Colors holds an Offset of 0.
    ASSERT_EQ(Factory.GetStreams().Num(), 3);
    EXPECT_EQ(Factory.GetStreams()[2].VertexBuffer, &Colors);
    EXPECT_EQ(Factory.GetStreams()[2].Offset, 0u);

    // The position-only list is built on its own.
    const FVertexElement PositionOnly = Factory.MakePositionStreamElement(Component(&Colors, 0, 4, VET_Color), 0);
    // The position list is empty at this point, so its first stream gets index 0 even though the
    // main list already has three streams.
    EXPECT_EQ(PositionOnly.StreamIndex, 0);
    EXPECT_EQ(Factory.GetPositionStreams().Num(), 1);
    EXPECT_EQ(Factory.GetStreams().Num(), 3);
}

// Both limits are checked. Sixteen distinct buffers fill the stream list and a seventeenth aborts.
// A declaration list of seventeen elements also aborts when RHICreateVertexDeclaration is called.
// The "threadsafe" style runs each death check in a freshly started copy of the test binary.
TEST(VertexFactoryStreamDeathTest, MoreThanSixteenStreamsOrElementsAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One more buffer than the limit, so each call passes a buffer not seen before and forces a
    // new stream. Attribute index 0 is reused throughout because it does not decide whether a
    // stream is shared.
    FVertexBuffer Buffers[MaxVertexElementCount + 1];
    FVertexFactory Factory;
    for (int32 Index = 0; Index < MaxVertexElementCount; ++Index) Factory.MakeStreamElement(Component(&Buffers[Index], 0, 4, VET_Float1), 0);
    EXPECT_EQ(Factory.GetStreams().Num(), MaxVertexElementCount);
    EXPECT_DEATH(Factory.MakeStreamElement(Component(&Buffers[MaxVertexElementCount], 0, 4, VET_Float1), 0),
                 "more than 16 vertex streams");

    FVertexDeclarationElementList Elements;
    // The loop uses <=, so it adds MaxVertexElementCount + 1 default elements, which is one more
    // than allowed.
    for (int32 Index = 0; Index <= MaxVertexElementCount; ++Index) Elements.Add(FVertexElement());
    EXPECT_DEATH(RHICreateVertexDeclaration(Elements), "A vertex declaration has 17 elements; at most 16 are allowed.");
}

// Parameters of a test vertex factory: one loose constant in vertex shaders, none elsewhere.
class FTestVertexFactoryParameters : public FVertexFactoryShaderParameters {
public:
    // LocalToWorld is bound as mandatory, so binding against a map without that name would count
    // as an error for this parameter.
    void Bind(const FShaderParameterMap& ParameterMap) override { Transform.Bind(ParameterMap, u"LocalToWorld", SPF_Mandatory); }
    void Serialize(FArchive& Ar) override { Ar << Transform; }
    FShaderParameter Transform;
};

// Only vertex shaders get parameters. A binding for any other frequency, such as SF_Pixel in the
// test below, holds none.
FVertexFactoryShaderParameters* ConstructTestParameters(EShaderFrequency Frequency) {
    return Frequency == SF_Vertex ? new FTestVertexFactoryParameters() : nullptr;
}

class VertexFactoryBindingTest : public ::testing::Test {
protected:
    // LocalToWorld is placed in buffer 2 at base 32 with 64 bytes. The round-trip test expects
    // these exact values back after loading.
    VertexFactoryBindingTest() { Map.AddParameterAllocation(u"LocalToWorld", 2, 32, 64); }
    FShaderParameterMap Map;
    FVertexFactoryType Type{u"FBindingTestVertexFactory", u"BindingTestVertexFactory", VFF_UsedWithMaterials,
                            ConstructTestParameters, ShouldCacheAlways, ModifyNothing, NoTessellation};
};

// Binds, writes, and then reads back through a default-made binding. The int written after the
// binding checks that the reader stops exactly where the binding's bytes end. The type is found
// again by its stored name while the fixture's Type still exists.
TEST_F(VertexFactoryBindingTest, ParametersBindAndRoundTripWithTheirType) {
    FVertexFactoryShaderBinding Binding(&Type, Map, SF_Vertex);
    ASSERT_NE(Binding.GetParameters(), nullptr);
    EXPECT_EQ(static_cast<FTestVertexFactoryParameters*>(Binding.GetParameters())->Transform.GetBaseIndex(), 32);

    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // Serialize returns true only when the stored data is outdated, as the missing-type test
    // shows. A normal write or read returns false.
    EXPECT_FALSE(Binding.Serialize(Writer));
    int32 Trailer = 77;
    Writer << Trailer;

    FVertexFactoryShaderBinding Loaded;
    FMemoryReader Reader(Bytes);
    EXPECT_FALSE(Loaded.Serialize(Reader));
    int32 LoadedTrailer = 0;
    Reader << LoadedTrailer;
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(LoadedTrailer, 77);
    EXPECT_EQ(Loaded.GetType(), &Type);
    EXPECT_EQ(Loaded.GetFrequency(), SF_Vertex);
    EXPECT_EQ(Loaded.GetHash(), Binding.GetHash());
    ASSERT_NE(Loaded.GetParameters(), nullptr);
    const FShaderParameter& Transform = static_cast<FTestVertexFactoryParameters*>(Loaded.GetParameters())->Transform;
    EXPECT_EQ(Transform.GetBufferIndex(), 2);
    EXPECT_EQ(Transform.GetBaseIndex(), 32);
    EXPECT_EQ(Transform.GetNumBytes(), 64);
}

// A pixel-frequency binding has no parameters, so the 4-byte end offset is the last thing written
// and equals the total length.
TEST_F(VertexFactoryBindingTest, ABindingWithoutParametersStoresAnEndOffsetRightAfterItself) {
    FVertexFactoryShaderBinding Binding(&Type, Map, SF_Pixel);
    EXPECT_EQ(Binding.GetParameters(), nullptr);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Binding.Serialize(Writer);
    // The memory archive stores the name as its text, so read the offset from the end.
    ASSERT_GE(Bytes.Num(), 25);
    // Rebuilds a little-endian 32-bit int from the last four bytes.
    const int32 EndOffset = Bytes[Bytes.Num() - 4] | Bytes[Bytes.Num() - 3] << 8 | Bytes[Bytes.Num() - 2] << 16 | Bytes[Bytes.Num() - 1] << 24;
    EXPECT_EQ(EndOffset, Bytes.Num());
    // Counting back from the end: 4 offset bytes, then 20 hash bytes, then the frequency byte,
    // which is 25th from the end.
    EXPECT_EQ(Bytes[Bytes.Num() - 25], SF_Pixel);
}

// Removed exists only inside the block, so the name stored in the bytes matches no type at load
// time. The load reports outdated, skips to the stored end offset so the trailer 99 is still read,
// and clears the type and parameters that Loaded was made with.
TEST_F(VertexFactoryBindingTest, AMissingTypeSkipsTheStoredParametersAndReportsOutdated) {
    TArray<uint8> Bytes;
    {
        FVertexFactoryType Removed(u"FRemovedBindingVertexFactory", u"Removed", 0, ConstructTestParameters, ShouldCacheAlways, ModifyNothing,
                                   NoTessellation);
        FVertexFactoryShaderBinding Binding(&Removed, Map, SF_Vertex);
        FMemoryWriter Writer(Bytes);
        Binding.Serialize(Writer);
        int32 Trailer = 99;
        Writer << Trailer;
    }
    FVertexFactoryShaderBinding Loaded(&Type, Map, SF_Vertex);
    FMemoryReader Reader(Bytes);
    EXPECT_TRUE(Loaded.Serialize(Reader));
    int32 LoadedTrailer = 0;
    Reader << LoadedTrailer;
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(LoadedTrailer, 99);
    EXPECT_EQ(Loaded.GetType(), nullptr);
    EXPECT_EQ(Loaded.GetParameters(), nullptr);
}

TEST_F(VertexFactoryBindingTest, ADamagedFrequencyIsSkippedNotUsed) {
    FVertexFactoryShaderBinding Binding(&Type, Map, SF_Vertex);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Binding.Serialize(Writer);
    // The frequency byte sits before the 20-byte hash and the 4-byte end offset, and the
    // parameters (6 bytes) follow them.
    Bytes[Bytes.Num() - 6 - 4 - 20 - 1] = 200;
    // The loader must detect the out-of-range frequency and not use it. It reports outdated and
    // leaves the reader in the error state.
    FVertexFactoryShaderBinding Loaded;
    FMemoryReader Reader(Bytes);
    EXPECT_TRUE(Loaded.Serialize(Reader));
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Loaded.GetParameters(), nullptr);
    // Tell equal to the total length shows the loader jumped to the stored end offset despite the
    // error. The 6 parameter bytes were never decoded.
    EXPECT_EQ(Reader.Tell(), Bytes.Num());
}

} // namespace VertexFactoryTests
