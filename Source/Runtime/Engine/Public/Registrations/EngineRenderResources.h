// The engine's global render resources with fixed contents: small vertex and index buffers and
// vertex declarations that exist once for the whole run. Constructed and initialised at
// start-up, so their device objects are made as soon as the RHI is up; released at exit.
// Resources are numbered as the engine registers them (1 .. 38); numbers whose resource belongs
// to a later part of the engine (mesh batches, vertex factories, particle and skin-cache
// buffers) are not held here yet.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "RHIResources.h"

class FRenderResource;

// The resource registered under Number, or null when none is held here.
FRenderResource* GetEngineGlobalRenderResource(int32 Number);

// The bytes the buffer of Number is created with; false for a number that is not a buffer here.
// A buffer created without contents gives its size in zero bytes.
bool GetEngineGlobalBufferContents(int32 Number, TArray<uint8>& OutContents);

// The elements of the declaration of Number; false for a number that is not a declaration here.
bool GetEngineGlobalDeclarationElements(int32 Number, FVertexDeclarationElementList& OutElements);
