// Class objects: native registration and binding, the class tree, default objects and the
// class lookups.
#include "UObject/NativeClass.h"

#include "UObject/CoreUObjectReflection.h"

#include "HAL/CriticalSection.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "UObject/Interface.h"
#include "UObject/Linker.h"
#include "UObject/LinkerLoad.h"
#include "UObject/Package.h"
#include "UObject/Script.h"
#include "Misc/AssertionMacros.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <bit>
#include <cstddef>

// The reference collector handed to the UClass class itself during its registration and to any
// class default object that reaches OnPropertiesInitialized without one; it starts null, so until
// it is assigned those places store null.
FReferenceCollectorFn GClassObjectReferenceCollector = nullptr;

// ---- Registration ----

UClass* RegisterNativeClassObject(FNativeClassSlot& Slot, const TCHAR* PackageName, const FNativeClassParams& Params) {
    // The slot caches the class: a second call for the same slot returns the first object and
    // allocates nothing.
    if (Slot.Class != nullptr) return Slot.Class;
    // The memory comes from the object allocator and the class is built in place with the static
    // constructor, which already puts it in the class tree; InitializeNativeClass below then sets
    // its super and moves it in the tree.
    void* Memory = GUObjectAllocator.AllocateObjectMemory(sizeof(UClass), alignof(UClass), true);
    UClass* Class =
        ::new (Memory) UClass(EC_StaticConstructor, FName(Params.ClassName), Params.InstanceSize, Params.ClassFlags,
                              Params.CastFlags, Params.ConfigName, FW_NATIVE_CLASS_OBJECT_FLAGS,
                              Params.ClassConstructor, Params.VTableHelperCtor, Params.ReferenceCollector);
    // Stored before super and within are resolved: a nested request answers this object.
    Slot.Class = Class;
    UClass* Within = Params.GetWithinClass();
    UClass* Super = Params.GetSuperClass();
    // This sets the super, the within class and the prerequisites, then registers the class object
    // under the package and class names, all before any native functions are added.
    UClass::InitializeNativeClass(Super, Class, Within, PackageName, Params.ClassName);
    // The natives run last, so RegisterNativeFunction fills the table of a fully registered class;
    // UFunction::Bind later searches that table by name.
    if (Params.RegisterNatives) Params.RegisterNatives();
    return Class;
}

void UClass::InitializeNativeClass(UClass* SuperClass, UClass* Class, UClass* WithinClass, const TCHAR* PackageName,
                                   const TCHAR* ClassName) {
    // A class given itself as super is stored with no super, which keeps every walk up the super
    // chain from looping.
    Class->SetSuper(SuperClass == Class ? nullptr : SuperClass);
    Class->ClassWithin = WithinClass;
    Class->RegisterPrerequisites();
    RegisterNativeObject(Class, PackageName, ClassName);
}

// The check applies only while Object is the memory the current thread is constructing; for
// example, StructSize 48 against a native size of 64 is fatal, while 64 against 48 passes.
void NativeClassDetail::CheckNativeSizeFits(const UObject* Object, SIZE_T NativeSize) {
    const FObjectThreadContext::FPendingBase& Pending = FObjectThreadContext::Get().PendingBase;
    if (Pending.Memory == Object && Pending.Class != nullptr && SIZE_T(Pending.Class->StructSize) < NativeSize) {
        LowLevelFatalError(__FILE__, __LINE__, u"%s: the class's properties size %d is smaller than its native type (%d bytes)",
                           *Pending.Class->GetFName().ToString(), Pending.Class->StructSize, int32(NativeSize));
    }
}

void RegisterNativeFunction(UClass* Class, const ANSICHAR* Name, FNativeFuncPtr Thunk) {
    // Entries are appended without a duplicate check; UFunction::Bind uses the first entry whose
    // name matches.
    Class->NativeFunctionTable.Add(FNativeFunctionEntry{FName(Name), Thunk});
}

