/*
 * Object that appends every non-empty text it receives to Text, and archives ReadPos, TopPos and
 * Text after the base object's data.
 */
#include "UObject/TextBuffer.h"

#include "Serialization/Archive.h"
#include "UObject/NativeClass.h"

void UTextBuffer::Serialize(const TCHAR* InText, EVerbosityLevel::Type, const FName&) {
    if (InText && *InText) Text += InText;
}

void UTextBuffer::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    Ar << ReadPos << TopPos << Text;
}

IMPLEMENT_OBJECT_CLASS(UTextBuffer, u"/Script/CoreUObject", CLF_None) {}
