/*
 * Provides the archives that move UObject graphs through memory. FObjectWriter and FObjectReader
 * store object references as raw pointer values and names as raw table entries, so their bytes
 * only resolve in the process that wrote them. FDuplicateDataWriter and FDuplicateDataReader work
 * as a pair over a shared FDuplicatedObjectAnnotation. The writer creates each copy when a
 * reference into the copied tree is first met and records the source-to-copy link. The reader, run
 * over the same bytes, swaps each stored source address for its recorded copy.
 * FObjectAsPathProxyArchive writes references as path strings and resolves them on load.
 */
#include "Serialization/ObjectArchives.h"

#include "Misc/AssertionMacros.h"
#include "Misc/PackageName.h"
#include "Misc/RedirectCollector.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/LoadEntryPoints.h"
#include "Misc/StringAssetReference.h"
#include "UObject/Class.h"
#include "UObject/LazyObjectPtr.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectSerialization.h"
#include "UObject/Property.h"
#include "UObject/PropertyTag.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UniqueObjectIdTable.h"

#include <cstring>

namespace ObjectArchivesDetail {

// A name as the name-table index, the index again (display index) and the instance number.
void WriteRawName(FArchive& Ar, FName& Value) {
    // Three int32 values, 12 bytes per name, go out; ReadRawName consumes the same three, so
    // writer and reader stay in step even though the display index is not used on reading.
    int32 Index = Value.GetComparisonIndex();
    int32 DisplayIndex = Value.GetIndex();
    int32 Number = Value.GetNumber();
    Ar << Index << DisplayIndex << Number;
}

void ReadRawName(FArchive& Ar, FName& Value) {
    int32 Index = 0;
    int32 DisplayIndex = 0;
    int32 Number = 0;
    Ar << Index << DisplayIndex << Number;
    // The record is {index, number}; the values come from this process's own table, written by
    // the matching writer, so they name an existing entry.
    static_assert(sizeof(FName) == 2 * sizeof(int32), "FName is an index and a number");
    // The FName is rebuilt from the comparison index and the number only, laid in that order.
    const int32 Raw[2] = {Index, Number};
    std::memcpy(static_cast<void*>(&Value), Raw, sizeof(Raw));
}

// The pointer is stored as its integer value in sizeof(UPTRINT) bytes (8 on a 64-bit build),
// byte-swapped if the archive swaps; no object data is written.
void WriteRawPointer(FArchive& Ar, UObject* Value) {
    UPTRINT Raw = UPTRINT(Value);
    Ar.ByteOrderSerialize(&Raw, int32(sizeof(Raw)));
}

// Reverses WriteRawPointer; a stored zero gives nullptr.
UObject* ReadRawPointer(FArchive& Ar) {
    UPTRINT Raw = 0;
    Ar.ByteOrderSerialize(&Raw, int32(sizeof(Raw)));
    return reinterpret_cast<UObject*>(Raw);
}

// Used only for the fatal overread message, so a missing object prints as None instead of being
// dereferenced.
FString DescribeForOverread(const UObject* Object) {
    if (!Object) return FString(u"None");
    return Object->GetClassAndPathName();
}

} // namespace ObjectArchivesDetail

// ---- FArchiveUObject ----

FArchive& FArchiveUObject::SerializeStringAssetReference(FStringAssetReference& Value) {
    *this << Value.AssetLongPathname;
    // Reporting happens only on load and only while the redirect collector's hooks are on; saving
    // just writes the path.
    if (IsLoading() && GRedirectCollector.AreSoftReferenceHooksEnabled()) {
        // Cooks and redirect fix-ups learn which package files refer to which assets.
        FString LoadingFile;
        // The referring file comes from the linker of the object this thread is serializing; with
        // no such object or no linker, an empty file name is reported.
        if (UObject* Serialized = FObjectThreadContext::Get().SerializedObject) {
            if (FLinkerLoad* Linker = GetLinkerOfObject(Serialized)) LoadingFile = Linker->Filename;
        }
        GRedirectCollector.OnStringAssetReferenceSerialized(Value.AssetLongPathname, LoadingFile);
    }
    return *this;
}

FArchive& FArchiveUObject::SerializeAssetPtr(FAssetPtr& Value) {
    SerializeAssetPtrAsObject(*this, Value);
    return *this;
}

