// What one batched-element draw binds for its blend mode: the blend state, the pixel shader of
// the simple-element family and its parameters. The choice is a pure function of the draw's
// state, so it is decided here once; binding it is the graphics back end's step. Any thread.
#pragma once

#include "CoreTypes.h"
#include "Math/Matrix.h"

class FTexture;

// The blend states of batched draws; Unchanged keeps whatever is bound.
enum class EElementBlendState : uint8 {
    Unchanged,
    Opaque,              // one, zero; writes RGBA
    AdditiveColor,       // one, one; alpha kept from the source; writes RGB
    AlphaColor,          // source alpha, inverse source alpha; writes RGB
    AlphaColorKeepAlpha, // as AlphaColor, destination alpha kept
    ModulateColor,       // destination colour, zero; writes RGB
    Premultiplied,       // one, inverse source alpha for colour and alpha
    AlphaBlendRGBA,      // source alpha, inverse source alpha for colour and alpha
};

enum class EElementPixelShader : uint8 {
    CallerBinding, // the draw's own shader binding binds everything
    Simple,
    AlphaOnly,
    GammaAlphaOnly,
    GammaSRGB,
    GammaLinear,
    MaskedGammaSRGB,
    MaskedGammaLinear,
    DistanceFieldGamma,
    HitProxy,
    ColorChannelMask,
};

struct FElementShaderSelection {
    EElementBlendState BlendState = EElementBlendState::Unchanged;
    EElementPixelShader PixelShader = EElementPixelShader::Simple;
    // Rows applied to the sampled colour by the channel-mask shader.
    FMatrix ColorWeights;
    // The gamma the pixel shader uses (1 for the alpha-only channel mask).
    float Gamma = 1.0f;
    // Alpha-test reference in 0..1 of the masked and distance-field shaders.
    float AlphaReference = 0.0f;
    bool bShadow = false;
};

// The blend state a mode selects outside the channel masks (Unchanged above 11).
EElementBlendState GetBlendStateForMode(int32 BlendMode);
// What a draw of BlendMode binds. bHasShaderBinding: the caller's binding replaces the shaders
// and, outside the channel masks, no blend state is set.
FElementShaderSelection SelectShadersAndBlend(int32 BlendMode, float Gamma, const FTexture* Texture, bool bHitTesting, bool bHasShaderBinding);
