// The engine's global buffers and declarations with fixed contents, one row each, made as global
// render resources in row order at start-up.
#include "Registrations/EngineRenderResources.h"

#include "DynamicRHI.h"
#include "Misc/AssertionMacros.h"
#include "RenderResource.h"

namespace EngineRenderResourceRegistration {

// ---- Buffer contents ----

void AppendBytes(TArray<uint8>& Out, const void* Data, int32 Size) {
    // AddUninitialized returns the index of the first new byte, so the copy lands right after
    // whatever Out already held; appending 4 bytes to a 28-byte array writes bytes 28 to 31.
    const int32 Start = Out.AddUninitialized(Size);
    FMemoryOps::Memcpy(Out.GetData() + Start, Data, SIZE_T(Size));
}
// Each float is copied as its 4 raw bytes in the order given, so {0, 1} adds 8 bytes.
void AppendFloats(TArray<uint8>& Out, std::initializer_list<float> Values) {
    for (float Value : Values) AppendBytes(Out, &Value, sizeof(Value));
}

// A screen-filling quad's corners as 32-byte vertices: position (x, y, 0), two packed tangents,
// white, texture coordinate. The triangle takes the first three.
void AppendQuadVertices(TArray<uint8>& Out, int32 NumVertices) {
    // Each corner row holds x, y, then u, v, so corner 0 sits at (1, -1) with texture coordinate
    // (1, 1). A vertex is 12 bytes of position, three 4-byte groups and 8 bytes of coordinate, 32
    // bytes in all. Four corners therefore give the 128 bytes of row 2, and three give the 96
    // bytes of row 5.
    const float Corners[4][4] = {{1, -1, 1, 1}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {-1, 1, 0, 0}};
    const uint8 TangentX[4] = {255, 127, 127, 128};
    const uint8 TangentZ[4] = {127, 127, 255, 255};
    const uint8 White[4] = {255, 255, 255, 255};
    // NumVertices must not exceed 4, the number of corner rows.
    for (int32 Index = 0; Index < NumVertices; ++Index) {
        AppendFloats(Out, {Corners[Index][0], Corners[Index][1], 0.0f});
        AppendBytes(Out, TangentX, 4);
        AppendBytes(Out, TangentZ, 4);
        AppendBytes(Out, White, 4);
        AppendFloats(Out, {Corners[Index][2], Corners[Index][3]});
    }
}
void FillQuad(TArray<uint8>& Out) { AppendQuadVertices(Out, 4); }
void FillTriangle(TArray<uint8>& Out) { AppendQuadVertices(Out, 3); }
// Eight floats, 32 bytes: a vector of zeros, then a vector of ones.
void FillTwoVectors(TArray<uint8>& Out) { AppendFloats(Out, {0, 0, 0, 0, 1, 1, 1, 1}); }
// Four ones, the 16 bytes of row 20.
void FillWhite(TArray<uint8>& Out) { AppendFloats(Out, {1, 1, 1, 1}); }

// Two triangles per quad for as many quads as 16-bit indices can address.
void FillQuadIndices(TArray<uint8>& Out) {
    // 16384 quads use vertex indices 0 to 65535, exactly the uint16 range. At 6 indices of 2 bytes
    // each per quad, that gives the 196608 bytes of row 26. Quad 1, for example, yields 4, 6, 7
    // and 4, 5, 6.
    constexpr uint32 NumQuads = 16384;
    for (uint32 Quad = 0; Quad < NumQuads; ++Quad) {
        const uint16 Indices[6] = {uint16(4 * Quad), uint16(4 * Quad + 2), uint16(4 * Quad + 3),
                                   uint16(4 * Quad), uint16(4 * Quad + 1), uint16(4 * Quad + 2)};
        AppendBytes(Out, Indices, sizeof(Indices));
    }
}

// The unit square's corners, once per tile of an instance.
void FillTileCorners(TArray<uint8>& Out) {
    // 16 tiles of four 2D corners, 8 floats or 32 bytes each, give the 512 bytes of row 28.
    for (int32 Tile = 0; Tile < 16; ++Tile) AppendFloats(Out, {0, 0, 0, 1, 1, 1, 1, 0});
}

enum class EBufferKind : uint8 { Vertex, Index16 };

// Number orders creation against the declaration table and is the key the lookups below take. Size
// is in bytes and must equal what Fill appends, which InitRHI checks.
struct FBufferRow {
    int32 Number;
    EBufferKind Kind;
    uint32 Size;
    uint32 Usage;
    // Null: created without contents.
    void (*Fill)(TArray<uint8>& Out);
};

// Rows are kept in ascending Number order, which the merge in FRegisteredResources needs to create
// everything in number order.
const FBufferRow GBufferRows[] = {
    {2, EBufferKind::Vertex, 128, BUF_Static, &FillQuad},
    {5, EBufferKind::Vertex, 96, BUF_Static, &FillTriangle},
    {12, EBufferKind::Vertex, 32, BUF_Static, &FillTwoVectors},
    {15, EBufferKind::Vertex, 32, BUF_Static, nullptr},
    {20, EBufferKind::Vertex, 16, 2049, &FillWhite},
    {26, EBufferKind::Index16, 196608, BUF_Static, &FillQuadIndices},
    {28, EBufferKind::Vertex, 512, BUF_Static, &FillTileCorners},
};

// ---- Declarations ----

// Stream, offset, type, stride, per instance; attributes are numbered in element order.
struct FElementRow {
    uint8 Stream;
    // A byte offset within one stride of the element's stream.
    uint8 Offset;
    EVertexElementType Type;
    uint16 Stride;
    // When true, MakeElements passes 1 in the element's last field, otherwise 0.
    bool bPerInstance = false;
};

struct FDeclarationRow {
    int32 Number;
    // Returns a fresh element list on each call; the lambdas made by FW_ELEMENTS convert to this
    // plain function pointer because they capture nothing.
    TArray<FElementRow> (*Elements)();
};

#define FW_ELEMENTS(...) [] { return TArray<FElementRow>{__VA_ARGS__}; }
// Also ascending by Number. In row 14 the elements at offsets 0, 16, 24 and 40 end at byte 44,
// inside the 48-byte stride.
const FDeclarationRow GDeclarationRows[] = {
    {13, FW_ELEMENTS({0, 0, VET_Float4, 16})},
    {14, FW_ELEMENTS({0, 0, VET_Float4, 48}, {0, 16, VET_Float2, 48}, {0, 24, VET_Float4, 48}, {0, 40, VET_Color, 48})},
    {24, FW_ELEMENTS({0, 0, VET_Float2, 16}, {0, 8, VET_Float2, 16})},
    {31, FW_ELEMENTS({0, 0, VET_Float2, 8})},
    {33, FW_ELEMENTS({0, 0, VET_Color, 4, true}, {1, 0, VET_Float2, 8})},
    {35, FW_ELEMENTS({0, 0, VET_Float4, 72, true}, {0, 16, VET_Float4, 72, true}, {0, 32, VET_Float4, 72, true},
                     {0, 48, VET_Float4, 72, true}, {0, 64, VET_Float2, 72, true}, {1, 0, VET_Float2, 8})},
    {36, FW_ELEMENTS({0, 0, VET_Float2, 8})},
    {38, FW_ELEMENTS({0, 0, VET_Float2, 8})},
};
#undef FW_ELEMENTS

FVertexDeclarationElementList MakeElements(const FDeclarationRow& Row) {
    FVertexDeclarationElementList Elements;
    const TArray<FElementRow> Rows = Row.Elements();
    for (int32 Index = 0; Index < Rows.Num(); ++Index) {
        const FElementRow& Element = Rows[Index];
        // The attribute index is the element's position in its row, so the second Float2 of row 24
        // gets attribute 1.
        Elements.Add(FVertexElement{Element.Stream, Element.Offset, Element.Type, uint8(Index), Element.Stride,
                                    uint16(Element.bPerInstance ? 1 : 0)});
    }
    return Elements;
}

// ---- Resources ----

class FRowBuffer : public FRenderResource {
public:
    explicit FRowBuffer(const FBufferRow& InRow) : Row(InRow) {}