// The name argument is not used here. Every class made this way gets CLF_Native and alignment 1,
// and it keeps its config name as text until CompleteRegistration turns it into a name.
UClass::UClass(EStaticConstructor, FName, uint32 InSize, uint32 InClassFlags, uint64 InCastFlags,
               const TCHAR* InConfigName, EObjectFlags InFlags, FClassConstructorFn InClassConstructor,
               FVTableHelperCtorFn InVTableHelperCtor, FReferenceCollectorFn InReferenceCollector)
    : UStruct(EC_StaticConstructor, InFlags) {
    StructSize = int32(InSize);
    StructAlignment = 1;
    ClassFlags = InClassFlags | CLF_Native;
    CastFlags = InCastFlags;
    ConfigNameText = InConfigName;
    ClassConstructorFn = InClassConstructor;
    VTableHelperCtorFn = InVTableHelperCtor;
    ReferenceCollectorFn = InReferenceCollector;
    AddClassToTree(this);
}

// Unlike the other constructors, this one leaves the class out of the tree and sets no fields.
UClass::UClass(EStaticConstructor, EObjectFlags InFlags) : UStruct(EC_StaticConstructor, InFlags) {}

// Classes built through an initializer default to Object as their within class.
UClass::UClass(const FObjectInitializer& Initializer) : UStruct(Initializer) {
    ClassWithin = UObject::StaticClass();
    AddClassToTree(this);
}

UClass::UClass(FVTableHelper& Helper) : UStruct(Helper) { AddClassToTree(this); }

// Removal from the tree also sends the class's descendants to the pending list.
UClass::~UClass() { RemoveClassFromTree(this); }

void UClass::RegisterPrerequisites() {
    if (SuperStruct != nullptr) SuperStruct->RegisterPrerequisites();
}

// The config text becomes a name once and is then cleared, so a repeated call keeps the name. From
// the super, only class flags inside CLF_InheritedMask are copied, but every cast flag is copied.
void UClass::CompleteRegistration(UClass* InClass, const TCHAR* PackageName, const TCHAR* InName) {
    UStruct::CompleteRegistration(InClass, PackageName, InName);
    if (ConfigNameText != nullptr) {
        ConfigName = FName(ConfigNameText);
        ConfigNameText = nullptr;
    }
    if (UClass* SuperClass = GetSuperClass()) {
        ClassFlags |= SuperClass->ClassFlags & CLF_InheritedMask;
        CastFlags |= SuperClass->CastFlags;
    }
}

// A native class with no constructor is fatal at once. A class missing any of its three functions
// binds its super first, recursively, then copies only the functions it lacks, plus all of the
// super's cast flags. A constructor still missing at the end is fatal.
void UClass::Bind() {
    UStruct::Bind();
    if (ClassConstructorFn == nullptr && HasAnyFlags(RF_Native)) {
        LowLevelFatalError(__FILE__, __LINE__, u"Can't bind to native class %s", *GetPathString());
    }
    UClass* SuperClass = GetSuperClass();
    if (SuperClass != nullptr &&
        (ClassConstructorFn == nullptr || ReferenceCollectorFn == nullptr || VTableHelperCtorFn == nullptr)) {
        SuperClass->Bind();
        if (ClassConstructorFn == nullptr) ClassConstructorFn = SuperClass->ClassConstructorFn;
        if (ReferenceCollectorFn == nullptr) ReferenceCollectorFn = SuperClass->ReferenceCollectorFn;
        if (VTableHelperCtorFn == nullptr) VTableHelperCtorFn = SuperClass->VTableHelperCtorFn;
        CastFlags |= SuperClass->CastFlags;
    }
    if (ClassConstructorFn == nullptr) {
        LowLevelFatalError(__FILE__, __LINE__, u"Can't find ClassConstructor for class %s", *GetPathString());
    }
}