// Treats an asset pointer as a plain object reference. The live object goes through Ar's object
// operator, and the pointer is rebuilt from the result on load, or when a reference-modifying
// archive hands back a non-null object.
void FArchiveUObject::SerializeAssetPtrAsObject(FArchive& Ar, FAssetPtr& Value) {
    const bool bModifies = Ar.ModifiesReferences();
    // A collector that only reads references returns before touching Value.
    if (Ar.IsObjectReferenceCollector() && !bModifies) return;
    UObject* Object = Value.Get();
    Ar << Object;
    // On a plain save the pointer is left alone, and a modifying archive that returns null also
    // leaves it unchanged.
    if (Ar.IsLoading() || (Object && bModifies)) {
        if (Object) {
            Value = FAssetPtr(Object);
        } else {
            // A null load result clears the pointer rather than keeping its old path.
            Value.Reset();
        }
    }
}

FArchive& FArchiveUObject::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    SerializeLazyPtrAsObject(*this, Value);
    return *this;
}

// Same pattern as SerializeAssetPtrAsObject, but the lazy pointer is assigned the object directly.
void FArchiveUObject::SerializeLazyPtrAsObject(FArchive& Ar, FLazyObjectPtr& Value) {
    const bool bModifies = Ar.ModifiesReferences();
    if (Ar.IsObjectReferenceCollector() && !bModifies) return;
    UObject* Object = Value.Get();
    Ar << Object;
    if (Ar.IsLoading() || (Object && bModifies)) Value = Object;
}

namespace ObjectArchivesDetail {
// Round-trips only the unique id: on save it is written unchanged, on load it replaces the
// pointer's id.
void SerializeLazyId(FArchive& Ar, FLazyObjectPtr& Value) {
    FGuid Id = Value.GetUniqueID();
    Ar.SerializeGuid(Id);
    if (Ar.IsLoading()) Value.SetUniqueID(Id);
}
} // namespace ObjectArchivesDetail

// ---- FObjectWriter / FObjectReader ----

FObjectWriter::FObjectWriter(TArray<uint8>& InBytes) : FMemoryWriter(InBytes) {}

// The skip flags are set before SerializeToArchive so the object sees them from its first field; a
// null object leaves an empty writer for manual use.
FObjectWriter::FObjectWriter(UObject* Object, TArray<uint8>& InBytes, bool bIgnoreClassRef, bool bIgnoreArchetypeRef)
    : FMemoryWriter(InBytes) {
    bSkipClassReference = bIgnoreClassRef;
    bIgnoreArchetypeReferences = bIgnoreArchetypeRef;
    if (Object) Object->SerializeToArchive(*this);
}

FArchive& FObjectWriter::SerializeObject(UObject*& Value) {
    ObjectArchivesDetail::WriteRawPointer(*this, Value);
    return *this;
}

FArchive& FObjectWriter::SerializeName(FName& Value) {
    ObjectArchivesDetail::WriteRawName(*this, Value);
    return *this;
}

FArchive& FObjectWriter::SerializeStringAssetReference(FStringAssetReference& Value) {
    *this << Value.AssetLongPathname;
    return *this;
}

FArchive& FObjectWriter::SerializeAssetPtr(FAssetPtr& Value) {
    // Asset pointers are stored as their path text, which FObjectReader::SerializeAssetPtr turns
    // back into a reference.
    FString Path = Value.GetUniqueID().ToString();
    *this << Path;
    return *this;
}

FArchive& FObjectWriter::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    ObjectArchivesDetail::SerializeLazyId(*this, Value);
    return *this;
}

FString FObjectWriter::GetArchiveName() const { return FString(u"FObjectWriter"); }

FObjectReader::FObjectReader(const TArray<uint8>& InBytes) : FMemoryReader(InBytes) {}

FObjectReader::FObjectReader(UObject* Object, const TArray<uint8>& InBytes, bool bIgnoreClassRef, bool bIgnoreArchetypeRef)
    : FMemoryReader(InBytes) {
    bSkipClassReference = bIgnoreClassRef;
    bIgnoreArchetypeReferences = bIgnoreArchetypeRef;
    // Reading happens inside the constructor, so the bytes must have been produced with the same
    // two skip flags to stay aligned.
    if (Object) Object->SerializeToArchive(*this);
}

// The address was written by FObjectWriter and only resolves in the same process.
FArchive& FObjectReader::SerializeObject(UObject*& Value) {
    Value = ObjectArchivesDetail::ReadRawPointer(*this);
    return *this;
}