    // Creates the buffer of the row's kind and size. For rows with a Fill, it builds a CPU copy of
    // the contents and writes it through a write-only lock of the whole buffer.
    void InitRHI() override {
        FRHIResourceCreateInfo CreateInfo;
        if (Row.Kind == EBufferKind::Index16) {
            // Index buffers take a 2-byte stride to match the uint16 values FillQuadIndices
            // writes.
            IndexBufferRHI = RHICreateIndexBuffer(sizeof(uint16), Row.Size, Row.Usage, CreateInfo);
        } else {
            VertexBufferRHI = RHICreateVertexBuffer(Row.Size, Row.Usage, CreateInfo);
        }
        // A row without Fill keeps the buffer as created, with no contents written.
        if (Row.Fill == nullptr) return;
        TArray<uint8> Contents;
        Row.Fill(Contents);
        // Makes sure the Size-byte copies below match exactly what Fill produced.
        check(uint32(Contents.Num()) == Row.Size);
        if (Row.Kind == EBufferKind::Index16) {
            FMemoryOps::Memcpy(RHILockIndexBuffer(IndexBufferRHI.GetReference(), 0, Row.Size, RLM_WriteOnly), Contents.GetData(), Row.Size);
            RHIUnlockIndexBuffer(IndexBufferRHI.GetReference());
        } else {
            FMemoryOps::Memcpy(RHILockVertexBuffer(VertexBufferRHI.GetReference(), 0, Row.Size, RLM_WriteOnly), Contents.GetData(), Row.Size);
            RHIUnlockVertexBuffer(VertexBufferRHI.GetReference());
        }
    }
    // Releases both references, although InitRHI set only the one matching the row's kind.
    void ReleaseRHI() override {
        VertexBufferRHI.SafeRelease();
        IndexBufferRHI.SafeRelease();
    }