bool UClass::CanBind() const {
    // The walk Bind makes, without changing anything: a class missing any of its three
    // functions binds its super first and takes the constructor from it.
    for (const UClass* Class = this;;) {
        // Returns false exactly where Bind would stop on a fatal error. For example, class A has a
        // constructor but no collector, so Bind would bind its super B; if B is native with no
        // constructor, the answer is false.
        if (Class->ClassConstructorFn == nullptr && Class->HasAnyFlags(RF_Native)) return false;
        const UClass* SuperClass = Class->GetSuperClass();
        const bool bTakesFromSuper = SuperClass != nullptr && (Class->ClassConstructorFn == nullptr ||
                                                               Class->ReferenceCollectorFn == nullptr ||
                                                               Class->VTableHelperCtorFn == nullptr);
        if (!bTakesFromSuper) return Class->ClassConstructorFn != nullptr;
        Class = SuperClass;
    }
}

void UFunction::Bind() {
    UClass* Owner = UObject::FindOwningClass(this);
    // A function without FNF_Native always runs its script body through RunScriptBody.
    if (!(FunctionFlags & FNF_Native)) {
        NativeThunk = &UObject::RunScriptBody;
        return;
    }
    // A native function with no owning class, or with no table entry of its name, keeps whatever
    // thunk it already had.
    if (Owner == nullptr) return;
    for (const FNativeFunctionEntry& Entry : Owner->NativeFunctionTable) {
        if (Entry.Name == GetFName()) {
            NativeThunk = Entry.Pointer;
            return;
        }
    }
}

UStruct::UStruct(const FObjectInitializer& Initializer, UStruct* InSuperStruct, SIZE_T ParamsSize, SIZE_T Alignment)
    : UField(Initializer) {
    SuperStruct = InSuperStruct;
    // Size and alignment each come from the argument when it is nonzero, otherwise from the super,
    // otherwise 0 and 1. Alignment is raised to at least 1: a zero argument with no super gives 1.
    StructSize = ParamsSize ? int32(ParamsSize) : (InSuperStruct ? InSuperStruct->StructSize : 0);
    const int32 Align = Alignment ? int32(Alignment) : (InSuperStruct ? InSuperStruct->StructAlignment : 1);
    StructAlignment = Align < 1 ? 1 : Align;
}

UFunction::UFunction(const FObjectInitializer& Initializer, UFunction* InSuperFunction, uint32 InFunctionFlags,
                     uint16 InRepOffset, SIZE_T ParamsSize)
    : UStruct(Initializer, InSuperFunction,
              ParamsSize ? ParamsSize : (InSuperFunction ? InSuperFunction->StructSize : 0),
              InSuperFunction ? InSuperFunction->StructAlignment : 1) {
    // The alignment passed to UStruct is always the super function's alignment or 1; any explicit
    // alignment is ignored.
    FunctionFlags = InFunctionFlags;
    ReplicationOffset = InRepOffset;
}

// ---- Class tree ----

