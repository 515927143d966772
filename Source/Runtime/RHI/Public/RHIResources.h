// The resources of the back end: buffers, textures and texture references, each counted by the
// references that rendering code holds (TRefCountPtr). A back end derives its own objects from
// these types. Created and used on the rendering thread (the game thread while rendering is not
// threaded); references may be dropped on any thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

// A reference-counted resource of the back end. Releasing the last reference does not delete
// it at once: the rendering thread may still be using it in the frame, so it waits in a list
// until FlushPendingDeletes runs (once per frame, on the rendering thread or the game thread
// when rendering is not threaded). Any thread may add and release references.
class FRHIResource {
public:
    FRHIResource() = default;
    virtual ~FRHIResource() = default;
    FRHIResource(const FRHIResource&) = delete;
    FRHIResource& operator=(const FRHIResource&) = delete;
    uint32 AddRef() const;
    // Returns the count left; at 0 the resource joins the pending-deletion list.
    uint32 Release() const;
    uint32 GetRefCount() const { return uint32(NumRefs); }
    // Deletes every resource queued so far whose count is still 0 (one that was referenced
    // again meanwhile is kept).
    static void FlushPendingDeletes();
    static int32 NumPendingDeletes();

private:
    mutable volatile int32 NumRefs = 0;
    // On the pending-deletion list (guarded by the list's lock): a resource released to 0 twice
    // in one frame is listed, and deleted, once.
    mutable bool bQueuedForDelete = false;
};

// A counted reference to an RHI resource: holding one keeps the resource alive; copying adds a
// reference, destruction drops one. Null by default.
template <typename ReferencedType>
class TRefCountPtr {
public:
    TRefCountPtr() = default;
    TRefCountPtr(ReferencedType* InReference) : Reference(InReference) {
        if (Reference) Reference->AddRef();
    }
    TRefCountPtr(const TRefCountPtr& Other) : TRefCountPtr(Other.Reference) {}
    TRefCountPtr(TRefCountPtr&& Other) noexcept : Reference(Other.Reference) { Other.Reference = nullptr; }
    ~TRefCountPtr() {
        if (Reference) Reference->Release();
    }
    TRefCountPtr& operator=(ReferencedType* InReference) {
        // Add before release, so assigning the held resource to itself keeps it alive.
        if (InReference) InReference->AddRef();
        ReferencedType* const Old = Reference;
        Reference = InReference;
        if (Old) Old->Release();
        return *this;
    }
    TRefCountPtr& operator=(const TRefCountPtr& Other) { return *this = Other.Reference; }
    TRefCountPtr& operator=(TRefCountPtr&& Other) noexcept {
        if (this != &Other) {
            ReferencedType* const Old = Reference;
            Reference = Other.Reference;
            Other.Reference = nullptr;
            if (Old) Old->Release();
        }
        return *this;
    }

    ReferencedType* operator->() const { return Reference; }
    ReferencedType* GetReference() const { return Reference; }
    bool IsValid() const { return Reference != nullptr; }
    explicit operator bool() const { return Reference != nullptr; }
    void SafeRelease() { *this = nullptr; }

private:
    ReferencedType* Reference = nullptr;
};

// Buffer usage flags: 2 and 4 make a buffer dynamic (written by the CPU often); 1 is the plain
// static case.
enum EBufferUsageFlags : uint32 {
    BUF_Static = 0x1,
    BUF_Dynamic = 0x2,
    BUF_Volatile = 0x4,
    BUF_UnorderedAccess = 0x8,
    BUF_ByteAddressBuffer = 0x20,
    BUF_StreamOutput = 0x80,
    BUF_DrawIndirect = 0x100,
    BUF_ShaderResource = 0x200,
};

// How a lock may touch the memory: read-only gives the current contents; with write-only they
// are undefined until written.
enum EResourceLockMode : uint32 {
    RLM_ReadOnly = 0,
    RLM_WriteOnly = 1,
};

