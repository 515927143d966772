// The engine's fixed-content global render resources: each is initialised at start-up, and the
// buffers and declarations hold what the renderer draws with.
#include "Registrations/EngineRenderResources.h"

#include "RenderResource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Read copies sizeof(T) bytes with memcpy, so a value can be read at any byte offset without
// relying on alignment. It does not check bounds, so each caller asserts the array size before
// reading.
template <typename T>
T Read(const TArray<uint8>& Bytes, int32 Offset) {
    T Value;
    std::memcpy(&Value, Bytes.GetData() + Offset, sizeof(T));
    return Value;
}

TEST(EngineRenderResources, FixedResourcesAreInitialisedAtStartUp) {
    // Each listed registration number must resolve to a resource that start-up has already
    // initialised; the streamed Number labels whichever entry fails.
    for (int32 Number : {2, 5, 12, 13, 14, 15, 20, 24, 26, 28, 31, 33, 35, 36, 38}) {
        FRenderResource* Resource = GetEngineGlobalRenderResource(Number);
        ASSERT_NE(Resource, nullptr) << Number;
        EXPECT_TRUE(Resource->IsInitialized()) << Number;
    }
    // Not held here: the quad mesh batch, and numbers outside the registrations.
    EXPECT_EQ(GetEngineGlobalRenderResource(1), nullptr);
    EXPECT_EQ(GetEngineGlobalRenderResource(39), nullptr);
    TArray<uint8> Bytes;
    // Number 13 is an initialised resource but a declaration, so asking it for buffer contents
    // fails.
    EXPECT_FALSE(GetEngineGlobalBufferContents(13, Bytes));
    FVertexDeclarationElementList Elements;
    // Number 2 is a buffer, so asking it for declaration elements fails; the two queries do not
    // cross over.
    EXPECT_FALSE(GetEngineGlobalDeclarationElements(2, Elements));
}

TEST(EngineRenderResources, BuffersHoldTheirFixedContents) {
    TArray<uint8> Quad;
    ASSERT_TRUE(GetEngineGlobalBufferContents(2, Quad));
    // The 128 bytes are four vertices of 32 bytes each: a 12-byte position, two 4-byte packed
    // tangents, a 4-byte colour and an 8-byte texture coordinate. For vertex 3 this puts the
    // position at 96 and the texture coordinate at 96 + 24 = 120.
    ASSERT_EQ(Quad.Num(), 128);
    // Vertex 0: position (1, -1, 0), tangents, white, texture coordinate (1, 1).
    EXPECT_EQ(Read<float>(Quad, 0), 1.0f);
    EXPECT_EQ(Read<float>(Quad, 4), -1.0f);
    EXPECT_EQ(Read<float>(Quad, 8), 0.0f);
    // The packed tangent and colour words are compared as raw 32-bit values.
    EXPECT_EQ(Read<uint32>(Quad, 12), 0x807F7FFFu);
    EXPECT_EQ(Read<uint32>(Quad, 16), 0xFFFF7F7Fu);
    EXPECT_EQ(Read<uint32>(Quad, 20), 0xFFFFFFFFu);
    EXPECT_EQ(Read<float>(Quad, 24), 1.0f);
    // Vertex 3: (-1, 1) with texture coordinate (0, 0).
    EXPECT_EQ(Read<float>(Quad, 96), -1.0f);
    EXPECT_EQ(Read<float>(Quad, 100), 1.0f);
    EXPECT_EQ(Read<float>(Quad, 120), 0.0f);
    EXPECT_EQ(Read<float>(Quad, 124), 0.0f);

    TArray<uint8> Triangle;
    ASSERT_TRUE(GetEngineGlobalBufferContents(5, Triangle));
    ASSERT_EQ(Triangle.Num(), 96);
    // The triangle's 96 bytes are three 32-byte vertices, and they are byte-identical to the
    // quad's first three vertices.
    EXPECT_EQ(std::memcmp(Triangle.GetData(), Quad.GetData(), 96), 0);

    TArray<uint8> Indices;
    ASSERT_TRUE(GetEngineGlobalBufferContents(26, Indices));
    // 196608 bytes hold 98304 uint16 indices, which is 16384 quads of 6 indices. The last quad
    // starts at vertex 4 × 16383 = 65532 and reaches 65535, the top of the uint16 range.
    ASSERT_EQ(Indices.Num(), 196608);
    // Each quad is drawn as triangles (0, 2, 3) and (0, 1, 2), with vertex numbers advancing by 4
    // per quad.
    const uint16 FirstQuad[6] = {0, 2, 3, 0, 1, 2};
    for (int32 Index = 0; Index < 6; ++Index) EXPECT_EQ(Read<uint16>(Indices, Index * 2), FirstQuad[Index]);
    const uint16 LastQuad[6] = {65532, 65534, 65535, 65532, 65533, 65534};
    // 196596 = 196608 − 12 is the byte offset of the final six indices.
    for (int32 Index = 0; Index < 6; ++Index) EXPECT_EQ(Read<uint16>(Indices, 196596 + Index * 2), LastQuad[Index]);

    TArray<uint8> Tiles;
    ASSERT_TRUE(GetEngineGlobalBufferContents(28, Tiles));
    ASSERT_EQ(Tiles.Num(), 512);
    const float Corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    // 512 bytes are 128 floats, which is the 8-float pattern of four 2D corners repeated 16 times;
    // Index % 8 picks the expected lane.
    for (int32 Index = 0; Index < 128; ++Index) EXPECT_EQ(Read<float>(Tiles, Index * 4), Corners[Index % 8]) << Index;

    TArray<uint8> White;
    ASSERT_TRUE(GetEngineGlobalBufferContents(20, White));
    ASSERT_EQ(White.Num(), 16);
    for (int32 Lane = 0; Lane < 4; ++Lane) EXPECT_EQ(Read<float>(White, Lane * 4), 1.0f);

    TArray<uint8> TwoVectors;
    ASSERT_TRUE(GetEngineGlobalBufferContents(12, TwoVectors));
    // The byte offsets 12 and 16 straddle the boundary between the first and second 16-byte
    // vector.
    EXPECT_EQ(Read<float>(TwoVectors, 12), 0.0f);
    EXPECT_EQ(Read<float>(TwoVectors, 16), 1.0f);

    TArray<uint8> Empty;
    ASSERT_TRUE(GetEngineGlobalBufferContents(15, Empty));
    // Only the size of buffer 15 is checked, not its contents.
    EXPECT_EQ(Empty.Num(), 32);
}