namespace ClassTreeDetail {

struct FEntry {
    // Super records the super the class had when it was inserted; removal walks up from this
    // record to fix the descendant counts.
    UClass* Class;
    UClass* Super;
};

// Depth-first pre-order entries: a class's descendants follow it, ClassTreeChildCount of them.
struct FClassTree {
    TArray<FEntry> Entries;
    // Pending holds classes whose super is itself pending or not yet in the tree; Insert moves
    // them in once that super arrives.
    TArray<UClass*> Pending;
    // One lock guards both arrays; only AddClassToTree and RemoveClassFromTree take it.
    FCriticalSection Lock;
};

FClassTree& Tree() {
    // The tree is allocated once and never freed, so class destructors that run late in shutdown
    // can still reach it.
    static FClassTree* Instance = new FClassTree();
    return *Instance;
}

bool IsInTree(const FClassTree& T, const UClass* Class) {
    const int32 Index = Class->ClassTreeIndex;
    // Indices go stale after removal, so an index alone does not prove membership: the entry at
    // that index must point back to the class.
    return Index >= 0 && Index < T.Entries.Num() && T.Entries[Index].Class == Class;
}

void Insert(FClassTree& T, UClass* Class) {
    UClass* Super = Class->GetSuperClass();
    // A class waits when its super is pending or missing from the tree; a class with no super
    // always goes in.
    if (T.Pending.Contains(Super) || (Super != nullptr && !IsInTree(T, Super))) {
        T.Pending.AddUnique(Class);
        return;
    }
    // A class with a super goes right after that super's last descendant: a super at index 2 with
    // 3 descendants gives index 6. A root class goes at the end.
    const int32 At = Super ? Super->ClassTreeIndex + Super->ClassTreeChildCount + 1 : T.Entries.Num();
    for (int32 Index = At; Index < T.Entries.Num(); ++Index) ++T.Entries[Index].Class->ClassTreeIndex;
    // Every class above the new one, all the way to the root, counts one more descendant.
    for (UClass* Above = Super; Above != nullptr; Above = Above->GetSuperClass()) ++Above->ClassTreeChildCount;
    Class->ClassTreeIndex = At;
    Class->ClassTreeChildCount = 0;
    T.Entries.Insert(FEntry{Class, Super}, At);

    // Waiting classes are collected first because each recursive Insert changes Pending. Each
    // child inserted then releases its own waiting children in turn.
    TArray<UClass*> Waiting;
    for (int32 Index = 0; Index < T.Pending.Num();) {
        if (T.Pending[Index]->GetSuperClass() == Class) {
            Waiting.Add(T.Pending[Index]);
            T.Pending.RemoveAt(Index);
        } else {
            ++Index;
        }
    }
    for (UClass* Child : Waiting) Insert(T, Child);
}

} // namespace ClassTreeDetail

void UClass::AddClassToTree(UClass* Class) {
    using namespace ClassTreeDetail;
    FClassTree& T = Tree();
    FScopeLock Guard(&T.Lock);
    // Adding a class that is already present or pending has no effect.
    if (IsInTree(T, Class) || T.Pending.Contains(Class)) return;
    Insert(T, Class);
}

void UClass::RemoveClassFromTree(UClass* Class) {
    using namespace ClassTreeDetail;
    FClassTree& T = Tree();
    FScopeLock Guard(&T.Lock);
    // A pending class is simply dropped. Its own pending children stay pending until it is added
    // again.
    if (T.Pending.Remove(Class) > 0) return;
    if (!IsInTree(T, Class)) return;
    // The class and its Count descendants are removed as one block. For example, with At 4 and
    // Count 2, entries 5 and 6 become pending, indices from 7 onward drop by 3, and every super
    // above loses 3 from its count.
    const int32 At = Class->ClassTreeIndex;
    const int32 Count = Class->ClassTreeChildCount;
    // The descendants wait for the class to come back.
    for (int32 Index = At + 1; Index <= At + Count; ++Index) T.Pending.Add(T.Entries[Index].Class);
    for (int32 Index = At + Count + 1; Index < T.Entries.Num(); ++Index)
        T.Entries[Index].Class->ClassTreeIndex -= Count + 1;
    UClass* Above = T.Entries[At].Super;
    for (; Above != nullptr; Above = Above->GetSuperClass()) Above->ClassTreeChildCount -= Count + 1;
    T.Entries.RemoveAt(At, Count + 1);
    // The class and its descendants keep their stale indices until they are added again.
}

// The class leaves the object hash and the tree while its super changes, and returns to both under
// the new super; its pending descendants return with it through Insert.
void UClass::SetSuper(UStruct* NewSuper) {
    UnhashObject(this);
    RemoveClassFromTree(this);
    UStruct::SetSuper(NewSuper);
    AddClassToTree(this);
    HashObject(this);
}

// ---- Default objects ----

