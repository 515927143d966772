/*
 * The package map base class and the bit archives that hand it object references and names, plus a
 * process-wide slot for the text of the last remote-call validation failure. SerializeNetworkName
 * writes one bit that picks the form: a bounded index for names at or below
 * MaxNetworkedHardcodedName, or the plain string followed by the number. The bit reader and writer
 * route their object and name overloads through the package map, so a map must be attached before
 * either archive sees such a value.
 */
#include "UObject/CoreNet.h"

#include "Misc/AssertionMacros.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClass.h"

// Intrinsic, transient and abstract: the networking layer makes the maps that are used.
IMPLEMENT_OBJECT_CLASS_EX(UPackageMap, u"/Script/CoreUObject", 0x10000009, CASTCLASS_None, u"Engine") {}

// The base map leaves the archive and arguments untouched and reports failure by returning false,
// as SerializeObjectReference does below.
bool UPackageMap::WriteObjectReference(FArchive&, UObject*, FNetworkGUID, FString) { return false; }

bool UPackageMap::SerializeObjectReference(FArchive&, UClass*, UObject*&, FNetworkGUID*) { return false; }

// The result is always true; a malformed read is reported through the archive's error flag and
// leaves Name as the default name.
bool UPackageMap::SerializeNetworkName(FArchive& Ar, FName& Name) {
    // The bounded integer's maximum: indices 0..410 fit in 9 bits.
    constexpr uint32 HardcodedIndexLimit = uint32(MaxNetworkedHardcodedName) + 1;
    // An archive that is neither loading nor saving passes through with nothing read or written.
    if (Ar.IsLoading()) {
        uint8 bHardcoded = 0;
        Ar.SerializeBits(&bHardcoded, 1);
        if (bHardcoded) {
            uint32 Index = 0;
            Ar.SerializeInt(Index, HardcodedIndexLimit);
            // The index comes from a peer: most slots below the limit hold no name, and a name
            // made from an empty slot would be read through a null entry.
            const FName Received{EName(int32(Index))};
            // IsError is tested as well because a failed bit read can leave Index holding a value
            // that was never sent.
            if (Ar.IsError() || FName::GetEntry(Received) == nullptr) {
                Ar.SetError();
                Name = FName();
            } else {
                Name = Received;
            }
        } else {
            FString Text;
            int32 Number = 0;
            Ar << Text;
            Ar << Number;
            // A name's stored text has at most NAME_SIZE - 1 characters.
            if (Ar.IsError() || Text.Len() >= NAME_SIZE) {
                Ar.SetError();
                Name = FName();
            } else {
                // Add mode creates the name if it is not yet in the table, so any peer-supplied
                // text under NAME_SIZE characters becomes a name.
                FName::InitFromWide(Name, *Text, Number, ENameFindMode::Add, false);
            }
        }
    } else if (Ar.IsSaving()) {
        uint8 bHardcoded = Name.GetComparisonIndex() <= MaxNetworkedHardcodedName ? 1 : 0;
        Ar.SerializeBits(&bHardcoded, 1);
        if (bHardcoded) {
            uint32 Index = uint32(Name.GetComparisonIndex());
            Ar.SerializeInt(Index, HardcodedIndexLimit);
        } else {
            // Text and number are sent separately so that the loading side can rebuild the name
            // with InitFromWide from both parts.
            FString Text = Name.GetPlainNameString();
            int32 Number = Name.GetNumber();
            Ar << Text;
            Ar << Number;
        }
    }
    return true;
}

// The expected class is always UObject and no GUID is asked for; a missing package map stops in
// checkf instead of dereferencing null.
FArchive& FPackageMapBitReader::SerializeObject(UObject*& Value) {
    checkf(PackageMap != nullptr, u"A bit reader without a package map was given an object reference.");
    PackageMap->SerializeObjectReference(*this, UObject::StaticClass(), Value, nullptr);
    return *this;
}

FArchive& FPackageMapBitReader::SerializeName(FName& Value) {
    checkf(PackageMap != nullptr, u"A bit reader without a package map was given a name.");
    PackageMap->SerializeNetworkName(*this, Value);
    return *this;
}

FArchive& FPackageMapBitWriter::SerializeObject(UObject*& Value) {
    checkf(PackageMap != nullptr, u"A bit writer without a package map was given an object reference.");
    PackageMap->SerializeObjectReference(*this, UObject::StaticClass(), Value, nullptr);
    return *this;
}

FArchive& FPackageMapBitWriter::SerializeName(FName& Value) {
    checkf(PackageMap != nullptr, u"A bit writer without a package map was given a name.");
    PackageMap->SerializeNetworkName(*this, Value);
    return *this;
}

namespace CoreNetDetail {
// Only the pointer is stored, so the text passed in must stay valid for as long as it may be read
// back.
const TCHAR* GLastRemoteCallFailure = nullptr;
}

void SetRemoteCallValidationFailure(const TCHAR* Text) { CoreNetDetail::GLastRemoteCallFailure = Text; }
// Clearing to null lets a caller tell that no failure has been recorded since the reset.
void ResetLastRemoteCallFailure() { CoreNetDetail::GLastRemoteCallFailure = nullptr; }
const TCHAR* GetLastRemoteCallFailure() { return CoreNetDetail::GLastRemoteCallFailure; }