FArchive& FObjectReader::SerializeName(FName& Value) {
    ObjectArchivesDetail::ReadRawName(*this, Value);
    return *this;
}

FArchive& FObjectReader::SerializeStringAssetReference(FStringAssetReference& Value) {
    *this << Value.AssetLongPathname;
    return *this;
}

FArchive& FObjectReader::SerializeAssetPtr(FAssetPtr& Value) {
    FString Path;
    *this << Path;
    Value = FAssetPtr(FStringAssetReference(Path));
    return *this;
}

FArchive& FObjectReader::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    ObjectArchivesDetail::SerializeLazyId(*this, Value);
    return *this;
}

FString FObjectReader::GetArchiveName() const { return FString(u"FObjectReader"); }

// ---- FDuplicateDataWriter ----

FDuplicateDataWriter::FDuplicateDataWriter(FDuplicatedObjectAnnotation& InDuplicatedObjects, TArray<uint8>& InObjectData,
                                           UObject* SourceObject, UObject* DestObject, EObjectFlags InFlagMask,
                                           EObjectFlags InApplyFlags, FObjectInstancingGraph* InInstanceGraph,
                                           uint32 InPortFlags)
    : DuplicatedObjects(InDuplicatedObjects), ObjectData(InObjectData), FlagMask(InFlagMask),
      ApplyFlags(InApplyFlags), InstanceGraph(InInstanceGraph) {
    // Marked as a persistent saving archive, and PPF_Duplicating is always added to the caller's
    // port flags.
    bSaving = true;
    bPersistent = true;
    PortFlags = InPortFlags | PPF_Duplicating;
    // Seeding the root pair first lets GetDuplicatedObject find a copied outer for every object
    // inside the source tree.
    AddDuplicate(SourceObject, DestObject);
}

FArchive& FDuplicateDataWriter::SerializeObject(UObject*& Value) {
    // The lookup's result is discarded: the source address is what gets written, and
    // FDuplicateDataReader maps it to the recorded copy.
    GetDuplicatedObject(Value);
    ObjectArchivesDetail::WriteRawPointer(*this, Value);
    return *this;
}

FArchive& FDuplicateDataWriter::SerializeName(FName& Value) {
    ObjectArchivesDetail::WriteRawName(*this, Value);
    return *this;
}

FArchive& FDuplicateDataWriter::SerializeAssetPtr(FAssetPtr& Value) {
    FString Path = Value.GetUniqueID().ToString();
    *this << Path;
    return *this;
}

FArchive& FDuplicateDataWriter::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    FGuid Id = Value.GetUniqueID();
    // Only an existing copy is used, with no creation; a target outside the tree, or one not yet
    // copied, keeps the source's id.
    if (UObject* Source = Value.Get()) {
        // A reference into the copied tree lands on the copy, which gets an id of its own.
        if (UObject* Duplicate = GetDuplicatedObject(Source, false)) Id = FUniqueObjectIdTable::Get().GetOrCreateObjectId(Duplicate);
    }
    SerializeGuid(Id);
    return *this;
}

// Writes at Offset and grows ObjectData when the write runs past its end, so seeking back
// overwrites in place. For example, Offset 100 and Num 8 on a 104-byte buffer adds 4 bytes and
// leaves Offset at 108.
void FDuplicateDataWriter::Serialize(void* Data, int64 Num) {
    if (!Data || Num <= 0) return;
    const int64 End = Offset + Num;
    // The end is kept below 0x7FFFFFFE so the int32 cast in the growth call cannot overflow.
    check(Offset >= 0 && End <= int64(0x7FFFFFFE));
    if (End > ObjectData.Num()) ObjectData.AddUninitialized(int32(End - ObjectData.Num()));
    std::memcpy(ObjectData.GetData() + Offset, Data, SIZE_T(Num));
    Offset = End;
}

FString FDuplicateDataWriter::GetArchiveName() const { return FString(u"FDuplicateDataWriter"); }

