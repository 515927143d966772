// The small numbers the RHI and its callers share: feature levels and shader platforms. Stored
// in shader caches and derived data, so the values never change.
#pragma once

#include "CoreTypes.h"

// What a device can do, from the weakest. Num also stands for "unset" in render resources.
namespace ERHIFeatureLevel {
enum Type : int32 {
    ES2 = 0,
    ES3_1 = 1,
    SM4 = 2,
    SM5 = 3,
    Num = 4,
};
}

// The pipeline stage a shader runs in. Stored in shader targets and caches.
enum EShaderFrequency : int32 {
    SF_Vertex = 0,
    SF_Hull = 1,
    SF_Domain = 2,
    SF_Pixel = 3,
    SF_Geometry = 4,
    SF_Compute = 5,
    // The count, standing for no frequency.
    SF_NumFrequencies = 6,
};

// The targets shaders are compiled for, each named by its shader format (ShaderPlatformToShaderFormat).
enum EShaderPlatform : int32 {
    SP_PCD3D_SM5 = 0,
    SP_OPENGL_SM4 = 1,
    SP_PS4 = 2,
    // Desktop OpenGL running the ES2 feature set.
    SP_OPENGL_PCES2 = 3,
    SP_XBOXONE = 4,
    SP_PCD3D_SM4 = 5,
    SP_OPENGL_SM5 = 6,
    SP_PCD3D_ES2 = 7,
    SP_OPENGL_ES2_ANDROID = 8,
    SP_OPENGL_ES2_WEBGL = 9,
    SP_OPENGL_ES2_IOS = 10,
    SP_METAL = 11,
    SP_OPENGL_SM4_MAC = 12,
    SP_METAL_MRT = 13,
    SP_OPENGL_ES31_EXT = 14,
    SP_PCD3D_ES3_1 = 15,
    SP_OPENGL_PCES3_1 = 16,
    // The count, standing for no platform.
    SP_NumPlatforms = 17,
};
