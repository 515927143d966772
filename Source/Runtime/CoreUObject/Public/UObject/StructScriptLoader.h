// Loading the script bytecode of a struct's stored form, at once or, while its package loader
// defers dependency loads, later. One loader per struct being read; transient.
#pragma once

#include "CoreTypes.h"
#include "UObject/WeakObjectPtr.h"

class FArchive;
class FLinkerLoad;
class UStruct;

class FStructScriptLoader {
public:
    // Loading archives: reads the two script sizes, remembers where the stored expressions
    // start, and empties the struct's bytecode and script object references. Sizes that the
    // remaining data cannot hold set the archive's error and leave the loader unprimed.
    FStructScriptLoader(UStruct* TargetScriptContainer, FArchive& Ar);

    // Reads the script into the struct, or registers it as a deferred load of the archive's
    // package loader when that loader defers dependencies (false then). Either way the archive
    // ends up after the stored expressions. False when there is nothing to read or the stored
    // expressions were refused (archive error set, bytecode left empty).
    bool LoadStructWithScript(UStruct* DestScriptContainer, FArchive& Ar, bool bAllowDeferredSerialization);

    // Loads the scripts deferred for Linker once it no longer defers dependencies; the
    // linker's position is restored afterwards. Answers how many were loaded.
    static int32 ResolveDeferredScriptLoads(FLinkerLoad* Linker);
    // Script loads still waiting for Linker.
    static int32 NumDeferredScriptLoads(const FLinkerLoad* Linker);

private:
    bool IsPrimed() const { return SerializedScriptSize > 0 && ScriptSerializationOffset >= 0; }

    int32 BytecodeBufferSize = 0;
    int32 SerializedScriptSize = 0;
    // Archive position of the stored expressions; -1 when there are none.
    int64 ScriptSerializationOffset = -1;
    // Set for deferred loads only.
    FWeakObjectPtr TargetScriptContainerPtr;
};