// Returns the copy for Object, or null for a null, pending-kill or out-of-tree object.
UObject* FDuplicateDataWriter::GetDuplicatedObject(UObject* Object, bool bCreateIfMissing) {
    if (!Object || Object->IsPendingKill()) return nullptr;
    if (UObject* Existing = DuplicatedObjects.Get(Object).Duplicate) return Existing;
    // An object is copied only when its outer is (the root's copy is recorded from the start,
    // seeds are given), so references to anything outside the copied tree keep pointing at the
    // original: the walk up the outers ends at an object without outer, which has no copy.
    if (!bCreateIfMissing) return nullptr;
    // Recursion up the outer chain makes copies outermost first, so each new object is constructed
    // inside its outer's copy.
    UObject* DupOuter = GetDuplicatedObject(Object->GetOuter(), true);
    if (!DupOuter) return nullptr;
    // The copy keeps the source's class, name and archetype; its flags are the source flags masked
    // by FlagMask, plus ApplyFlags.
    UObject* Dup = StaticNewObject(Object->GetClass(), DupOuter, Object->GetFName(),
                                   EObjectFlags((Object->GetFlags() & FlagMask) | ApplyFlags), Object->GetArchetype(), true,
                                   InstanceGraph);
    // Recording the copy makes later references reuse it and queues the source so its data gets
    // written.
    AddDuplicate(Object, Dup);
    return Dup;
}

// Pre-creates copies of each field of Class, and for function fields also of their child fields;
// fields outside the copied tree come back null and are skipped.
void FDuplicateDataWriter::CreateDuplicatesForFields(UClass* Class) {
    if (!Class) return;
    for (UField* Field = Class->Children; Field; Field = Field->Next) {
        if (Field->GetClass()->HasAnyCastFlag(CASTCLASS_Function)) {
            for (UField* Inner = static_cast<UStruct*>(Field)->Children; Inner; Inner = Inner->Next) {
                GetDuplicatedObject(Inner, true);
            }
        }
        GetDuplicatedObject(Field, true);
    }
}

void FDuplicateDataWriter::AddDuplicate(UObject* SourceObject, UObject* DupObject) {
    if (DupObject && !DupObject->IsTemplate()) {
        // The copy is finished by post-load once every copy has read its data.
        DupObject->SetFlags(EObjectFlags(RF_NeedPostLoad | RF_NeedPostLoadSubobjects));
    }
    FDuplicatedObjectInfo Info;
    Info.Duplicate = DupObject;
    DuplicatedObjects.Add(SourceObject, Info);
    // Every recorded source, the root included, goes into UnserializedObjects so its data still
    // has to be written.
    UnserializedObjects.Add(SourceObject);
}

// ---- FDuplicateDataReader ----

FDuplicateDataReader::FDuplicateDataReader(FDuplicatedObjectAnnotation& InDuplicatedObjects,
                                           const TArray<uint8>& InObjectData, uint32 InPortFlags)
    : DuplicatedObjects(InDuplicatedObjects), ObjectData(InObjectData) {
    // Shares the writer's annotation, which must already hold every copy when reading starts.
    bLoading = true;
    bPersistent = true;
    PortFlags = InPortFlags | PPF_Duplicating;
}

FArchive& FDuplicateDataReader::SerializeObject(UObject*& Value) {
    UObject* Source = ObjectArchivesDetail::ReadRawPointer(*this);
    if (Source) {
        // A source with a recorded copy becomes that copy; anything else, such as an object
        // outside the copied tree, keeps its original address.
        UObject* Dup = DuplicatedObjects.Get(Source).Duplicate;
        Value = Dup ? Dup : Source;
    } else {
        Value = nullptr;
    }
    return *this;
}

FArchive& FDuplicateDataReader::SerializeName(FName& Value) {
    ObjectArchivesDetail::ReadRawName(*this, Value);
    return *this;
}

FArchive& FDuplicateDataReader::SerializeAssetPtr(FAssetPtr& Value) {
    FString Path;
    *this << Path;
    Value = FAssetPtr(FStringAssetReference(Path));
    return *this;
}

FArchive& FDuplicateDataReader::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    FGuid Id;
    SerializeGuid(Id);
    // A play-session copy refers to the session's own id of the object, the one its copy of
    // the object was given when written.
    if (PortFlags & PPF_DuplicatingForPlay) Id = RemapObjectGuidForPlayInstance(Id);
    // Only the id is set here; no object lookup happens.
    Value.SetUniqueID(Id);
    return *this;
}