    // Refers into GBufferRows, whose rows live for the whole program.
    const FBufferRow& Row;
    FVertexBufferRHIRef VertexBufferRHI;
    FIndexBufferRHIRef IndexBufferRHI;
};

class FRowDeclaration : public FRenderResource {
public:
    explicit FRowDeclaration(const FDeclarationRow& InRow) : Row(InRow) {}
    // Builds the element list afresh from the row each time the resource is initialised.
    void InitRHI() override { VertexDeclarationRHI = RHICreateVertexDeclaration(MakeElements(Row)); }
    void ReleaseRHI() override { VertexDeclarationRHI.SafeRelease(); }

    const FDeclarationRow& Row;
    FVertexDeclarationRHIRef VertexDeclarationRHI;
};

constexpr int32 NumBuffers = int32(FW_ARRAY_COUNT(GBufferRows));
constexpr int32 NumDeclarations = int32(FW_ARRAY_COUNT(GDeclarationRows));

// Made in registration number order across both tables, released at exit in reverse order.
struct FRegisteredResources {
    // Zero-initialised, then filled by the constructor during static initialisation; slot i
    // matches row i of its table.
    TGlobalRenderResource<FRowBuffer>* Buffers[NumBuffers] = {};
    TGlobalRenderResource<FRowDeclaration>* Declarations[NumDeclarations] = {};

    FRegisteredResources() {
        int32 NextBuffer = 0;
        int32 NextDeclaration = 0;
        // Merges the two tables by Number. With buffers 2, 5, 12 and declarations 13, 14, the
        // order is 2, 5, 12, 13, 14, then buffer 15. On equal numbers the declaration is made
        // first, because a buffer goes first only when its number is strictly smaller.
        while (NextBuffer < NumBuffers || NextDeclaration < NumDeclarations) {
            const bool bBufferFirst = NextDeclaration == NumDeclarations ||
                                      (NextBuffer < NumBuffers && GBufferRows[NextBuffer].Number < GDeclarationRows[NextDeclaration].Number);
            if (bBufferFirst) {
                Buffers[NextBuffer] = new TGlobalRenderResource<FRowBuffer>(GBufferRows[NextBuffer]);
                ++NextBuffer;
            } else {
                Declarations[NextDeclaration] = new TGlobalRenderResource<FRowDeclaration>(GDeclarationRows[NextDeclaration]);
                ++NextDeclaration;
            }
        }
    }
    // Deletes the declarations last to first, then the buffers last to first.
    ~FRegisteredResources() {
        for (int32 Index = NumDeclarations - 1; Index >= 0; --Index) delete Declarations[Index];
        for (int32 Index = NumBuffers - 1; Index >= 0; --Index) delete Buffers[Index];
    }
};
FRegisteredResources GRegisteredResources;

} // namespace EngineRenderResourceRegistration

using namespace EngineRenderResourceRegistration;

// Searches buffers before declarations and returns the first row whose Number matches, or nullptr
// for a number that neither table holds.
FRenderResource* GetEngineGlobalRenderResource(int32 Number) {
    for (int32 Index = 0; Index < NumBuffers; ++Index) {
        if (GBufferRows[Index].Number == Number) return GRegisteredResources.Buffers[Index];
    }
    for (int32 Index = 0; Index < NumDeclarations; ++Index) {
        if (GDeclarationRows[Index].Number == Number) return GRegisteredResources.Declarations[Index];
    }
    return nullptr;
}

bool GetEngineGlobalBufferContents(int32 Number, TArray<uint8>& OutContents) {
    for (const FBufferRow& Row : GBufferRows) {
        if (Row.Number != Number) continue;
        // OutContents is emptied only once a row matches; on a miss it is left as passed.
        OutContents.Empty();
        if (Row.Fill) {
            Row.Fill(OutContents);
        } else {
            // A row without Fill reports Size zero bytes, such as 32 for row 15.
            OutContents.AddZeroed(int32(Row.Size));
        }
        return true;
    }
    return false;
}

bool GetEngineGlobalDeclarationElements(int32 Number, FVertexDeclarationElementList& OutElements) {
    for (const FDeclarationRow& Row : GDeclarationRows) {
        if (Row.Number != Number) continue;
        // Rebuilt from the row, so attribute indices follow element order just as in the created
        // declaration.
        OutElements = MakeElements(Row);
        return true;
    }
    return false;
}