UObject* UClass::EnsureDefaultObject(bool bCreateIfNeeded) {
    // An existing default object is returned as it is; with bCreateIfNeeded false, null can come
    // back.
    if (ClassDefaultObject != nullptr || !bCreateIfNeeded) return ClassDefaultObject;
    UObject* Parent = nullptr;
    if (UClass* SuperClass = GetSuperClass()) {
        // The super's default object is made first, recursively up the chain. A missing parent
        // fails for every class but Object, and only Object may have no super.
        CompleteDeferredObjectRegistration(SuperClass);
        Parent = SuperClass->EnsureDefaultObject();
        if (Parent == nullptr && this != UObject::StaticClass()) return nullptr;
    } else if (this != UObject::StaticClass()) {
        return nullptr;
    }
    if (HasAnyClassFlags(CLF_CompiledFromAsset) && PropertyChain == nullptr) {
        // The class's own fields still waiting for their bodies are read first: linking them
        // unread would give them no size or offset.
        if (FLinkerLoad* Linker = GetLinkerOfObject(this)) {
            for (UField* Field = Children; Field != nullptr; Field = Field->Next) {
                if (Field->GetOuter() == this && Field->HasAnyFlags(RF_NeedLoad)) Linker->Preload(Field);
            }
        }
        LinkProperties(true);
        // Linking may itself create the default object, so it is checked again before allocating.
        if (ClassDefaultObject != nullptr) return ClassDefaultObject;
    }
    bool bRecycled = false;
    UObject* Memory =
        AllocateOrReuseObject(this, GetOuter(), FName(), RF_Public | RF_ClassDefaultObject, false, &bRecycled);
    // The pointer is stored before the constructor runs, so code reached from the constructor sees
    // this object as the class's default.
    ClassDefaultObject = Memory;
    // A default object already standing under that name is adopted as it is: constructing over
    // a live object would wipe its record while it sits in the tables.
    if (!bRecycled) {
        FObjectInitializer Initializer(Memory, Parent, false, !HasAnyClassFlags(CLF_Native | CLF_Intrinsic));
        ClassConstructorFn(Initializer);
    }
    return ClassDefaultObject;
}

UObject* UClass::EnsureSuperDefaultObject() {
    UClass* SuperClass = GetSuperClass();
    if (SuperClass == nullptr) return nullptr;
    // The super's cached default object is used when present; otherwise it is created.
    return SuperClass->ClassDefaultObject ? SuperClass->ClassDefaultObject : SuperClass->EnsureDefaultObject();
}

void UClass::OnPropertiesInitialized() {
    UStruct::OnPropertiesInitialized();
    // A default object that is a class gets the global collector only when it has no collector of
    // its own.
    if (HasAnyFlags(RF_ClassDefaultObject) && ReferenceCollectorFn == nullptr)
        ReferenceCollectorFn = GClassObjectReferenceCollector;
}

void UStruct::FinishDestroy() {
    Bytecode.Empty();
    UField::FinishDestroy();
}

UScriptStruct* FindCoreUObjectStruct(const TCHAR* StructName) {
    static UObject* CorePackage = nullptr;
    // The package is found once and kept; while it is not found, each call looks it up again. The
    // struct itself is looked up on every call.
    if (CorePackage == nullptr)
        CorePackage = StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Script/CoreUObject"));
    return static_cast<UScriptStruct*>(
        StaticFindObjectFast(UScriptStruct::StaticClass(), CorePackage, FName(StructName)));
}

void UClass::FinishDestroy() {
    NetFields.Empty();
    // Only the pointer is dropped; the default object is not destroyed here.
    ClassDefaultObject = nullptr;
    Bytecode.Empty();
    UStruct::FinishDestroy();
}

