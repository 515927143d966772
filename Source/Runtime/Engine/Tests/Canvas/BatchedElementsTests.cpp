// The batched-element record: what each adder stores, how triangles merge into mesh batches, and
// the draws the record turns into (counts, batching and vertices as the back end receives them).
#include "Canvas/BatchedElements.h"

#include "BatchedElementsTestUtils.h"
#include "Canvas/BatchedElementShaders.h"

#include <gtest/gtest.h>

namespace {

// Alpha 0.25 shows which records keep the given alpha and which store it opaque.
const FLinearColor Quarter(0.5f, 0.25f, 1.0f, 0.25f);

TEST(BatchedElements, LineKindFollowsThicknessThenDepthBias) {
    FBatchedElements Thin, Biased, Thick;
    // The last argument is the hit proxy id: its bytes 0x12, 0x34 and 0x56 land in R, G and B,
    // with A left at 0.
    Thin.AppendLine(FVector(1, 2, 3), FVector(4, 5, 6), Quarter, 0x123456);
    ASSERT_EQ(Thin.GetLineVerts().Num(), 2);
    const FElementVertex& V = Thin.GetLineVerts()[1];
    EXPECT_EQ(V.Position.X, 4.0f);
    // Positions gain W = 1, and the line colour is stored with full alpha.
    EXPECT_EQ(V.Position.W, 1.0f);
    EXPECT_EQ(V.Color.A, 1.0f);
    EXPECT_EQ(V.HitProxyColor.B, 0x56);
    EXPECT_EQ(V.HitProxyColor.G, 0x34);
    EXPECT_EQ(V.HitProxyColor.R, 0x12);
    EXPECT_EQ(V.HitProxyColor.A, 0);

    // Zero thickness with a depth bias is stored as three wire-triangle vertices and one bias
    // entry, with no thin-line vertices.
    Biased.AppendLine(FVector(0, 0, 0), FVector(1, 0, 0), Quarter, 0, 0.0f, 0.5f);
    ASSERT_EQ(Biased.GetWireTriBiases().Num(), 1);
    ASSERT_EQ(Biased.GetWireTriVerts().Num(), 3);
    EXPECT_EQ(Biased.GetWireTriVerts()[2].Position.X, 1.0f);
    EXPECT_EQ(Biased.GetLineVerts().Num(), 0);

    // Thickness 2 makes a thick line even with a bias. The final true sets the screen-space width
    // flag, and no wire triangles or biases are kept.
    Thick.AppendLine(FVector(0, 0, 0), FVector(1, 0, 0), Quarter, 0, 2.0f, 0.5f, true);
    ASSERT_EQ(Thick.GetThickLines().Num(), 1);
    EXPECT_EQ(Thick.GetThickLines()[0].Color.A, 1.0f);
    EXPECT_EQ(Thick.GetThickLines()[0].bScreenSpaceWidth, 1u);
    EXPECT_EQ(Thick.GetWireTriBiases().Num(), 0);
}

TEST(BatchedElements, PointsStoreGammaColourAndSpritesTakeTextureSize) {
    FBatchedElements Elements;
    Elements.AppendPoint(FVector(0, 0, 0), 3.0f, FLinearColor(1, 0, 0, 0.1f), 7);
    // Red 1.0 becomes 255, and point alpha is stored as 255 despite the 0.1 given.
    EXPECT_EQ(Elements.GetPoints()[0].Color.R, 255);
    EXPECT_EQ(Elements.GetPoints()[0].Color.A, 255);

    FSizedTexture Texture(64, 32);
    // Zero U and V sizes take the texture's size, 64 by 32. Non-zero sizes such as -1 and 5 on the
    // next sprite are kept as given.
    Elements.AppendSprite(FVector(0, 0, 0), 1, 1, &Texture, FLinearColor(1, 1, 1, 0.5f), 0, 0, 0, 0, 0, ElemAlphaBlended);
    Elements.AppendSprite(FVector(0, 0, 0), 1, 1, &Texture, FLinearColor(1, 1, 1, 0.5f), 0, 0, -1, 0, 5, ElemAlphaBlended);
    EXPECT_EQ(Elements.GetSprites()[0].USize, 64.0f);
    EXPECT_EQ(Elements.GetSprites()[0].VSize, 32.0f);
    EXPECT_EQ(Elements.GetSprites()[0].Color.A, 0.5f);
    EXPECT_EQ(Elements.GetSprites()[1].USize, -1.0f);
    EXPECT_EQ(Elements.GetSprites()[1].VSize, 5.0f);
}

TEST(BatchedElements, LimitsAndReservation) {
    FBatchedElements Elements;
    // The mesh index limit is 2^29 - 1 and the vertex limit is 2^16 - 1.
    EXPECT_EQ(Elements.GetMeshIndexLimit(), 536870911);
    EXPECT_EQ(Elements.GetMeshVertexLimit(), 65535);
    // With the third argument true, only thick lines are reserved. With it false, three
    // wire-triangle vertices are reserved per line (30 for 10). The defaults reserve two line
    // vertices per line (8 for 4).
    Elements.ReserveLineCapacity(10, true, true);
    EXPECT_GE(Elements.GetThickLines().Max(), 10);
    EXPECT_EQ(Elements.GetWireTriVerts().Max(), 0);
    Elements.ReserveLineCapacity(10, true, false);
    EXPECT_EQ(Elements.GetWireTriVerts().Max(), 30);
    Elements.ReserveLineCapacity(4);
    EXPECT_EQ(Elements.GetLineVerts().Max(), 8);
}

// A shader binding that counts its binds, remembers the last gamma, and increments the caller's
// counter when deleted, so tests can watch the record's reference handling.
class CountedBinding : public FElementShaderBinding {
public:
    explicit CountedBinding(int32& InDeleted) : Deleted(InDeleted) {}
    ~CountedBinding() override { ++Deleted; }
    void BindElementShaders(FRHICommandListBase&, int32, const FMatrix&, float Gamma, const FMatrix&, const FTexture*) override {
        LastGamma = Gamma;
        ++Binds;
    }
    int32& Deleted;
    int32 Binds = 0;
    float LastGamma = 0.0f;
};

TEST(BatchedElements, TrianglesShareBatchesOnlyForEqualStateAndRange) {
    FSizedTexture TexA(4, 4), TexB(4, 4);
    FDepthFieldGlowInfo DisabledRed, DisabledBlue, EnabledRed, EnabledBlue;
    DisabledRed.GlowColor = FLinearColor(1, 0, 0, 1);
    DisabledBlue.GlowColor = FLinearColor(0, 0, 1, 1);
    EnabledRed = DisabledRed;
    EnabledRed.bEnableGlow = 1;
    EnabledBlue = DisabledBlue;
    EnabledBlue.bEnableGlow = 1;

    FBatchedElements Elements;
    // Eight mesh vertices at X 0 to 7 for the triangles to index.
    for (int32 Index = 0; Index < 8; ++Index) Elements.AppendMeshVertex(FVector4(float(Index), 0, 0, 1), FVector2D(0, 0), FLinearColor(), 0);
    Elements.AddTriangle(0, 1, 2, &TexA, ElemOpaque, DisabledRed);
    Elements.AddTriangle(2, 3, 1, &TexA, ElemOpaque, DisabledBlue); // disabled glows are equal
    EXPECT_EQ(Elements.GetMeshBatches().Num(), 1);
    // Each of these differs from the batch before it in blend mode, texture or enabled glow
    // colour, so each one starts a new batch.
    Elements.AddTriangle(0, 1, 2, &TexA, ElemAdditive);
    Elements.AddTriangle(0, 1, 2, &TexB, ElemOpaque);
    Elements.AddTriangle(0, 1, 2, &TexA, ElemOpaque, EnabledRed);
    Elements.AddTriangle(0, 1, 2, &TexA, ElemOpaque, EnabledBlue);
    Elements.AddTriangle(4, 5, 6, &TexA, ElemOpaque, EnabledRed); // joins the enabled-red batch
    int32 Deleted = 0;
    {
        // Held once by the test and once by the record after AddTriangle, hence 2. The test's
        // Release then leaves the record as the only holder.
        CountedBinding* Binding = new CountedBinding(Deleted);
        Binding->AddRef();
        Elements.AddTriangle(0, 1, 2, Binding, ElemOpaque);
        EXPECT_EQ(Binding->GetRefCount(), 2u);
        Binding->Release();
    }
    const auto& Batches = Elements.GetMeshBatches();
    ASSERT_EQ(Batches.Num(), 6);
    // The first batch holds two triangles (six indices) over vertices up to 3.
    EXPECT_EQ(Batches[0].Indices.Num(), 6);
    EXPECT_EQ(Batches[0].LastVertex, 3);
    EXPECT_EQ(Batches[3].Indices.Num(), 6);
    // The joining triangle's indices start at 4 within the enabled-red batch.
    EXPECT_EQ(Batches[3].Indices[3], 4);
    EXPECT_EQ(Batches[3].LastVertex, 6);
    EXPECT_EQ(Deleted, 0);
    // Destroying in place and rebuilding runs the destructor now, while Elements stays valid for
    // the end of its scope.
    Elements.~FBatchedElements();
    new (&Elements) FBatchedElements();
    EXPECT_EQ(Deleted, 1) << "the record drops its binding reference when destroyed";
}

TEST(BatchedElements, TrianglesOutsideTheSixteenBitRange) {
    FBatchedElements Elements;
    Elements.AddTriangle(0, 1, 70000, static_cast<const FTexture*>(nullptr), ElemOpaque);
    EXPECT_EQ(Elements.GetMeshBatches().Num(), 0) << "indices over 65534 apart are dropped";
    Elements.AddTriangle(0, 1, 2, static_cast<const FTexture*>(nullptr), ElemOpaque);
    // This triangle cannot join the 0 to 2 batch's range, so a new batch starts at 65533 and
    // stores its indices relative to that: 65535 - 65533 = 2.
    Elements.AddTriangle(65533, 65534, 65535, static_cast<const FTexture*>(nullptr), ElemOpaque);
    ASSERT_EQ(Elements.GetMeshBatches().Num(), 2);
    EXPECT_EQ(Elements.GetMeshBatches()[1].FirstVertex, 65533);
    EXPECT_EQ(Elements.GetMeshBatches()[1].Indices[2], 2);
}

TEST(BatchedElementsDrawing, EmptyRecordDrawsNothing) {
    FBatchedElements Elements;
    FRecordingCommandList CmdList;
    // Returns false and records no draws when there is nothing to render.
    EXPECT_FALSE(Elements.RenderBatches(CmdList, 3, false, FMatrix::Identity, 100, 100, false, 1.0f));
    EXPECT_TRUE(CmdList.Run().empty());
}

TEST(BatchedElementsDrawing, ThinLinesGoOutInBatchesOfWholeLines) {
    FBatchedElements Five;
    for (int32 Index = 0; Index < 5; ++Index) {
        // Five vertices: the odd one is ignored.
        const_cast<TArray<FElementVertex>&>(Five.GetLineVerts()).Emplace(FVector4(float(Index), 0, 0, 1), FVector2D(0, 0), FLinearColor(), 0);
    }
    FRecordingCommandList CmdList;
    // The first four vertices make two whole lines.
    ASSERT_TRUE(Five.RenderBatches(CmdList, 3, false, FMatrix::Identity, 100, 100, false, 1.0f));
    const auto& Draws = CmdList.Run();
    ASSERT_EQ(Draws.size(), 1u);
    EXPECT_EQ(Draws[0].PrimitiveType, uint32(PT_LineList));
    EXPECT_EQ(Draws[0].NumPrimitives, 2u);

    FBatchedElements Many;
    // 35000 lines split at 32768 per draw, leaving 35000 - 32768 = 2232 for the second draw.
    Many.ReserveLineCapacity(35000);
    for (int32 Index = 0; Index < 35000; ++Index) Many.AppendLine(FVector(0, 0, 0), FVector(1, 1, 1), FLinearColor(1, 1, 1, 1), 0);
    FRecordingCommandList ManyList;
    Many.RenderBatches(ManyList, 3, false, FMatrix::Identity, 100, 100, false, 1.0f);
    const auto& ManyDraws = ManyList.Run();
    ASSERT_EQ(ManyDraws.size(), 2u);
    EXPECT_EQ(ManyDraws[0].NumPrimitives, 32768u);
    EXPECT_EQ(ManyDraws[1].NumPrimitives, 2232u);
}

TEST(BatchedElementsDrawing, ThickLinesBatchByBiasAndIgnoreSign) {
    FBatchedElements Elements;
    // Thicknesses -3 and 3 with the same zero bias share a draw, and the bias of 1 gets a second
    // draw.
    Elements.AppendLine(FVector(0, 0, 0), FVector(10, 0, 0), FLinearColor(1, 0, 0, 1), 0, -3.0f, 0.0f);
    Elements.AppendLine(FVector(0, 0, 0), FVector(10, 0, 0), FLinearColor(1, 0, 0, 1), 0, 3.0f, 0.0f);
    Elements.AppendLine(FVector(0, 0, 0), FVector(10, 0, 0), FLinearColor(1, 0, 0, 1), 0, 3.0f, 1.0f);
    FRecordingCommandList CmdList;
    Elements.RenderBatches(CmdList, 3, false, FMatrix::Identity, 100, 100, false, 1.0f);
    const auto& Draws = CmdList.Run();
    ASSERT_EQ(Draws.size(), 2u);
    // Each thick line takes eight triangles: two lines make 16 triangles, 24 vertices each, 48 in
    // all.
    EXPECT_EQ(Draws[0].NumPrimitives, 16u);
    ASSERT_EQ(Draws[0].Vertices.size(), 48u);
    EXPECT_EQ(Draws[1].NumPrimitives, 8u);
    for (int32 Vertex = 0; Vertex < 24; ++Vertex) {
        // The -3 line and the 3 line produce identical positions.
        EXPECT_EQ(Draws[0].Vertices[Vertex].Position.X, Draws[0].Vertices[Vertex + 24].Position.X);
        EXPECT_EQ(Draws[0].Vertices[Vertex].Position.Y, Draws[0].Vertices[Vertex + 24].Position.Y);
    }
    // The first square's corner S+XS-YS with thickness 3 under the identity: (1.5, -1.5).
    EXPECT_FLOAT_EQ(Draws[0].Vertices[0].Position.X, 1.5f);
    EXPECT_FLOAT_EQ(Draws[0].Vertices[0].Position.Y, -1.5f);
    EXPECT_EQ(Draws[0].Vertices[0].UV.X, 1.0f);
    EXPECT_EQ(Draws[0].Vertices[0].UV.Y, 0.0f);
}

TEST(BatchedElementsDrawing, ScreenSpaceThickLinesKeepTheirPixelWidth) {
    // A perspective-like transform: w grows with z, so a screen-space line is scaled by w.
    FMatrix Transform = FMatrix::Identity;
    // With M[2][3] = 1 and M[3][3] = 0, the output w equals the input z.
    Transform.M[2][3] = 1.0f;
    Transform.M[3][3] = 0.0f;
    FBatchedElements Elements;
    Elements.AppendLine(FVector(0, 0, 10), FVector(0, 0, 20), FLinearColor(1, 1, 1, 1), 0, 4.0f, 0.0f, true);
    FRecordingCommandList CmdList;
    Elements.RenderBatches(CmdList, 3, false, Transform, 200, 100, false, 1.0f);
    const auto& Draw = CmdList.Run()[0];
    // Half widths: 4 x 2 x (w / 200) / 2, with w = 10 at the start and 20 at the end.
    EXPECT_FLOAT_EQ(Draw.Vertices[0].Position.X, 0.2f);
    EXPECT_FLOAT_EQ(Draw.Vertices[6].Position.X, 0.4f);
}

TEST(BatchedElementsDrawing, DepthBiasedLinesAndPoints) {
    FBatchedElements Elements;
    Elements.AppendLine(FVector(0, 0, 0), FVector(1, 0, 0), FLinearColor(1, 1, 1, 1), 0, 0.0f, 1.0f);
    Elements.AppendLine(FVector(0, 0, 0), FVector(1, 0, 0), FLinearColor(1, 1, 1, 1), 0, 0.0f, 1.0f);
    Elements.AppendLine(FVector(0, 0, 0), FVector(1, 0, 0), FLinearColor(1, 1, 1, 1), 0, 0.0f, 2.0f);
    Elements.AppendPoint(FVector(5, 5, 0), 10.0f, FLinearColor(1, 1, 1, 1), 0);
    Elements.AppendPoint(FVector(6, 5, 0), 10.0f, FLinearColor(1, 1, 1, 1), 0);
    FRecordingCommandList CmdList;
    Elements.RenderBatches(CmdList, 3, false, FMatrix::Identity, 100, 100, false, 1.0f);
    const auto& Draws = CmdList.Run();
    ASSERT_EQ(Draws.size(), 3u);
    // Two points make four triangles, two per point, in one draw that comes before the line draws.
    EXPECT_EQ(Draws[0].NumPrimitives, 4u) << "all points in one draw";
    // The first corner lies 0.1 from the point at (5, 5) in both X and Y, for size 10 in a 100 by
    // 100 viewport.
    EXPECT_FLOAT_EQ(Draws[0].Vertices[0].Position.X, 5.1f);
    EXPECT_FLOAT_EQ(Draws[0].Vertices[0].Position.Y, 5.1f);
    EXPECT_EQ(Draws[0].Vertices[0].Color.A, 1.0f);
    // The two lines with bias 1 share one draw of two primitives, and the bias 2 line gets its own
    // draw.
    EXPECT_EQ(Draws[1].NumPrimitives, 2u);
    EXPECT_EQ(Draws[2].NumPrimitives, 1u);
}

TEST(BatchedElementsDrawing, TranslucentFilterSkipsLinesButDrawsSpritesAndMeshes) {
    FSizedTexture Tex1(8, 8), Tex2(8, 8);
    FBatchedElements Elements;
    Elements.AppendLine(FVector(0, 0, 0), FVector(1, 0, 0), FLinearColor(1, 1, 1, 1), 0);
    Elements.AppendSprite(FVector(0, 0, 0), 1, 1, &Tex1, FLinearColor(1, 1, 1, 1), 0, 0, 4, 0, 8, ElemAlphaBlended);
    Elements.AppendSprite(FVector(0, 0, 0), 1, 1, &Tex2, FLinearColor(1, 1, 1, 1), 0, 0, 0, 0, 0, ElemAlphaBlended);
    Elements.AppendSprite(FVector(0, 0, 0), 1, 1, &Tex1, FLinearColor(1, 1, 1, 1), 0, 0, 4, 0, 8, ElemAlphaBlended);
    Elements.AppendSprite(FVector(0, 0, 0), 1, 1, &Tex1, FLinearColor(1, 1, 1, 1), 0, 0, 0, 0, 0, ElemOpaque);
    FRecordingCommandList CmdList;
    // Returns true because some elements passed the filter.
    EXPECT_TRUE(Elements.RenderBatches(CmdList, 3, false, FMatrix::Identity, 100, 100, false, 1.0f, nullptr, BlendFilterTranslucentKinds));
    const auto& Draws = CmdList.Run();
    ASSERT_EQ(Draws.size(), 2u) << "texture 1 and texture 2 runs; the opaque sprite and the line are filtered out";
    size_t Sixes = 0, Twelves = 0;
    // The two texture-1 sprites share one draw of 12 vertices, six per sprite, even though the
    // texture-2 sprite was appended between them.
    for (const auto& Draw : Draws) (Draw.Vertices.size() == 12 ? Twelves : Sixes) += 1;
    EXPECT_EQ(Twelves, 1u);
    EXPECT_EQ(Sixes, 1u);
    // A half-width sub-rectangle: U runs 0 to 0.5 across the sprite.
    const auto& Run = Draws[0].Vertices.size() == 12 ? Draws[0] : Draws[1];
    EXPECT_FLOAT_EQ(Run.Vertices[0].UV.X, 0.5f);
    EXPECT_FLOAT_EQ(Run.Vertices[2].UV.X, 0.0f);
}

TEST(BatchedElementsDrawing, MeshBatchDrawsItsTrianglesRelativeToItsFirstVertex) {
    FBatchedElements Elements;
    for (int32 Index = 0; Index < 14; ++Index) Elements.AppendMeshVertex(FVector4(float(Index), 0, 0, 1), FVector2D(0, 0), FLinearColor(), 0);
    // Both triangles use vertices 10 to 13, so the batch starts from vertex 10.
    Elements.AddTriangle(10, 11, 13, static_cast<const FTexture*>(nullptr), ElemOpaque);
    Elements.AddTriangle(10, 13, 12, static_cast<const FTexture*>(nullptr), ElemOpaque);
    int32 Deleted = 0;
    CountedBinding* Binding = new CountedBinding(Deleted);
    Binding->AddRef();
    Elements.AddTriangle(0, 1, 2, Binding, ElemAlphaBlended);
    FRecordingCommandList CmdList;
    // Passes gamma 0.5, which reaches the binding.
    Elements.RenderBatches(CmdList, 3, false, FMatrix::Identity, 100, 100, false, 0.5f);
    const auto& Draws = CmdList.Run();
    ASSERT_EQ(Draws.size(), 2u);
    // The texture batch and the binding batch make two draws. The first draw's six vertices come
    // out in index order.
    EXPECT_EQ(Draws[0].NumPrimitives, 2u);
    const float Expected[6] = {10, 11, 13, 10, 13, 12};
    for (int32 Index = 0; Index < 6; ++Index) EXPECT_EQ(Draws[0].Vertices[Index].Position.X, Expected[Index]);
    // The binding is bound once, for its own batch, with the gamma that was passed.
    EXPECT_EQ(Binding->Binds, 1);
    EXPECT_EQ(Binding->LastGamma, 0.5f);
    // Drops the test's reference; the record keeps its own until Elements is destroyed.
    Binding->Release();
}

TEST(BatchedElementsDrawing, PrimitiveCounts) {
    // Four primitives need 12 indices as a triangle list, 6 as a strip, 8 as lines and 4 as
    // points. Type 7 counts like a triangle list.
    EXPECT_EQ(IndexCountForPrimitives(4, PT_TriangleList), 12u);
    EXPECT_EQ(IndexCountForPrimitives(4, PT_TriangleStrip), 6u);
    EXPECT_EQ(IndexCountForPrimitives(4, PT_LineList), 8u);
    EXPECT_EQ(IndexCountForPrimitives(4, PT_PointList), 4u);
    EXPECT_EQ(IndexCountForPrimitives(4, 7), 12u);
    // Types 3 and 37 abort with a message that names the type.
    EXPECT_DEATH(IndexCountForPrimitives(1, 3), "Unknown primitive type: 3");
    EXPECT_DEATH(IndexCountForPrimitives(1, 37), "Unknown primitive type: 37");
}

TEST(BatchedElementShaders, SelectionPerBlendMode) {
    // Wraps SelectShadersAndBlend with a null texture and defaults of gamma 1, no hit testing and
    // no binding.
    const auto Select = [](int32 Mode, float Gamma = 1.0f, bool bHit = false, bool bBinding = false) {
        return SelectShadersAndBlend(Mode, Gamma, nullptr, bHit, bBinding);
    };
    // For this mode the gamma of 2.2 is overridden to 1, with the channel-mask shader and opaque
    // blending.
    const FElementShaderSelection AlphaOnly = Select(12 + 8, 2.2f);
    EXPECT_EQ(AlphaOnly.BlendState, EElementBlendState::Opaque);
    EXPECT_EQ(AlphaOnly.Gamma, 1.0f);
    EXPECT_EQ(AlphaOnly.PixelShader, EElementPixelShader::ColorChannelMask);
    EXPECT_EQ(AlphaOnly.ColorWeights.M[1][3], 1.0f);

    // With these flags added, the first three rows and columns each weigh 1/3, so the colour
    // channels are averaged, and M[3][3] is zero.
    const FElementShaderSelection Grey = Select(12 + 1 + 2 + 4 + 16);
    EXPECT_EQ(Grey.BlendState, EElementBlendState::Opaque);
    for (int32 Row = 0; Row < 3; ++Row) {
        for (int32 Column = 0; Column < 3; ++Column) EXPECT_FLOAT_EQ(Grey.ColorWeights.M[Row][Column], 1.0f / 3.0f);
    }
    EXPECT_EQ(Grey.ColorWeights.M[3][3], 0.0f);

    // With only 16 added to 12, every weight is zero.
    const FElementShaderSelection None = Select(12 + 16);
    for (int32 Row = 0; Row < 4; ++Row) {
        for (int32 Column = 0; Column < 4; ++Column) EXPECT_EQ(None.ColorWeights.M[Row][Column], 0.0f);
    }

    // A gamma of 1.00005 is close enough to 1 to keep the simple shader, while 1.0002 switches to
    // the gamma shader.
    EXPECT_EQ(Select(ElemOpaque, 1.00005f).PixelShader, EElementPixelShader::Simple);
    EXPECT_EQ(Select(ElemOpaque, 1.0002f).PixelShader, EElementPixelShader::GammaLinear);
    // Hit testing forces opaque blending even for additive mode, and a binding leaves the blend
    // state unchanged.
    EXPECT_EQ(Select(ElemAdditive, 1.0f, true).BlendState, EElementBlendState::Opaque);
    EXPECT_EQ(Select(ElemAlphaBlended, 1.0f, false, true).BlendState, EElementBlendState::Unchanged);
    EXPECT_EQ(Select(ElemFieldAlphaBlendedShadow).BlendState, EElementBlendState::AlphaColor);
    EXPECT_TRUE(Select(ElemFieldAlphaBlendedShadow).bShadow);
    EXPECT_EQ(Select(ElemAlphaView).BlendState, EElementBlendState::AlphaColorKeepAlpha);
    EXPECT_EQ(Select(ElemMultiply).BlendState, EElementBlendState::ModulateColor);
    EXPECT_EQ(Select(ElemPremultiplied).BlendState, EElementBlendState::Premultiplied);
}

} // namespace