TEST(EngineRenderResources, DeclarationsDescribeTheirStreams) {
    struct FCase {
        int32 Number;
        int32 NumElements;
        int32 Last;  // element checked below
        uint8 Stream, Offset;
        EVertexElementType Type;
        uint16 Stride;
        bool bPerInstance;
    };
    // Numbers 33 and 35 appear twice, once for their per-instance element on stream 0 and once for
    // their per-vertex element on stream 1.
    const FCase Cases[] = {
        {13, 1, 0, 0, 0, VET_Float4, 16, false},
        {14, 4, 3, 0, 40, VET_Color, 48, false},
        {24, 2, 1, 0, 8, VET_Float2, 16, false},
        {33, 2, 0, 0, 0, VET_Color, 4, true},
        {33, 2, 1, 1, 0, VET_Float2, 8, false},
        {35, 6, 4, 0, 64, VET_Float2, 72, true},
        {35, 6, 5, 1, 0, VET_Float2, 8, false},
        {38, 1, 0, 0, 0, VET_Float2, 8, false},
    };
    for (const FCase& Case : Cases) {
        FVertexDeclarationElementList Elements;
        ASSERT_TRUE(GetEngineGlobalDeclarationElements(Case.Number, Elements)) << Case.Number;
        ASSERT_EQ(Elements.Num(), Case.NumElements) << Case.Number;
        const FVertexElement& Element = Elements[Case.Last];
        EXPECT_EQ(Element.StreamIndex, Case.Stream) << Case.Number;
        EXPECT_EQ(Element.Offset, Case.Offset) << Case.Number;
        EXPECT_EQ(Element.Type, Case.Type) << Case.Number;
        EXPECT_EQ(Element.Stride, Case.Stride) << Case.Number;
        // The comparison with zero turns bUseInstanceIndex into a bool before it is compared with
        // the case.
        EXPECT_EQ(Element.bUseInstanceIndex != 0, Case.bPerInstance) << Case.Number;
        EXPECT_EQ(Element.AttributeIndex, Case.Last) << Case.Number;
    }
}

} // namespace