bool UClass::Rename(const TCHAR* NewName, UObject* NewOuter, uint32 Flags) {
    if (!UStruct::Rename(NewName, NewOuter, Flags)) return false;
    if (ClassDefaultObject != nullptr) {
        // The default object follows the class to its new outer under the default-object name, and
        // only after the class rename succeeds; the result of this second rename is ignored.
        ClassDefaultObject->Rename(*MakeDefaultObjectName().ToString(), NewOuter, Flags);
    }
    return true;
}

void UClass::PostLoad() {
    UStruct::PostLoad();
    // The class binds once it is loaded; its super is post-loaded afterwards if it still needs it.
    Bind();
    if (UClass* SuperClass = GetSuperClass()) SuperClass->PostLoadIfNeeded();
}

namespace ClassServicesDetail {
class FClassRestoreState : public FRestoreForUObjectOverwrite {
public:
    // Captures the class's description before it is overwritten. The default object is kept only
    // for a class with a nonzero StructSize.
    explicit FClassRestoreState(UClass* InClass)
        : Class(InClass), Within(InClass->ClassWithin), GeneratedBy(InClass->ClassGeneratedBy),
          DefaultObject(InClass->StructSize ? InClass->ClassDefaultObject : nullptr),
          AbstractBit(InClass->ClassFlags & CLF_Abstract), Cast(InClass->CastFlags),
          Constructor(InClass->ClassConstructorFn), VTableHelper(InClass->VTableHelperCtorFn),
          Collector(InClass->ReferenceCollectorFn), NativeFunctions(InClass->NativeFunctionTable) {}
    // The abstract bit and the cast flags are added back to whatever flags the class holds at
    // restore time; the other class flags are not restored.
    void Restore() const override {
        Class->ClassWithin = Within;
        Class->ClassGeneratedBy = GeneratedBy;
        Class->ClassDefaultObject = DefaultObject;
        Class->ClassConstructorFn = Constructor;
        Class->VTableHelperCtorFn = VTableHelper;
        Class->ReferenceCollectorFn = Collector;
        Class->ClassFlags |= AbstractBit;
        Class->CastFlags |= Cast;
        Class->NativeFunctionTable = NativeFunctions;
    }

private:
    UClass* Class;
    UClass* Within;
    UObject* GeneratedBy;
    UObject* DefaultObject;
    uint32 AbstractBit;
    uint64 Cast;
    FClassConstructorFn Constructor;
    FVTableHelperCtorFn VTableHelper;
    FReferenceCollectorFn Collector;
    TArray<FNativeFunctionEntry> NativeFunctions;
};
} // namespace ClassServicesDetail

FRestoreForUObjectOverwrite* UClass::CaptureStateForOverwrite() {
    // The snapshot is heap-allocated here and handed to the caller.
    return new ClassServicesDetail::FClassRestoreState(this);
}

void UClass::ClearDescription(bool) {
    ClassConstructorFn = nullptr;
    VTableHelperCtorFn = nullptr;
    ReferenceCollectorFn = nullptr;
    UniqueNameCounter = 0;
    ClassFlags = 0;
    CastFlags = 0;
    ClassDefaultObject = nullptr;
    Children = nullptr;
    PropertyChain = nullptr;
    ReferenceChain = nullptr;
    DestructorChain = nullptr;
    ReplicatedElements.Empty();
    NetFields.Empty();
    Interfaces.Empty();
    NativeFunctionTable.Empty();
    Bytecode.Empty();
    ScriptObjectReferences.Empty();
    FunctionsByName.Empty();
    // Alignment is reset to 0, not the 1 the constructors set.
    StructAlignment = 0;
    // This goes through UClass::SetSuper, which rehashes the class and puts it at the tree's end
    // as a root; its descendants come back under it.
    SetSuper(nullptr);
}

// ---- Lookups ----

