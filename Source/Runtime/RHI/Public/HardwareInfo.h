// Facts about the machine's graphics hardware and interface ("RHI" -> "OpenGL"), registered by
// the graphics interface when its device is made and read back as one "Name=Value, ..." line by
// code that reports on the machine. Game thread.
#pragma once

#include "Containers/String.h"
#include "UObject/NameTypes.h"

// Adds the pair, or replaces the text of a name already present (keeping its place).
void RegisterHardwareInfo(FName Name, const FString& Value);
// The pairs in registration order as "Name=Value", joined by ", "; empty when none is known.
// Values are written unchanged, separators included.
FString GetHardwareDetailsString();