void FDuplicateDataReader::Serialize(void* Data, int64 Num) {
    if (!Data || Num <= 0) return;
    // A read that starts before the data or ends past ObjectData is fatal and names the object and
    // property this thread is serializing. For example, Offset 100 and Num 8 on 104 bytes fails.
    if (Offset < 0 || Offset + Num > ObjectData.Num()) {
        const UObject* Serialized = FObjectThreadContext::Get().SerializedObject;
        const UProperty* Property = GetSerializedProperty();
        const FString PropertyText = Property ? Property->GetClassAndPathName() : FString(u"None");
        LowLevelFatalError(__FILE__, __LINE__, u"FDuplicateDataReader Overread. SerializedObject = %s SerializedProperty = %s",
                           *ObjectArchivesDetail::DescribeForOverread(Serialized), *PropertyText);
    }
    std::memcpy(Data, ObjectData.GetData() + Offset, SIZE_T(Num));
    Offset += Num;
}

FString FDuplicateDataReader::GetArchiveName() const { return FString(u"FDuplicateDataReader"); }

// ---- FObjectAsPathProxyArchive ----

FObjectAsPathProxyArchive::FObjectAsPathProxyArchive(FArchive& InInnerArchive, bool bInLoadIfFindFails)
    : FArchiveProxy(InInnerArchive), bLoadIfFindFails(bInLoadIfFindFails) {}

bool FObjectAsPathProxyArchive::IsLoadablePath(const FString& Path) {
    // A path must start with '/' and have at least one more character.
    if (Path.Len() < 2 || Path[0] != u'/') return false;
    // The package part ends at the first '.' or ':'; everything after names objects inside it.
    int32 PackageEnd = Path.Len();
    for (int32 i = 0; i < Path.Len(); ++i) {
        const TCHAR Ch = Path[i];
        if (Ch == u'.' || Ch == u':') {
            PackageEnd = i;
            break;
        }
    }
    // For example, "/Game/Maps/Level.Level:Actor" gives the package "/Game/Maps/Level" and the
    // tail ".Level:Actor".
    const FString PackageName = Path.Left(PackageEnd);
    // Only the content roots: no read-only roots (script, config, temp) and nothing that could
    // climb out of a root (".." and "\\" are illegal characters of a package name).
    if (!FPackageName::CheckLongPackageName(PackageName, false)) return false;
    // An empty folder name would map onto a different file than the text names.
    if (PackageName.Contains(u"//")) return false;
    // The tail may hold no separators or control characters, so it cannot name another folder or
    // file.
    for (int32 i = PackageEnd; i < Path.Len(); ++i) {
        const TCHAR Ch = Path[i];
        if (Ch == u'/' || Ch == u'\\' || Ch < 32) return false;
    }
    return true;
}

FArchive& FObjectAsPathProxyArchive::SerializeObject(UObject*& Value) {
    // On load an empty path gives null. Otherwise loaded objects in any package are searched
    // first, and a path is checked and loaded only when the search fails and loading is allowed.
    if (IsLoading()) {
        FString Path;
        InnerArchive << Path;
        Value = nullptr;
        if (Path.IsEmpty()) return *this;
        Value = StaticFindObject(UObject::StaticClass(), ANY_PACKAGE, *Path, false);
        if (!Value && bLoadIfFindFails && IsLoadablePath(Path)) {
            Value = StaticLoadObject(UObject::StaticClass(), nullptr, *Path);
        }
    } else {
        // Null is written as an empty string, which the load branch maps back to null.
        FString Path = Value ? Value->GetPathString() : FString();
        InnerArchive << Path;
    }
    return *this;
}

FArchive& FObjectAsPathProxyArchive::SerializeAssetPtr(FAssetPtr& Value) {
    // The helper's Ar << Object lands in this archive's SerializeObject, so asset and lazy
    // pointers are also carried as paths.
    FArchiveUObject::SerializeAssetPtrAsObject(*this, Value);
    return *this;
}

FArchive& FObjectAsPathProxyArchive::SerializeLazyObjectPtr(FLazyObjectPtr& Value) {
    FArchiveUObject::SerializeLazyPtrAsObject(*this, Value);
    return *this;
}

// ---- FArchiveCountMem ----

FArchiveCountMem::FArchiveCountMem(UObject* Object) {
    // Counting mode is set before serializing so the object reports sizes through CountBytes; Num
    // and Max only accumulate here.
    bCountingMemory = true;
    if (Object) Object->SerializeToArchive(*this);
}

void FArchiveCountMem::CountBytes(SIZE_T InNum, SIZE_T InMax) {
    Num += InNum;
    Max += InMax;
}

FString FArchiveCountMem::GetArchiveName() const { return FString(u"FArchiveCountMem"); }