UFunction* UClass::FindFunctionEntry(FName Name, bool bIncludeSupers) const {
    // Without supers, only this class's own map is searched.
    if (!bIncludeSupers) {
        UFunction* const* Found = FunctionsByName.Find(Name);
        return Found ? *Found : nullptr;
    }
    for (const UClass* Class = this; Class != nullptr; Class = Class->GetSuperClass()) {
        if (UFunction* const* Found = Class->FunctionsByName.Find(Name)) return *Found;
        // A class's interfaces are searched, with their supers, before its own super. A function
        // named by an interface of a class therefore shadows a same-named function further up the
        // chain.
        for (const FInterfaceEntry& Entry : Class->Interfaces) {
            if (Entry.Class == nullptr) continue;
            if (UFunction* Found = Entry.Class->FindFunctionEntry(Name, true)) return Found;
        }
    }
    return nullptr;
}

namespace ClassServicesDetail {
bool IsUsableInterface(const UClass* InterfaceClass) {
    // Null, non-interface classes and the base Interface class itself never count as interfaces.
    return InterfaceClass != nullptr && InterfaceClass->HasAnyClassFlags(CLF_Interface) &&
           InterfaceClass->GetFName() != NAME_Interface;
}
} // namespace ClassServicesDetail

bool UClass::HasInterface(const UClass* InterfaceClass) const {
    if (!ClassServicesDetail::IsUsableInterface(InterfaceClass)) return false;
    for (const UClass* Class = this; Class != nullptr; Class = Class->GetSuperClass()) {
        for (const FInterfaceEntry& Entry : Class->Interfaces) {
            // Because DerivesFrom is used, an implemented interface that derives from the asked
            // one also matches.
            if (Entry.Class != nullptr && Entry.Class->DerivesFrom(InterfaceClass)) return true;
        }
    }
    return false;
}

void* UObject::FindInterfacePointer(const UObject* Object, const UClass* InterfaceClass) {
    if (Object == nullptr || !ClassServicesDetail::IsUsableInterface(InterfaceClass)) return nullptr;
    if (!InterfaceClass->HasAnyClassFlags(CLF_Native)) {
        // A script-defined interface has no native subobject, so the object itself stands for it
        // whenever its class implements the interface.
        return Object->GetClass()->HasInterface(InterfaceClass) ? const_cast<UObject*>(Object) : nullptr;
    }
    for (const UClass* Class = Object->GetClass(); Class != nullptr; Class = Class->GetSuperClass()) {
        for (const FInterfaceEntry& Entry : Class->Interfaces) {
            // Entries implemented by script are skipped, so only a natively implemented entry
            // gives an address: the object's address plus that entry's offset.
            if (!Entry.bImplementedByScript && Entry.Class != nullptr && Entry.Class->DerivesFrom(InterfaceClass)) {
                return reinterpret_cast<uint8*>(const_cast<UObject*>(Object)) + Entry.PointerOffset;
            }
        }
    }
    return nullptr;
}

bool UClass::SharesBaseWithOuterClass(const UObject* Object) const {
    // The outer must exist and be a class object; otherwise the answer is false.
    if (Object == nullptr || Object->GetOuter() == nullptr || !HasAnyCastFlags(Object->GetOuter(), CASTCLASS_Class))
        return false;
    const UClass* C = Object->GetOuter()->GetClass();
    const UClass* T = this;
    // True when either class derives from the other, or when C derives from any super of this
    // class, walked upward from the nearest.
    if (T->DerivesFrom(C)) return true;
    if (C->DerivesFrom(T)) return true;
    for (const UClass* Super = T->GetSuperClass(); Super != nullptr; Super = Super->GetSuperClass()) {
        if (C->DerivesFrom(Super)) return true;
    }
    return false;
}

// ---- The object system's own classes ----

namespace ClassServicesDetail {
// The interpreter's handlers are native functions of the Object class.
void RegisterObjectClassNatives() { AddScriptNativesToClass(UObject::StaticClass()); }
} // namespace ClassServicesDetail

