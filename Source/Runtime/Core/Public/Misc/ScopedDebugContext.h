// FScopedDebugContext: a scope that says what the current thread is working on, for
// diagnostics. Contexts chain per thread: each remembers the one that was current when it was
// made and restores it when it ends, so they must end in the reverse order of their making
// (as scopes do).
#pragma once

#include "CoreTypes.h"

class FString;

class FScopedDebugContext {
public:
    // Becomes the calling thread's current context.
    explicit FScopedDebugContext(int32 InValue);
    // Makes the context that was current before this one current again.
    virtual ~FScopedDebugContext();
    FScopedDebugContext(const FScopedDebugContext&) = delete;
    FScopedDebugContext& operator=(const FScopedDebugContext&) = delete;

    // What the scope works on: a function, the file it is in, and a line.
    virtual FString GetFunctionName() const = 0;
    virtual FString GetFilename() const = 0;
    virtual int32 GetLineNumber() const = 0;

    int32 GetValue() const { return Value; }
    // The context that was current when this one was made, or null.
    FScopedDebugContext* GetPrevious() const { return Previous; }
    // The calling thread's innermost context, or null.
    static FScopedDebugContext* GetCurrent();

private:
    int32 Value;
    FScopedDebugContext* Previous;
};
