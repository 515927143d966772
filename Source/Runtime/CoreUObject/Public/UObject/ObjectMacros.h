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
