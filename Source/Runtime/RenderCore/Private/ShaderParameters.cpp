/*
 * Binds the three kinds of shader parameter to the slots reported by a compiled shader's parameter
 * map, and stores them in archives. Each Bind looks its name up with FindParameter, which writes
 * straight into the parameter's fields and marks the entry bound. A missing name is fatal only
 * when Flags equals SPF_Mandatory exactly. With any other flag value the parameter keeps whatever
 * its fields already held.
 */
#include "ShaderParameters.h"

#include "Misc/AssertionMacros.h"
#include "Serialization/Archive.h"
#include "ShaderParameterMap.h"

namespace ShaderParametersDetail {
// Both texts keep two blanks after the exclamation mark: tools match them.
constexpr const TCHAR* MissingParameterText =
    u"Failure to bind non-optional shader parameter %s!  The parameter is either not present in the shader, or the shader compiler optimized it out.";
// Used by both resource parameters and uniform buffer parameters.
constexpr const TCHAR* MissingResourceParameterText =
    u"Failure to bind non-optional shader resource parameter %s!  The parameter is either not present in the shader, or the shader compiler optimized it out.";
} // namespace ShaderParametersDetail

void FShaderParameter::Bind(const FShaderParameterMap& ParameterMap, const TCHAR* ParameterName, uint32 Flags) {
    // FindParameter leaves the output fields untouched on a miss, so an optional parameter that is
    // not found keeps its earlier slot.
    if (!ParameterMap.FindParameter(ParameterName, BufferIndex, BaseIndex, NumBytes) && Flags == SPF_Mandatory) {
        LowLevelFatalError(__FILE__, __LINE__, ShaderParametersDetail::MissingParameterText, ParameterName);
    }
}

void FShaderResourceParameter::Bind(const FShaderParameterMap& ParameterMap, const TCHAR* ParameterName, uint32 Flags) {
    uint16 UnusedBufferIndex = 0;
    // A resource parameter needs only its base index and count, so the buffer index goes into a
    // local that is then dropped.
    if (!ParameterMap.FindParameter(ParameterName, UnusedBufferIndex, BaseIndex, NumResources) && Flags == SPF_Mandatory) {
        LowLevelFatalError(__FILE__, __LINE__, ShaderParametersDetail::MissingResourceParameterText, ParameterName);
    }
}

void FShaderUniformBufferParameter::Bind(const FShaderParameterMap& ParameterMap, const TCHAR* ParameterName, uint32 Flags) {
    uint16 UnusedBufferIndex = 0;
    uint16 UnusedSize = 0;
    // Unlike the other two kinds, this one records whether the name was found, so an optional
    // buffer that is absent can be told apart.
    bIsBound = ParameterMap.FindParameter(ParameterName, UnusedBufferIndex, BaseIndex, UnusedSize);
    if (!bIsBound && Flags == SPF_Mandatory) {
        LowLevelFatalError(__FILE__, __LINE__, ShaderParametersDetail::MissingResourceParameterText, ParameterName);
    }
}

FArchive& operator<<(FArchive& Ar, FShaderParameter& Parameter) {
    // The field order here is the stored format. Reads and writes both go through this one line,
    // so any change must keep the order identical.
    return Ar << Parameter.BaseIndex << Parameter.NumBytes << Parameter.BufferIndex;
}

FArchive& operator<<(FArchive& Ar, FShaderResourceParameter& Parameter) {
    return Ar << Parameter.BaseIndex << Parameter.NumResources;
}

FArchive& operator<<(FArchive& Ar, FShaderUniformBufferParameter& Parameter) {
    // The found flag is stored along with the slot, so a loaded parameter keeps its bound state.
    return Ar << Parameter.BaseIndex << Parameter.bIsBound;
}
