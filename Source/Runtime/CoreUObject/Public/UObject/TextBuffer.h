// Class "TextBuffer": an object that is also a log sink, collecting every text written to it.
// Game thread, like every object.
#pragma once

#include "Containers/String.h"
#include "Misc/OutputDevice.h"
#include "UObject/NativeClassMacros.h"
#include "UObject/Object.h"

class UTextBuffer : public UObject, public FOutputDevice {
    DECLARE_OBJECT_CLASS(UTextBuffer, UObject)

    // Appends Text as it is: no line end; verbosity and category are ignored.
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName& Category) override;
    // The object's own data, then ReadPos, TopPos and Text.
    void SerializeToArchive(FArchive& Ar) override;

    const FString& GetText() const { return Text; }

    int32 ReadPos = 0;
    int32 TopPos = 0;
    FString Text;
};
