// Render resources: objects that own GPU objects made through the RHI (buffers, textures,
// shaders, declarations). The object may be made on the game thread; its GPU objects are made and
// released only on the rendering thread (the game thread while rendering is not threaded). Every
// initialised resource sits in one process-wide list, which the back ends walk to create or
// release every GPU object at once when their device comes or goes.
// Threading: Init/Release/UpdateRHI and the list belong to the rendering thread; the Begin*
// functions may be called from any thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "MipBiasFade.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "RenderingThread.h"

class FRenderResource {
public:
    // A node of the global resource list. PrevLink is the address of the previous node's Next
    // (or of the list head), so unlinking needs no walk. All null while not initialised.
    struct FLink {
        FRenderResource* Resource = nullptr;
        FLink* Next = nullptr;
        FLink** PrevLink = nullptr;
    };

    FRenderResource() = default;
    explicit FRenderResource(ERHIFeatureLevel::Type InFeatureLevel) : FeatureLevel(InFeatureLevel) {}
    // Fatal ("A FRenderResource was deleted without being released first!") while still
    // initialised, unless a fatal error is already being handled.
    virtual ~FRenderResource();
    FRenderResource(const FRenderResource&) = delete;
    FRenderResource& operator=(const FRenderResource&) = delete;

    // GPU objects that do not survive a device reset.
    virtual void InitDynamicRHI() {}
    virtual void ReleaseDynamicRHI() {}
    // The resource's GPU objects.
    virtual void InitRHI() {}
    virtual void ReleaseRHI() {}
    // Links the resource and, once the RHI is initialised, makes its GPU objects. Nothing when
    // initialised already. Rendering thread.
    virtual void InitResource();
    // Releases the GPU objects (when the RHI is initialised) and unlinks. Nothing when not
    // initialised or while a fatal error is handled. Rendering thread.
    virtual void ReleaseResource();
    // A new string naming the resource's type, for diagnostics.
    virtual FString GetResourceName() const { return FString(u"undefined"); }

    // Replaces the GPU objects of an initialised resource in place; nothing otherwise.
    // Rendering thread.
    void UpdateRHI();

    bool IsInitialized() const { return bInitialized; }
    // The level the resource was made for, or the RHI's maximum when it was left unset.
    ERHIFeatureLevel::Type GetFeatureLevel() const;

    // The address of the list head; the back ends walk the list from it. The list changes only
    // on the rendering thread, and the back ends walk it with rendering flushed.
    static FLink** GetResourceList();

protected:
    // Unset (Num) stands for the RHI's maximum.
    ERHIFeatureLevel::Type FeatureLevel = ERHIFeatureLevel::Num;

private:
    FLink ResourceLink;
    bool bInitialized = false;
};

// Each enqueues the resource's operation as a render command. The resource must outlive it.
void BeginInitResource(FRenderResource* Resource);
void BeginUpdateResourceRHI(FRenderResource* Resource);
void BeginReleaseResource(FRenderResource* Resource);
// Enqueues the release and waits until it has run. Game thread.
void ReleaseResourceAndFlush(FRenderResource* Resource);
// For rendering-side worker threads (tasks the rendering thread waits on while it runs its local
// queue): initialises the resource on the rendering thread and returns once it is done. On the
// rendering thread itself it initialises at once.
void InitResourceFromAnyRenderingThread(FRenderResource* Resource);

// A process-wide resource: constructing the holder constructs the resource and initialises it
// (directly on the rendering thread, else through a render command); destroying it releases the
// resource first.
template <class ResourceType>
class TGlobalRenderResource : public ResourceType {
public:
    template <typename... ArgTypes>
    explicit TGlobalRenderResource(ArgTypes&&... Args) : ResourceType(static_cast<ArgTypes&&>(Args)...) {
        if (IsOnRenderThread()) {
            this->InitResource();
        } else {
            BeginInitResource(this);
        }
    }
    ~TGlobalRenderResource() { this->ReleaseResource(); }
};

// ---- Standard resources ----

class FVertexBuffer : public FRenderResource {
public:
    void ReleaseRHI() override { VertexBufferRHI.SafeRelease(); }
    FString GetResourceName() const override { return FString(u"FVertexBuffer"); }

    FVertexBufferRHIRef VertexBufferRHI;
};

class FIndexBuffer : public FRenderResource {
public:
    void ReleaseRHI() override { IndexBufferRHI.SafeRelease(); }
    FString GetResourceName() const override { return FString(u"FIndexBuffer"); }

    FIndexBufferRHIRef IndexBufferRHI;
};

// A texture with the samplers it is read through and what the renderer tracks about its use.
class FTexture : public FRenderResource {
public:
    ~FTexture() override { FTexture::ReleaseRHI(); }
    void ReleaseRHI() override {
        TextureRHI.SafeRelease();
        SamplerStateRHI.SafeRelease();
        DeferredPassSamplerStateRHI.SafeRelease();
    }
    FString GetResourceName() const override { return FString(u"FTexture"); }

    FTextureRHIRef TextureRHI;
    FSamplerStateRHIRef SamplerStateRHI;
    // Sampled by deferred passes, which want no mip bias.
    FSamplerStateRHIRef DeferredPassSamplerStateRHI;
    // Application seconds of the last draw with the texture; "never" at first.
    double LastRenderTime = -3.4028235e38;
    FMipBiasFade MipBiasFade;
    bool bGreyScaleFormat = false;
    // The texture's colours are stored in gamma space.
    bool bIgnoreGammaConversions = false;
    // Sampled as sRGB.
    bool bSRGB = false;
};

// The RHI texture reference a texture asset binds, so that materials keep one binding while
// streaming swaps the texture under it.
class FTextureReference : public FRenderResource {
public:
    ~FTextureReference() override { FTextureReference::ReleaseRHI(); }
    // Marks the initialisation as asked for, then enqueues it. Game thread.
    void BeginInitOnGameThread();
    // Enqueues the release, then clears the mark. Game thread.
    void BeginReleaseOnGameThread();
    bool IsInitializedGameThread() const { return bInitializedGameThread; }

    void InitRHI() override;
    void ReleaseRHI() override { TextureReferenceRHI.SafeRelease(); }
    FString GetResourceName() const override { return FString(u"FTextureReference"); }

    FTextureReferenceRHIRef TextureReferenceRHI;
    // Written by the back end when a draw uses the reference; must outlive TextureReferenceRHI.
    double LastRenderTime = -3.4028235e38;

private:
    bool bInitializedGameThread = false;
};
