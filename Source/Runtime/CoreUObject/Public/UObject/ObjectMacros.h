// Object flags and the small shared vocabulary of the object system. Light: included by
// every object header.
#pragma once

#include "CoreTypes.h"

class UObject;
class UClass;

// The object flags. Only the low 24 bits are used; every clearing operation masks the word to
// them. The values are fixed because export records of package files store the subset
// RF_Load of an object's flags.
enum EObjectFlags : uint32 {
    RF_NoFlags = 0x00000000,
    RF_Public = 0x00000001,
    RF_Standalone = 0x00000002,
    RF_Native = 0x00000004,
    RF_Transactional = 0x00000008,
    RF_ClassDefaultObject = 0x00000010,
    RF_ArchetypeObject = 0x00000020,
    RF_Transient = 0x00000040,
    RF_RootSet = 0x00000080,
    RF_Unreachable = 0x00000100,
    RF_TagGarbageTemp = 0x00000200,
    RF_NeedLoad = 0x00000400,
    RF_AsyncLoading = 0x00000800,
    RF_NeedPostLoad = 0x00001000,
    RF_NeedPostLoadSubobjects = 0x00002000,
    RF_PendingKill = 0x00004000,
    RF_BeginDestroyed = 0x00008000,
    RF_FinishDestroyed = 0x00010000,
    RF_Regenerating = 0x00020000,
    RF_DefaultSubObject = 0x00040000,
    RF_WasLoaded = 0x00080000,
    RF_SkipTextExport = 0x00100000,
    RF_LoadCompleted = 0x00200000,
    RF_InheritableTemplate = 0x00400000,
    RF_CreatedOffGameThread = 0x00800000,

    // The 24 bits in use.
    RF_AllFlags = 0x00FFFFFF,
    // What export records of a package file keep of an object's flags.
    RF_Load = RF_Public | RF_Standalone | RF_Native | RF_Transactional | RF_ClassDefaultObject |
              RF_ArchetypeObject | RF_DefaultSubObject | RF_SkipTextExport | RF_InheritableTemplate,
};

FORCEINLINE constexpr EObjectFlags operator|(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) | uint32(B)); }
FORCEINLINE constexpr EObjectFlags operator&(EObjectFlags A, EObjectFlags B) { return EObjectFlags(uint32(A) & uint32(B)); }
FORCEINLINE constexpr EObjectFlags operator~(EObjectFlags A) { return EObjectFlags(~uint32(A) & uint32(RF_AllFlags)); }
FORCEINLINE EObjectFlags& operator|=(EObjectFlags& A, EObjectFlags B) { return A = A | B; }
FORCEINLINE EObjectFlags& operator&=(EObjectFlags& A, EObjectFlags B) { return A = A & B; }

static_assert(RF_Load == 0x54003F, "package files store exactly these flag bits");

// The outer argument of StaticFindObject that means "in any package"; never a real object.
#define ANY_PACKAGE ((UObject*)-1)

// ---- Flags of the reflected type records. The values are stored in package files. ----

// Struct flags of a script struct.
enum EStructFlags : uint32 {
    SF_NoFlags = 0x00000000,
    SF_Native = 0x00000001,
    SF_NativeIdentical = 0x00000002,
    SF_Atomic = 0x00000010,
    SF_SerializeUntagged = 0x00000020,
    SF_NativeReferences = 0x00000040,
    SF_NativeNetSerialize = 0x00000400,
    SF_NativeSerialize = 0x00000800,
    SF_NativeCopy = 0x00001000,
    SF_PlainOldData = 0x00002000,
    SF_NoDestructor = 0x00004000,
    SF_ZeroConstructor = 0x00008000,
    SF_NativeExportText = 0x00010000,
    SF_NativeImportText = 0x00020000,
    SF_NativePostSerialize = 0x00040000,
    SF_NativeMismatchedTag = 0x00080000,
    SF_NativeNetDeltaSerialize = 0x00100000,
    // Loading a struct keeps only these bits before it binds its native operations again: the
    // others are derived from those operations.
    SF_KeptOnLoadMask = 0xFFE003BD,
};

// Function flags. The values are stored in package files; registration passes unnamed bits
// through.
enum EFunctionFlags : uint32 {
    FNF_None = 0x00000000,
    // Overrides nothing and cannot be overridden: calls bind to it directly.
    FNF_Final = 0x00000001,
    // Called on a peer: FNF_NetServer, FNF_NetClient or FNF_NetMulticast says which.
    FNF_Net = 0x00000040,
    FNF_NetReliable = 0x00000080,
    // May be called by name from a command line.
    FNF_Exec = 0x00000200,
    FNF_Native = 0x00000400,
    // Raised by native code, implemented (or overridden) by script.
    FNF_Event = 0x00000800,
    // Runs without an object: the context is the class default object.
    FNF_Static = 0x00002000,
    FNF_NetMulticast = 0x00004000,
    FNF_Public = 0x00020000,
    FNF_NetServer = 0x00200000,
    FNF_HasOutParams = 0x00400000,
    FNF_HasDefaults = 0x00800000,
    FNF_NetClient = 0x01000000,
    // Script may call it.
    FNF_ScriptCallable = 0x04000000,
    // Script may implement it.
    FNF_ScriptEvent = 0x08000000,
    // Does not change the object it runs on.
    FNF_Const = 0x40000000,
    // Any of the three remote kinds.
    FNF_NetKinds = FNF_NetServer | FNF_NetClient | FNF_NetMulticast,
};

