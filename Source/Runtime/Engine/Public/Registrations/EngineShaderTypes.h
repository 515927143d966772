// The engine's own rendering types as start-up registers them with the shader system: global
// shader types, vertex factory types and uniform buffer layouts, each in registration order.
// They live from start-up until exit; read on any thread after start-up.
#pragma once

#include "CoreTypes.h"

class FGlobalShaderType;
class FVertexFactoryType;
class FUniformBufferDeclaration;

// Each returns null outside 0 .. count - 1.
int32 GetNumEngineGlobalShaderTypes();
FGlobalShaderType* GetEngineGlobalShaderType(int32 Index);
int32 GetNumEngineVertexFactoryTypes();
FVertexFactoryType* GetEngineVertexFactoryType(int32 Index);
int32 GetNumEngineUniformBufferLayouts();
FUniformBufferDeclaration* GetEngineUniformBufferLayout(int32 Index);
