// UObjectBase: the record every reflected object begins with (dispatch pointer, flags, index
// in the global object array, class, name, outer) and its three virtual operations.
// Objects are created and changed on the game thread, or on the loading thread while they carry
// RF_AsyncLoading; flag words are plain reads and writes except the atomic forms below.
#pragma once

#include "CoreTypes.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class UPackage;
class FLinkerLoad;

class UObjectBase;
void AttachObjectToLinker(UObjectBase* Object, FLinkerLoad* Linker, int32 LinkerIndex, bool bDetachExisting);

class UObjectBase {
public:
    // Deferred form, used by native registration: the object joins the object array and the
    // name hash later, in CompleteRegistration.
    explicit UObjectBase(EObjectFlags InFlags);
    // Full form, used by object allocation: stores the record, adds RF_CreatedOffGameThread off
    // the game thread, then takes a slot in the global object array and enters the name hash.
    UObjectBase(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // Creation-path form, reached from the constructors of objects made by the creation path:
    // builds the full form from what AllocateOrReuseObject recorded for this memory on this
    // thread. Memory nobody recorded (an object on the stack) is left unregistered, with no class.
    UObjectBase();
    // Only when the object system is initialised, the object has a class and no fatal error is
    // being handled: leaves the name hash, becomes None and gives its slot back.
    virtual ~UObjectBase();

    // Registration steps of natively registered objects. The base versions do nothing /
    // complete the deferred record (package of PackageName as outer, class, name, slot, hash).
    virtual void RegisterPrerequisites() {}
    virtual void CompleteRegistration(UClass* InClass, const TCHAR* PackageName, const TCHAR* InName);

    FORCEINLINE EObjectFlags GetFlags() const { return EObjectFlags(ObjectFlags); }
    FORCEINLINE void SetFlagsTo(EObjectFlags NewFlags) { ObjectFlags = NewFlags & RF_AllFlags; }
    FORCEINLINE int32 GetUniqueID() const { return InternalIndex; }
    FORCEINLINE UClass* GetClass() const { return Class; }
    FORCEINLINE UObject* GetOuter() const { return Outer; }
    FORCEINLINE FName GetFName() const { return Name; }

    // Object memory comes from the object allocator, so that objects made by the creation path
    // and objects made with new are released the same way.
    static void* operator new(SIZE_T Size);
    static void* operator new(SIZE_T Size, void* Memory) { return Memory; }
    static void operator delete(void* Memory);
    static void operator delete(void*, void*) {}

    // Unhashes, stores the new name and (when not null) the new outer, hashes again.
    void SetNameAndOuter(FName NewName, UObject* NewOuter);
    // Records which linker and export the object came from (AttachObjectToLinker, Linker.h).
    void AttachToLinker(FLinkerLoad* Linker, int32 ExportIndex, bool bDetachExisting) {
        AttachObjectToLinker(this, Linker, ExportIndex, bDetachExisting);
    }

protected:
    // Storage of the object's flags; a 32-bit word of which only RF_AllFlags is used.
    uint32 ObjectFlags;

private:
    friend class FUObjectArray;
    friend class FObjectHashTables;
    // Emits tokens at the offsets of Class and Outer.
    friend class UClass;
    int32 InternalIndex;
    UClass* Class;
    FName Name;
    UObject* Outer;
};

// True once InitObjectSystemBase has run and until ShutdownObjectSystemBase.
bool UObjectInitialized();
// Set while the object system is retrieving the address of a class's dispatch table; object
// constructors other than the dispatch-table helper's then fail.
extern bool GIsRetrievingVTablePtr;
