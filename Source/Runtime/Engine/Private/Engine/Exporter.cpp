/*
 * Exporter classes put their default objects into a weak-pointer registry as they are built.
 * FindExporter checks an object and a file type against those defaults. It then makes a new
 * exporter of the class whose supported class lies nearest the object's class. ExportObjectToText
 * maps each live object's outer to its inners, asks a "copy" exporter to write the object, and
 * returns the text, or an empty string when no exporter fits.
 */
#include "Engine/Exporter.h"

#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/OutputDevice.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectArray.h"
#include "UObject/WeakObjectPtr.h"

IMPLEMENT_OBJECT_CLASS(UExporter, u"/Script/Engine", CLF_Abstract) {}

namespace {
// The default objects of the exporter classes. Entries of unloaded classes go stale and are
// dropped when another exporter registers.
TArray<FWeakObjectPtr>& ExporterRegistry() {
    // A function-local static exists from its first use, so default objects can register whenever
    // their constructors run.
    static TArray<FWeakObjectPtr> Registry;
    return Registry;
}

// Collects what an exporter writes.
class FExportTextOutput : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Collected += Text; }
    FString Collected;
};
}  // namespace

UExporter::UExporter(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // Only default objects register; exporters made by FindExporter do not.
    if (!HasAnyFlags(RF_ClassDefaultObject)) return;
    TArray<FWeakObjectPtr>& Registry = ExporterRegistry();
    Registry.RemoveAll([](const FWeakObjectPtr& Entry) { return !Entry.IsValid(); });
    Registry.Add(FWeakObjectPtr(this));
}

UExporter* UExporter::FindExporter(UObject* Object, const TCHAR* FileType) {
    if (!Object) return nullptr;
    TMap<UClass*, UClass*> ExporterForClass;
    for (const FWeakObjectPtr& Entry : ExporterRegistry()) {
        const UExporter* Default = static_cast<const UExporter*>(Entry.Get());
        if (!Default || !Default->SupportsObject(Object)) continue;
        for (const FString& Extension : Default->FormatExtension) {
            // File types are compared ignoring case, and "*" matches any type; for a given
            // supported class, a later registry entry replaces an earlier one.
            if (Extension.Equals(FileType, ESearchCase::IgnoreCase) || Extension == u"*") {
                ExporterForClass.Add(Default->SupportedClass, Default->GetClass());
            }
        }
    }
    // The object's own class is tried first, then its bases: for an object of class C derived from
    // B, an exporter for B wins over one for UObject.
    for (UClass* Class = Object->GetClass(); Class; Class = Class->GetSuperClass()) {
        if (UClass* const* ExporterClass = ExporterForClass.Find(Class)) {
            return static_cast<UExporter*>(StaticNewObject(*ExporterClass, GetTransientPackageObject()));
        }
    }
    return nullptr;
}

bool UExporter::ExportText(const FExportObjectInnerContext*, UObject*, const TCHAR*, FOutputDevice&, FOutputDevice*, uint32) {
    return false;
}

bool UExporter::SupportsObject(const UObject* Object) const {
    return SupportedClass && Object && Object->IsA(SupportedClass);
}

void UExporter::SerializeToArchive(FArchive& Ar) {
    Super::SerializeToArchive(Ar);
    // The class goes through the archive as a plain object; on load, anything that is not a UClass
    // becomes null.
    UObject* Class = SupportedClass;
    Ar << Class;
    if (Ar.IsLoading()) SupportedClass = dynamic_cast<UClass*>(Class);
    Ar << FormatExtension;
    Ar << FormatDescription;
    Ar << PreferredFormatIndex;
}

FExportObjectInnerContext::FExportObjectInnerContext() {
    FUObjectArray& Objects = GetObjectArray();
    for (int32 Index = 0; Index < Objects.GetObjectArrayNum(); ++Index) {
        UObject* Object = static_cast<UObject*>(Objects.IndexToObject(Index));
        // Empty slots, objects pending kill and class default objects are skipped; an object
        // without an outer is listed under no key.
        if (!Object || Object->IsPendingKill() || Object->HasAnyFlags(RF_ClassDefaultObject)) continue;
        if (UObject* Outer = Object->GetOuter()) ObjectToInnerMap.FindOrAdd(Outer).Add(Object);
    }
}

FString ExportObjectToText(UObject* Object) {
    FExportTextOutput Output;
    const FExportObjectInnerContext Context;
    if (UExporter* Exporter = UExporter::FindExporter(Object, u"copy")) {
        Exporter->bSelectedOnly = false;
        // The export runs whole and unindented; the indent is put back afterwards, but the other
        // settings are not.
        const int32 SavedIndent = Exporter->TextIndent;
        Exporter->TextIndent = 0;
        Exporter->ExportRootScope = nullptr;
        Exporter->ExportText(&Context, Object, u"copy", Output, WarningOutputDevice,
                             PPF_FullObjectNames | PPF_ClipboardCopy | PPF_DeepCompareObjects);
        Exporter->TextIndent = SavedIndent;
    }
    return Output.Collected;
}