// Initial data handed to a creation call. The back end copies what it needs, then calls Discard.
class FResourceBulkDataInterface {
public:
    virtual const void* GetResourceBulkData() const = 0;
    virtual uint32 GetResourceBulkDataSize() const = 0;
    virtual void Discard() = 0;

protected:
    ~FResourceBulkDataInterface() = default;
};

struct FRHIResourceCreateInfo {
    // Null: the resource starts with undefined contents.
    FResourceBulkDataInterface* BulkData = nullptr;
};

class FRHIVertexBuffer : public FRHIResource {
public:
    FRHIVertexBuffer(uint32 InSize, uint32 InUsage) : Size(InSize), Usage(InUsage) {}
    // Bytes.
    uint32 GetSize() const { return Size; }
    uint32 GetUsage() const { return Usage; }

private:
    uint32 Size;
    uint32 Usage;
};

class FRHIIndexBuffer : public FRHIResource {
public:
    FRHIIndexBuffer(uint32 InStride, uint32 InSize, uint32 InUsage) : Stride(InStride), Size(InSize), Usage(InUsage) {}
    // Bytes per index (2 or 4).
    uint32 GetStride() const { return Stride; }
    uint32 GetSize() const { return Size; }
    uint32 GetUsage() const { return Usage; }

private:
    uint32 Stride;
    uint32 Size;
    uint32 Usage;
};

class FRHITexture : public FRHIResource {
public:
    FRHITexture(uint32 InNumMips, uint8 InFormat, uint32 InFlags) : NumMips(InNumMips), Format(InFormat), Flags(InFlags) {}
    uint32 GetNumMips() const { return NumMips; }
    // The pixel format number.
    uint8 GetFormat() const { return Format; }
    // The creation flags, as the back end reads them.
    uint32 GetFlags() const { return Flags; }

private:
    uint32 NumMips;
    uint8 Format;
    uint32 Flags;
};

class FRHITexture2D : public FRHITexture {
public:
    FRHITexture2D(uint32 InSizeX, uint32 InSizeY, uint32 InNumMips, uint32 InNumSamples, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, InFormat, InFlags), SizeX(InSizeX), SizeY(InSizeY), NumSamples(InNumSamples) {}
    uint32 GetSizeX() const { return SizeX; }
    uint32 GetSizeY() const { return SizeY; }
    uint32 GetNumSamples() const { return NumSamples; }

private:
    uint32 SizeX;
    uint32 SizeY;
    uint32 NumSamples;
};

class FRHITexture3D : public FRHITexture {
public:
    FRHITexture3D(uint32 InSizeX, uint32 InSizeY, uint32 InSizeZ, uint32 InNumMips, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, InFormat, InFlags), SizeX(InSizeX), SizeY(InSizeY), SizeZ(InSizeZ) {}
    uint32 GetSizeX() const { return SizeX; }
    uint32 GetSizeY() const { return SizeY; }
    uint32 GetSizeZ() const { return SizeZ; }

private:
    uint32 SizeX;
    uint32 SizeY;
    uint32 SizeZ;
};

// A cube texture, or an array of them: six square faces per slice.
class FRHITextureCube : public FRHITexture {
public:
    FRHITextureCube(uint32 InSize, uint32 InArraySize, bool bInArray, uint32 InNumMips, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, InFormat, InFlags), Size(InSize), ArraySize(InArraySize), bArray(bInArray) {}
    // Texels along a face's edge.
    uint32 GetSize() const { return Size; }
    // Cubes in the array; 1 for a plain cube.
    uint32 GetArraySize() const { return ArraySize; }
    bool IsArray() const { return bArray; }

private:
    uint32 Size;
    uint32 ArraySize;
    bool bArray;
};

// Stands for whichever texture it is pointed at (none at first); materials bind the reference so
// that streaming can swap the texture underneath. LastRenderTime is the owner's container of the
// time the texture was last drawn with, and must outlive the reference.
class FRHITextureReference : public FRHITexture {
public:
    explicit FRHITextureReference(double* InLastRenderTime) : FRHITexture(0, 0, 0), LastRenderTime(InLastRenderTime) {}
    FRHITexture* GetReferencedTexture() const { return ReferencedTexture.GetReference(); }
    // Back ends only (RHIUpdateTextureReference); null points it at nothing.
    void SetReferencedTexture(FRHITexture* Texture) { ReferencedTexture = Texture; }
    double* GetLastRenderTimeContainer() const { return LastRenderTime; }

private:
    TRefCountPtr<FRHITexture> ReferencedTexture;
    double* LastRenderTime;
};

