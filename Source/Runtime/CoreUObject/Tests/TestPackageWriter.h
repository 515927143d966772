// A package file writer for tests and benchmarks: lays out a small real package (summary,
// name, import and export tables, then the export bodies) with the engine's own saving
// serializers, so that the loading linker can read it back. Tests then corrupt the bytes at the
// recorded positions.
#pragma once

#include "Serialization/MemoryWriter.h"
#include "UObject/ObjectResource.h"
#include "UObject/PackageFileSummary.h"

#include <string>
#include <unordered_map>

namespace PackageWriterTest {

// Where the writer put each part, for tests that damage one of them.
struct FPackageLayout {
    int64 NameOffset = 0;
    int64 ImportOffset = 0;
    int64 ExportOffset = 0;
    int64 ExportEntrySize = 0;
    int64 HeaderSize = 0;
    TArray<int64> BodyOffsets;
};

class FTestPackage {
public:
    FTestPackage() {
        Summary.Tag = PACKAGE_FILE_TAG;
        Summary.FileVersion = FArchiveVersions::PackageFileVersion;
        Summary.LicenseeVersion = FArchiveVersions::LicenseeVersion;
        Summary.PackageFlags = PackageFlagFilterEditorOnly;
        Summary.Guid = FGuid(1, 2, 3, 4);
        Intern(FName()); // "None" first, as saved packages have it
    }

    // The name-table index of Name's text (added when new); numbers live in the references.
    int32 Intern(FName Name) {
        const FString Plain = Name.IsNone() ? FString(u"None") : Name.GetPlainNameString();
        const auto Found = NameIndices.try_emplace(std::u16string(*Plain, size_t(Plain.Len())), Names.Num());
        if (Found.second) Names.Add(Plain);
        return Found.first->second;
    }

    int32 AddImport(const TCHAR* ClassPackage, const TCHAR* ClassName, int32 OuterIndex, const TCHAR* ObjectName) {
        FObjectImport Import;
        Import.ClassPackage = FName(ClassPackage);
        Import.ClassName = FName(ClassName);
        Import.OuterIndex = OuterIndex;
        Import.ObjectName = FName(ObjectName);
        return -(Imports.Add(Import) + 1); // the package index of the new import
    }

    int32 AddExport(int32 ClassIndex, int32 OuterIndex, const TCHAR* ObjectName, uint32 Flags = 0x1,
                    TArray<uint8> Body = TArray<uint8>(), int32 SuperIndex = 0) {
        FObjectExport Export;
        Export.ClassIndex = ClassIndex;
        Export.SuperIndex = SuperIndex;
        Export.OuterIndex = OuterIndex;
        Export.ObjectName = FName(ObjectName);
        Export.ObjectFlags = Flags;
        Exports.Add(Export);
        Bodies.Add(Body);
        return Exports.Num(); // the package index of the new export
    }

    // Body pieces in the linker's encodings.
    static void PutInt(TArray<uint8>& Body, int32 Value) {
        for (int32 i = 0; i < 4; ++i) Body.Add(uint8(uint32(Value) >> (8 * i)));
    }
    void PutName(TArray<uint8>& Body, FName Name) {
        PutInt(Body, Intern(Name));
        PutInt(Body, Name.GetNumber());
    }

    TArray<uint8> Build(FPackageLayout* OutLayout = nullptr) {
        for (FObjectImport& Import : Imports) {
            Intern(Import.ClassPackage);
            Intern(Import.ClassName);
            Intern(Import.ObjectName);
        }
        for (FObjectExport& Export : Exports) Intern(Export.ObjectName);

        TArray<uint8> Bytes;
        FNameMappingWriter Ar(Bytes, *this);
        Ar.SetPackageFileVersion(Summary.FileVersion);
        Ar.bForceByteSwapping = bByteSwapped;
        FPackageLayout Layout;

        Summary.NameCount = Names.Num();
        Summary.ImportCount = Imports.Num();
        Summary.ExportCount = Exports.Num();
        Summary.Serialize(Ar); // placeholder, written again once the positions are known

        Summary.NameOffset = int32(Ar.Tell());
        for (FString& Name : Names) Ar << Name;
        Summary.ImportOffset = int32(Ar.Tell());
        for (FObjectImport& Import : Imports) Ar << Import;
        Summary.ExportOffset = int32(Ar.Tell());
        for (FObjectExport& Export : Exports) Ar << Export;
        Summary.TotalHeaderSize = int32(Ar.Tell());
        for (int32 i = 0; i < Exports.Num(); ++i) {
            Exports[i].SerialOffset = int32(Ar.Tell());
            Exports[i].SerialSize = Bodies[i].Num();
            Layout.BodyOffsets.Add(Ar.Tell());
            if (Bodies[i].Num() > 0) Ar.Serialize(Bodies[i].GetData(), Bodies[i].Num());
        }
        Summary.BulkDataStartOffset = Ar.Tell();

        Ar.Seek(0);
        Summary.Serialize(Ar);
        Ar.Seek(Summary.ExportOffset);
        for (FObjectExport& Export : Exports) Ar << Export;

        Layout.NameOffset = Summary.NameOffset;
        Layout.ImportOffset = Summary.ImportOffset;
        Layout.ExportOffset = Summary.ExportOffset;
        Layout.ExportEntrySize = Exports.Num() ? (Summary.TotalHeaderSize - Summary.ExportOffset) / Exports.Num() : 0;
        Layout.HeaderSize = Summary.TotalHeaderSize;
        if (OutLayout) *OutLayout = Layout;
        return Bytes;
    }

    FPackageFileSummary Summary;
    // Write every multi-byte value in the other byte order.
    bool bByteSwapped = false;
    TArray<FString> Names;
    TArray<FObjectImport> Imports;
    TArray<FObjectExport> Exports;
    TArray<TArray<uint8>> Bodies;

private:
    // Keyed case-sensitively: the table keeps each spelling of a text.
    std::unordered_map<std::u16string, int32> NameIndices;

    // Saves names as the two integers of a name reference into this package's table.
    class FNameMappingWriter : public FMemoryWriter {
    public:
        FNameMappingWriter(TArray<uint8>& InBytes, FTestPackage& InPackage) : FMemoryWriter(InBytes, true), Package(InPackage) {}
        FArchive& SerializeName(FName& Value) override {
            int32 Index = Package.Intern(Value);
            int32 Number = Value.GetNumber();
            return *this << Index << Number;
        }

    private:
        FTestPackage& Package;
    };
};

} // namespace PackageWriterTest
