// The choice of blend state and pixel shader for each batched-element blend mode.
#include "Canvas/BatchedElementShaders.h"

#include "Canvas/BatchedElements.h"
#include "Math/MathUtility.h"
#include "RenderResource.h"

namespace {

// Gammas this close to 1 draw with the plain shader: the power would change nothing visible.
bool NeedsGamma(float Gamma) { return FMath::Abs(Gamma - 1.0f) >= 0.0001f; }

// The red, green and blue rows pass their own channel through, and the alpha row is all zero.
FMatrix DefaultColorWeights() {
    return FMatrix(FVector4(1, 0, 0, 0), FVector4(0, 1, 0, 0), FVector4(0, 0, 1, 0), FVector4(0, 0, 0, 0));
}

} // namespace

// Modes not listed leave the blend state as Unchanged.
EElementBlendState GetBlendStateForMode(int32 BlendMode) {
    switch (BlendMode) {
    case ElemOpaque:
    case ElemAlphaTested:
    case ElemFieldAlphaTested:
    case ElemFieldAlphaTestedShadow: return EElementBlendState::Opaque;
    case ElemAlphaBlended:
    case ElemFieldAlphaBlended:
    case ElemFieldAlphaBlendedShadow:
    case ElemAlphaView: return EElementBlendState::AlphaColorKeepAlpha;
    case ElemAdditive: return EElementBlendState::AdditiveColor;
    case ElemMultiply: return EElementBlendState::ModulateColor;
    case ElemPremultiplied: return EElementBlendState::Premultiplied;
    case ElemAlphaBlendedRGBA: return EElementBlendState::AlphaBlendRGBA;
    default: return EElementBlendState::Unchanged;
    }
}

FElementShaderSelection SelectShadersAndBlend(int32 BlendMode, float Gamma, const FTexture* Texture, bool bHitTesting, bool bHasShaderBinding) {
    FElementShaderSelection Selection;
    Selection.ColorWeights = DefaultColorWeights();
    Selection.Gamma = Gamma;
    // A channel-mask mode stores its mask as the offset from ElemChannelMaskFirst. Bits 0 to 3
    // select R, G, B and A, and bit 4 asks for desaturation. For example, an offset of 19 (16 + 2
    // + 1) selects R and G, desaturated.
    const bool bChannelMask = BlendMode >= ElemChannelMaskFirst && BlendMode <= ElemChannelMaskLast;
    if (bChannelMask) {
        const int32 Mask = BlendMode - ElemChannelMaskFirst;
        const float R = (Mask & 1) ? 1.0f : 0.0f, G = (Mask & 2) ? 1.0f : 0.0f, B = (Mask & 4) ? 1.0f : 0.0f, A = (Mask & 8) ? 1.0f : 0.0f;
        const bool bDesaturate = (Mask & 16) != 0;
        const float NumColorChannels = R + G + B;
        if (A != 0.0f && NumColorChannels == 0.0f) {
            // Alpha alone is shown as grey, unaltered by gamma.
            Selection.BlendState = EElementBlendState::Opaque;
            Selection.Gamma = 1.0f;
            Selection.ColorWeights = FMatrix(FVector4(0, 0, 0, 1), FVector4(0, 0, 0, 1), FVector4(0, 0, 0, 1), FVector4(0, 0, 0, 0));
        } else {
            Selection.BlendState = A != 0.0f ? EElementBlendState::AlphaColorKeepAlpha : EElementBlendState::Opaque;
            if (bDesaturate && NumColorChannels > 0.0f) {
                // W splits the grey evenly over the selected colour channels. In the example
                // offset of 19, each colour row weighs R and G at 0.5 each, and the alpha row is
                // zero.
                const float W = 1.0f / NumColorChannels;
                const FVector4 Grey(W * R, W * G, W * B, 0.0f);
                Selection.ColorWeights = FMatrix(Grey, Grey, Grey, FVector4(0, 0, 0, A));
            } else {
                Selection.ColorWeights = FMatrix(FVector4(R, 0, 0, 0), FVector4(0, G, 0, 0), FVector4(0, 0, B, 0), FVector4(0, 0, 0, A));
            }
        }
    }
    // A caller's shader binding keeps the blend state, weights and gamma worked out so far and
    // skips the shader choice below.
    if (bHasShaderBinding) {
        Selection.PixelShader = EElementPixelShader::CallerBinding;
        return Selection;
    }

    const bool bSRGB = Texture && Texture->bSRGB;
    if (bHitTesting) {
        Selection.PixelShader = EElementPixelShader::HitProxy;
        // Hit testing relies on the enum order: modes up to ElemAlphaView draw opaque, and later
        // ones keep their blend state.
        if (BlendMode <= ElemAlphaView) Selection.BlendState = EElementBlendState::Opaque;
    } else if (BlendMode == ElemAlphaTested) {
        Selection.BlendState = EElementBlendState::Opaque;
        Selection.PixelShader = bSRGB ? EElementPixelShader::MaskedGammaSRGB : EElementPixelShader::MaskedGammaLinear;
        // The cutoff alpha is 128/255, about 0.502.
        Selection.AlphaReference = 128.0f / 255.0f;
    } else if (BlendMode >= ElemFieldAlphaTested && BlendMode <= ElemFieldAlphaBlendedShadow) {
        const bool bBlended = BlendMode == ElemFieldAlphaBlended || BlendMode == ElemFieldAlphaBlendedShadow;
        Selection.BlendState = bBlended ? EElementBlendState::AlphaColor : EElementBlendState::Opaque;
        // Blended distance-field modes use a reference of 0, while tested ones use the same
        // 128/255 cutoff.
        Selection.AlphaReference = bBlended ? 0.0f : 128.0f / 255.0f;
        Selection.bShadow = BlendMode == ElemFieldAlphaTestedShadow || BlendMode == ElemFieldAlphaBlendedShadow;
        Selection.PixelShader = EElementPixelShader::DistanceFieldGamma;
    } else if (BlendMode == ElemAlphaView) {
        Selection.BlendState = EElementBlendState::AlphaColorKeepAlpha;
        Selection.PixelShader = NeedsGamma(Gamma) ? EElementPixelShader::GammaAlphaOnly : EElementPixelShader::AlphaOnly;
    } else if (bChannelMask) {
        Selection.PixelShader = EElementPixelShader::ColorChannelMask;
    } else {
        Selection.BlendState = GetBlendStateForMode(BlendMode);
        if (NeedsGamma(Gamma)) {
            // For gammas away from 1, sRGB textures take the sRGB gamma shader and all others take
            // the linear one.
            Selection.PixelShader = bSRGB ? EElementPixelShader::GammaSRGB : EElementPixelShader::GammaLinear;
        } else {
            Selection.PixelShader = EElementPixelShader::Simple;
        }
    }
    return Selection;
}