// Class flags tested or set by the object system; registration passes the others through.
enum EClassFlags : uint32 {
    CLF_None = 0x00000000,
    CLF_Abstract = 0x00000001,
    // Objects of the class are never saved: they get RF_Transient unless they are archetypes.
    CLF_Transient = 0x00000008,
    CLF_Native = 0x00000080,
    CLF_PerObjectConfig = 0x00000400,
    CLF_Interface = 0x00004000,
    // Where the class's CPF_Config properties live: CLF_Config says it has any; settings
    // objects save CLF_DefaultConfig classes to the default ini and CLF_GlobalUserConfig ones
    // to the user ini; CLF_ConfigDoNotCheckDefaults saves inherited values even when they equal
    // the parent's defaults.
    CLF_DefaultConfig = 0x00000002,
    CLF_Config = 0x00000004,
    CLF_GlobalUserConfig = 0x08000000,
    CLF_ConfigDoNotCheckDefaults = 0x40000000,
    CLF_CompiledFromAsset = 0x00040000,
    // Every reference to an object of the class is an instancing reference.
    CLF_DefaultToInstanced = 0x00200000,
    // The class's reference token stream is complete; it is never rebuilt.
    CLF_TokenStreamAssembled = 0x00400000,
    // Instances hold instanced references to subobjects.
    CLF_HasInstancedReference = 0x00800000,
    CLF_Deprecated = 0x02000000,
    CLF_Intrinsic = 0x10000000,
    // A newer version of the class exists; its objects run no script.
    CLF_NewerVersionExists = 0x80000000,
    // Copied from the super class when a natively registered class completes registration.
    CLF_InheritedMask = 0x4AA30E0E,
};

// One bit per class that other code tests by cast: a class's CastFlags are its own bit or'ed
// with all its supers' bits, so "is a property / function / actor" is one bit test.
enum EClassCastFlags : uint64 {
    CASTCLASS_None = 0,
    CASTCLASS_Field = 1ull << 0,
    CASTCLASS_Int8Property = 1ull << 1,
    CASTCLASS_Enum = 1ull << 2,
    CASTCLASS_Struct = 1ull << 3,
    CASTCLASS_ScriptStruct = 1ull << 4,
    CASTCLASS_Class = 1ull << 5,
    CASTCLASS_ByteProperty = 1ull << 6,
    CASTCLASS_IntProperty = 1ull << 7,
    CASTCLASS_FloatProperty = 1ull << 8,
    CASTCLASS_UInt64Property = 1ull << 9,
    CASTCLASS_ClassProperty = 1ull << 10,
    CASTCLASS_UInt32Property = 1ull << 11,
    CASTCLASS_InterfaceProperty = 1ull << 12,
    CASTCLASS_NameProperty = 1ull << 13,
    CASTCLASS_StrProperty = 1ull << 14,
    CASTCLASS_Property = 1ull << 15,
    CASTCLASS_ObjectProperty = 1ull << 16,
    CASTCLASS_BoolProperty = 1ull << 17,
    CASTCLASS_UInt16Property = 1ull << 18,
    CASTCLASS_Function = 1ull << 19,
    CASTCLASS_StructProperty = 1ull << 20,
    CASTCLASS_ArrayProperty = 1ull << 21,
    CASTCLASS_Int64Property = 1ull << 22,
    CASTCLASS_DelegateProperty = 1ull << 23,
    CASTCLASS_NumericProperty = 1ull << 24,
    CASTCLASS_MulticastDelegateProperty = 1ull << 25,
    CASTCLASS_ObjectPropertyBase = 1ull << 26,
    CASTCLASS_WeakObjectProperty = 1ull << 27,
    CASTCLASS_LazyObjectProperty = 1ull << 28,
    CASTCLASS_AssetObjectProperty = 1ull << 29,
    CASTCLASS_TextProperty = 1ull << 30,
    CASTCLASS_Int16Property = 1ull << 31,
    CASTCLASS_DoubleProperty = 1ull << 32,
    CASTCLASS_AssetClassProperty = 1ull << 33,
    CASTCLASS_Package = 1ull << 34,
    CASTCLASS_Level = 1ull << 35,
    CASTCLASS_Actor = 1ull << 36,
    CASTCLASS_PlayerController = 1ull << 37,
    CASTCLASS_Pawn = 1ull << 38,
    CASTCLASS_SceneComponent = 1ull << 39,
    CASTCLASS_PrimitiveComponent = 1ull << 40,
    CASTCLASS_SkinnedMeshComponent = 1ull << 41,
    CASTCLASS_SkeletalMeshComponent = 1ull << 42,
    CASTCLASS_Blueprint = 1ull << 43,
    CASTCLASS_DelegateFunction = 1ull << 44,
    CASTCLASS_StaticMeshComponent = 1ull << 45,
    CASTCLASS_MapProperty = 1ull << 46,
};

// Port flags: steer text export and import, value comparison and the archives that carry them.
enum EPropertyPortFlags : uint32 {
    PPF_None = 0x0,
    PPF_Localized = 0x1,
    PPF_NestedValue = 0x2,
    PPF_RelativeObjectPaths = 0x8,
    PPF_RetryShortObjectName = 0x10,
    PPF_RejectConfigProperties = 0x20,
    PPF_InstancedReferencesOnly = 0x100,
    PPF_DeepCompareObjects = 0x200,
    PPF_DeepCompareTemplates = 0x400,
    PPF_ClipboardCopy = 0x800,
    PPF_Duplicating = 0x1000,
    PPF_PackageRelativePaths = 0x2000,
    PPF_ReadingDefaults = 0x8000,
    PPF_WithTransient = 0x20000,
    PPF_StaleBindingsEqual = 0x40000,
    PPF_EditableOnly = 0x80000,
    PPF_FullObjectNames = 0x200000,
    PPF_DuplicatingForPlay = 0x400000,
    PPF_ElementPerLine = 0x2000000,
    PPF_EnumsAsNumbers = 0x4000000,
    PPF_KeepDeprecated = 0x8000000,
};
