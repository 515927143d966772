#include "UObject/TextBuffer.h"

#include "Serialization/Archive.h"

UClass* UTextBuffer::PrivateStaticClass = nullptr;

void UTextBuffer::Serialize(const TCHAR* InText, EVerbosityLevel::Type, const FName&) {
    if (InText && *InText) Text += InText;
}

void UTextBuffer::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    Ar << ReadPos << TopPos << Text;
}
