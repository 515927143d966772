// UExporter: the base of the objects that write assets and levels out as text or files. Each
// exporter names the class it can write and the file formats it offers.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/Object.h"

class FOutputDevice;

// Which live objects lie directly inside which, taken once from every object that is neither
// pending kill nor a default object; lists keep the object array's order.
struct FExportObjectInnerContext {
    FExportObjectInnerContext();
    TMap<UObject*, TArray<UObject*>> ObjectToInnerMap;
};

class UExporter : public UObject {
    DECLARE_OBJECT_CLASS(UExporter, UObject)
public:
    // A class's default object joins the exporters FindExporter chooses from.
    explicit UExporter(const FObjectInitializer& Initializer);

    // A new exporter (in the transient package) of the class registered for the most derived
    // class of Object's class chain that some exporter supports with FileType (ignoring case) or
    // "*". Null when none fits.
    static UExporter* FindExporter(UObject* Object, const TCHAR* FileType);

    // Writes Object as text of Type to Out; false when this exporter cannot.
    virtual bool ExportText(const FExportObjectInnerContext* Context, UObject* Object, const TCHAR* Type,
                            FOutputDevice& Out, FOutputDevice* Warn, uint32 PortFlags);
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

// Object as text in the "copy" format, as the clipboard holds it; empty when no exporter fits.
FString ExportObjectToText(UObject* Object);
