// The contract by which network traffic names objects and names: the package map base that
// translates object references and names to and from a bit stream, the two bit-stream archives
// that hand every reference and name they meet to a package map, and the record of the last
// refused remote call. The connection-level package map of the networking layer derives from
// UPackageMap. Game thread only.
#pragma once

#include "UObject/Object.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"

// A 32-bit network identifier of an object: 0 names no object; the networking layer gives the
// other values their meaning.
struct FNetworkGUID {
    uint32 Value = 0;

    FNetworkGUID() = default;
    explicit FNetworkGUID(uint32 InValue) : Value(InValue) {}
    bool IsValid() const { return Value != 0; }
    bool operator==(const FNetworkGUID& Other) const { return Value == Other.Value; }
    bool operator!=(const FNetworkGUID& Other) const { return Value != Other.Value; }
};
FORCEINLINE uint32 GetTypeHash(const FNetworkGUID& Guid) { return Guid.Value; }

class UPackageMap : public UObject {
    DECLARE_OBJECT_CLASS(UPackageMap, UObject)

    // Names at or below this table index are the hard-coded names, sent as their index alone.
    static constexpr int32 MaxNetworkedHardcodedName = 410;

    // ---- Dispatch table: the slots after UObject's, in their fixed order ----
    // Writes a reference to the object ObjectName inside Outer under NetGUID. The base writes
    // nothing and answers false.
    virtual bool WriteObjectReference(FArchive& Ar, UObject* Outer, FNetworkGUID NetGUID, FString ObjectName); // 1
    // Reads or writes a reference to an object of Class; OutNetGUID (may be null) receives the
    // identifier used. The base touches nothing and answers false.
    virtual bool SerializeObjectReference(FArchive& Ar, UClass* Class, UObject*& Object,
                                          FNetworkGUID* OutNetGUID = nullptr);             // 2
    // One bit (hard-coded or not), then a hard-coded name's table index as an integer below
    // 411, or the plain text (archive string) and the 32-bit number. A loaded hard-coded name
    // has number 0. An archive that neither loads nor saves is left alone. Answers true; a
    // received index or text that names no valid name sets the archive's error and gives None.
    virtual bool SerializeNetworkName(FArchive& Ar, FName& Name);                          // 3
    // Slots the connection-level map gives meaning to; the base answers null, false or does
    // nothing.
    virtual UObject* ReservedQuery4() const { return nullptr; }                            // 4
    virtual bool ReservedQuery5() const { return false; }                                  // 5
    virtual void ReservedNotification6() {}                                                // 6
    virtual void ReservedNotification7() {}                                                // 7
    virtual void ReservedNotification8() {}                                                // 8
    virtual void ReservedNotification9() {}                                                // 9
    virtual void ReservedNotification10() {}                                               // 10
    virtual bool ReservedQuery11() const { return false; }                                 // 11
    virtual void ReservedNotification12() {}                                               // 12
    virtual UObject* ReservedQuery13() const { return nullptr; }                           // 13
    virtual bool ReservedQuery14() const { return false; }                                 // 14
};

// A bit reader whose object references and names go through a package map. The map is not
// owned and must outlive the reader; reading a reference or name without a map is fatal.
class FPackageMapBitReader : public FBitReader {
public:
    FPackageMapBitReader(UPackageMap* InPackageMap, const uint8* Src = nullptr, int64 CountBits = 0)
        : FBitReader(Src, CountBits), PackageMap(InPackageMap) {}

    // UPackageMap::SerializeObjectReference with the Object class and no identifier out.
    FArchive& SerializeObject(UObject*& Value) override;
    // UPackageMap::SerializeNetworkName.
    FArchive& SerializeName(FName& Value) override;

    UPackageMap* PackageMap;
};

// A bit writer whose object references and names go through a package map (not owned). A
// writer made without one must be given neither: that is fatal.
class FPackageMapBitWriter : public FBitWriter {
public:
    explicit FPackageMapBitWriter(int64 InMaxBits = 0, bool bInAllowResize = false)
        : FBitWriter(InMaxBits, bInAllowResize), PackageMap(nullptr) {}
    FPackageMapBitWriter(UPackageMap* InPackageMap, int64 InMaxBits = 0, bool bInAllowResize = false)
        : FBitWriter(InMaxBits, bInAllowResize), PackageMap(InPackageMap) {}

    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;

    UPackageMap* PackageMap;
};

// ---- The last refused remote call (one process-wide record, game thread) ----
// A call's dispatch resets the record, invokes the function, and reads a non-null record as the
// call having been refused by its validation function. Text must be a static string naming
// that function (the server function's name followed by "_Validate").
void SetRemoteCallValidationFailure(const TCHAR* Text);
void ResetLastRemoteCallFailure();
// The recorded text, or null when no failure is recorded.
const TCHAR* GetLastRemoteCallFailure();
