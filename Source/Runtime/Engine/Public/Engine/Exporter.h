// UExporter: the base of the objects that write assets and levels out as text or files. Each
// exporter names the class it can write and the file formats it offers.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/Object.h"

class UExporter : public UObject {
    DECLARE_OBJECT_CLASS(UExporter, UObject)
public:
    // True only when SupportedClass is set and Object is of it or a subclass.
    virtual bool SupportsObject(const UObject* Object) const;
    // The object part, then SupportedClass, FormatExtension, FormatDescription and
    // PreferredFormatIndex.
    void SerializeToArchive(FArchive& Ar) override;

    UClass* SupportedClass = nullptr;
    UObject* ExportRootScope = nullptr;
    TArray<FString> FormatExtension;
    TArray<FString> FormatDescription;
    int32 PreferredFormatIndex = 0;
    int32 TextIndent = 0;
    bool bText = false;
    bool bSelectedOnly = false;
    bool bForceFileOperations = false;
};