IMPLEMENT_OBJECT_CLASS_NATIVES(UObject, u"/Script/CoreUObject", 0x101, CASTCLASS_None, u"Engine",
                               &ClassServicesDetail::RegisterObjectClassNatives) {
    UClass* Class = Builder.GetClass();
    Class->ClassFlags |= 0x20000081;
    // The package and its types first, as for every class of the package; then the function.
    BuildCoreUObjectPackage();
    UFunction* Ubergraph = BuildObjectExecuteUbergraph();
    // The ubergraph goes at the head of Children, and into FunctionsByName so that
    // FindFunctionEntry can find it.
    Ubergraph->Next = Class->Children;
    Class->Children = Ubergraph;
    Class->FunctionsByName.Add(Ubergraph->GetFName(), Ubergraph);
}
IMPLEMENT_OBJECT_CLASS_EX(UField, u"/Script/CoreUObject", 0x10000001, CASTCLASS_Field, u"Engine") {}
IMPLEMENT_OBJECT_CLASS_EX(UStruct, u"/Script/CoreUObject", 0x10000000, CASTCLASS_Struct, u"Engine") {}
IMPLEMENT_OBJECT_CLASS_EX(UScriptStruct, u"/Script/CoreUObject", 0x10000000, CASTCLASS_ScriptStruct, u"Engine") {}
IMPLEMENT_OBJECT_CLASS_EX(UFunction, u"/Script/CoreUObject", 0x10000000, CASTCLASS_Function, u"Engine") {}
IMPLEMENT_OBJECT_CLASS_EX(UDelegateFunction, u"/Script/CoreUObject", 0x10000000, CASTCLASS_DelegateFunction,
                          u"Engine") {}
IMPLEMENT_OBJECT_CLASS_EX(UClass, u"/Script/CoreUObject", 0x10000000, CASTCLASS_Class, u"Engine") {
    // The UClass class uses the global class collector, and the reference tokens for the field,
    // struct and class layouts are emitted on it.
    Builder.GetClass()->ReferenceCollectorFn = GClassObjectReferenceCollector;
    EmitObjectSystemNativeReferenceTokens(UField::StaticClass(), UStruct::StaticClass(), Builder.GetClass());
}
IMPLEMENT_OBJECT_CLASS_EX(UPackage, u"/Script/CoreUObject", CLF_Intrinsic, CASTCLASS_Package, u"Engine") {
    UMetaData* UPackage::*Member = &UPackage::MetaData;
    // The token's offset is the member pointer's bits read as a ptrdiff_t and narrowed to int32.
    Builder.GetClass()->EmitObjectToken(int32(std::bit_cast<std::ptrdiff_t>(Member)), u"MetaData");
}

// ---- Configuration file of a class ----

FString UObject::GetConfigName() const {
    const FName Name = GetClass()->ConfigName;
    if (Name.IsNone()) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"UObject::GetConfigName() called on class with config name 'None'. Class flags = %d",
                           int32(GetClass()->ClassFlags));
        // Reached only if the fatal error returns.
        return FString();
    }
    const FString Text = Name.ToString();
    // Engine, Game and Input map to the global file names.
    if (Text.Equals(u"Engine")) return GEngineIni;
    if (Text.Equals(u"Game")) return GGameIni;
    if (Text.Equals(u"Input")) return GInputIniFile;
    // No editor in this build: the editor configurations have no files.
    if (Text.Equals(u"Editor") || Text.Equals(u"EditorSettings") || Text.Equals(u"EditorLayout") ||
        Text.Equals(u"EditorKeyBindings")) {
        return GEditorIni;
    }
    FString FileName;
    // Any other config name is loaded as a global configuration file in the generated config
    // directory, and the file name is passed back.
    FConfigCacheIni::LoadGlobalIni(FileName, *Text, nullptr, false, false, true, *FPaths::GeneratedConfigDir());
    return FileName;
}

IMPLEMENT_OBJECT_CLASS(UInterface, u"/Script/CoreUObject", 0x10004001) {}