// How a texture is filtered and addressed when sampled. Filter 0 is point sampling; address mode 0
// wraps; comparison function 0 compares never. Mip levels and the bias are in mips.
struct FSamplerStateInitializerRHI {
    uint8 Filter = 0;
    uint8 AddressU = 0;
    uint8 AddressV = 0;
    uint8 AddressW = 0;
    float MipBias = 0.0f;
    float MinMipLevel = 0.0f;
    float MaxMipLevel = 3.4028235e38f;
    int32 MaxAnisotropy = 0;
    // Packed colour (alpha in the top byte).
    uint32 BorderColor = 0;
    uint8 SamplerComparisonFunction = 0;
};

class FRHISamplerState : public FRHIResource {};

// What a vertex attribute holds. Values are stored in shader caches; the vertex factories' full
// list joins these.
enum EVertexElementType : uint8 {
    VET_None = 0,
    VET_Float1 = 1,
    VET_Float2 = 2,
    VET_Float3 = 3,
    VET_Float4 = 4,
    // Four unsigned 8-bit normalised components in B8G8R8A8 order.
    VET_Color = 8,
};

// One attribute of a vertex declaration (8 bytes, stored in shader caches).
struct FVertexElement {
    uint8 StreamIndex = 0;
    // Bytes from the start of a vertex.
    uint8 Offset = 0;
    EVertexElementType Type = VET_None;
    uint8 AttributeIndex = 0;
    // Bytes between vertices; 0 reads the same vertex for every index.
    uint16 Stride = 0;
    // Stepped per instance instead of per vertex.
    uint16 bUseInstanceIndex = 0;
};
static_assert(sizeof(FVertexElement) == 8, "vertex elements are 8 bytes");
// A declaration never has more elements than this: back ends size their input layouts by it.
constexpr int32 MaxVertexElementCount = 16;
using FVertexDeclarationElementList = TArray<FVertexElement>;

// The layout of the vertex streams a shader reads.
class FRHIVertexDeclaration : public FRHIResource {};

// What a uniform buffer holds, as the back end needs it to create and bind one: the bytes of
// constant data and, from ResourceOffset on, one resource slot per entry of Resources (each the
// member's base type). Its hash tells shaders whether a buffer matches the layout they were
// compiled against.
struct FRHIUniformBufferLayout {
    uint32 ConstantBufferSize = 0;
    uint32 ResourceOffset = 0;
    TArray<uint8> Resources;

    // Computed on the first call and kept: fill the fields first, change them no more after.
    uint32 GetHash() const;

private:
    mutable uint32 Hash = 0;
    mutable bool bComputedHash = false;
};

// The rectangle of a 2D texture update, in texels.
struct FUpdateTextureRegion2D {
    uint32 DestX = 0;
    uint32 DestY = 0;
    int32 SrcX = 0;
    int32 SrcY = 0;
    uint32 Width = 0;
    uint32 Height = 0;
};

using FVertexBufferRHIRef = TRefCountPtr<FRHIVertexBuffer>;
using FIndexBufferRHIRef = TRefCountPtr<FRHIIndexBuffer>;
using FTextureRHIRef = TRefCountPtr<FRHITexture>;
using FTexture2DRHIRef = TRefCountPtr<FRHITexture2D>;
using FTextureReferenceRHIRef = TRefCountPtr<FRHITextureReference>;
using FSamplerStateRHIRef = TRefCountPtr<FRHISamplerState>;
using FTexture3DRHIRef = TRefCountPtr<FRHITexture3D>;
using FTextureCubeRHIRef = TRefCountPtr<FRHITextureCube>;
using FVertexDeclarationRHIRef = TRefCountPtr<FRHIVertexDeclaration>;
