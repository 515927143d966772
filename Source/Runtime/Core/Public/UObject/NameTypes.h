// FName: the engine's interned, case-insensitive identifier, and the one global name table
// behind it. A name is an index into the table plus an instance number (0 for none, N + 1 for
// a text that ended in "_N"), so copies and equality tests never touch text.
// Threading: any thread may make, compare and print names. Lookups take no lock; additions are
// serialised by one critical section. Entries are never moved or freed, so a pointer to an
// entry stays valid for the life of the process. Case folding is the C locale's: only a-z/A-Z.
#pragma once

#include "CoreTypes.h"

class FArchive;
class FString;
class FNameEntry;
class FText;

// Find: a text that is not in the table gives the empty name. Add: a missing text is added.
enum class ENameFindMode : int32 { Find = 0, Add = 1 };

// The hard-coded names: each text always has this index. Every other index below
// FirstRuntimeNameIndex is a slot that stays empty for ever.
enum EName : int32 {
    NAME_None = 0,
    NAME_ByteProperty = 1, NAME_IntProperty = 2, NAME_BoolProperty = 3, NAME_FloatProperty = 4,
    NAME_ObjectProperty = 5, NAME_NameProperty = 6, NAME_DelegateProperty = 7, NAME_ClassProperty = 8,
    NAME_ArrayProperty = 9, NAME_StructProperty = 10, NAME_VectorProperty = 11, NAME_RotatorProperty = 12,
    NAME_StrProperty = 13, NAME_TextProperty = 14, NAME_InterfaceProperty = 15,
    NAME_MulticastDelegateProperty = 16, NAME_WeakObjectProperty = 17, NAME_LazyObjectProperty = 18,
    NAME_AssetObjectProperty = 19, NAME_UInt64Property = 20, NAME_UInt32Property = 21,
    NAME_UInt16Property = 22, NAME_Int64Property = 23, NAME_Int16Property = 25, NAME_Int8Property = 26,
    NAME_AssetSubclassOfProperty = 27,
    NAME_Core = 30, NAME_Engine = 31, NAME_Editor = 32, NAME_CoreUObject = 33,
    NAME_Cylinder = 50, NAME_BoxSphereBounds = 51, NAME_Sphere = 52, NAME_Box = 53, NAME_Vector2D = 54,
    NAME_IntRect = 55, NAME_IntPoint = 56, NAME_Vector4 = 57, NAME_Name = 58, NAME_Vector = 59,
    NAME_Rotator = 60, NAME_SHVector = 61, NAME_Color = 62, NAME_Plane = 63, NAME_Matrix = 64,
    NAME_LinearColor = 65, NAME_AdvanceFrame = 66, NAME_Pointer = 67, NAME_Double = 68, NAME_Quat = 69,
    NAME_Self = 70, NAME_Transform = 71,
    NAME_Object = 100, NAME_Camera = 101, NAME_Actor = 102, NAME_ObjectRedirector = 103,
    NAME_ObjectArchetype = 104, NAME_Class = 105,
    NAME_State = 200, NAME_TRUE = 201, NAME_FALSE = 202, NAME_Enum = 203, NAME_Default = 204,
    NAME_Skip = 205, NAME_Input = 206, NAME_Package = 207, NAME_Groups = 208, NAME_Interface = 209,
    NAME_Components = 210, NAME_Global = 211, NAME_Super = 212, NAME_Outer = 213, NAME_Map = 214,
    NAME_Role = 215, NAME_RemoteRole = 216, NAME_PersistentLevel = 217, NAME_TheWorld = 218,
    NAME_PackageMetaData = 219, NAME_InitialState = 220, NAME_Game = 221, NAME_SelectionColor = 222,
    NAME_UI = 223, NAME_ExecuteUbergraph = 224, NAME_DeviceID = 225, NAME_RootStat = 226,
    NAME_MoveActor = 227,
    NAME_All = 230, NAME_MeshEmitterVertexColor = 231, NAME_TextureOffsetParameter = 232,
    NAME_TextureScaleParameter = 233, NAME_ImpactVel = 234, NAME_SlideVel = 235,
    NAME_TextureOffset1Parameter = 236, NAME_MeshEmitterDynamicParameter = 237,
    NAME_ExpressionInput = 238, NAME_Untitled = 239, NAME_Timer = 240, NAME_Team = 241, NAME_Low = 242,
    NAME_High = 243, NAME_NetworkGUID = 244, NAME_GameThread = 245, NAME_RenderThread = 246,
    NAME_OtherChildren = 247, NAME_Location = 248, NAME_Rotation = 249, NAME_BSP = 250,
    NAME_EditorSettings = 251,
    NAME_DGram = 280, NAME_Stream = 281, NAME_GameNetDriver = 282, NAME_PendingNetDriver = 283,
    NAME_BeaconNetDriver = 284, NAME_FlushNetDormancy = 285, NAME_DemoNetDriver = 286,
    NAME_Linear = 300, NAME_Point = 301, NAME_Aniso = 302, NAME_LightMapResolution = 303,
    NAME_UnGrouped = 311, NAME_VoiceChat = 312,
    NAME_Playing = 320, NAME_Spectating = 322, NAME_Inactive = 325,
    NAME_PerfWarning = 350, NAME_Info = 351, NAME_Init = 352, NAME_Exit = 353, NAME_Cmd = 354,
    NAME_Warning = 355, NAME_Error = 356,
    NAME_FontCharacter = 400, NAME_InitChild2StartBone = 401, NAME_SoundCueLocalized = 402,
    NAME_SoundCue = 403, NAME_RawDistributionFloat = 404, NAME_RawDistributionVector = 405,
    NAME_InterpCurveFloat = 406, NAME_InterpCurveVector2D = 407, NAME_InterpCurveVector = 408,
    NAME_InterpCurveTwoVectors = 409, NAME_InterpCurveQuat = 410,
    NAME_AI = 450, NAME_NavMesh = 451,
    NAME_PerformanceCapture = 500,
    NAME_EditorLayout = 600, NAME_EditorKeyBindings = 601,
};

// Characters of the buffers names are built in and loaded into (the base of a split text is cut
// to NAME_SIZE - 1 characters; a loaded entry holds at most NAME_SIZE, terminator included).
constexpr int32 NAME_SIZE = 1024;

// One distinct text of the table. Layout (64-bit): index word (4 bytes), alignment padding (4),
// the next entry of the same hash bucket (8), then the zero-terminated text, 8-bit or UTF-16. A
// table entry is allocated only as large as its text; the full text arrays exist only in stack
// buffers used for loading.
class FNameEntry {
public:
    // An empty ANSI entry with index 0; used as the buffer that Serialize loads into.
    FNameEntry() : IndexWord(0), HashNext(nullptr) { AnsiName[0] = 0; }

    FORCEINLINE int32 GetIndex() const { return IndexWord >> 1; }
    FORCEINLINE bool IsWide() const { return (IndexWord & 1) != 0; }
    // The text in its stored width; only the one matching IsWide is meaningful.
    FORCEINLINE const ANSICHAR* GetAnsiName() const { return AnsiName; }
    FORCEINLINE const WIDECHAR* GetWideName() const { return WideName; }
    FORCEINLINE FNameEntry* GetHashNext() const { return HashNext; }

    // Appends the text: wide text as it is, 8-bit text widened byte by byte with bytes above
    // 127 shown as '?'.
    void AppendText(FString& Out) const;
    // The text (widened as AppendText does) as a new string.
    FString GetPlainString() const;

    // Bytes an entry for this text occupies before rounding: 16 + (Len + 1) when every
    // character is below 128, else 16 + 2 * (Len + 1).
    static int32 GetSize(const TCHAR* Text);

    // Saving writes the text in the archive's string form. Loading reads an int32 count
    // (negative: -count UTF-16 units, else count bytes, terminator included) into this entry's
    // buffer and terminates it. A count beyond NAME_SIZE characters, or beyond what the
    // archive's remaining data holds, sets the archive's error flag and leaves an empty entry.
    // The caller makes a name of the loaded entry with FName::FromPlainAnsi / FromPlainWide
    // according to IsWide.
    static FArchive& Serialize(FArchive& Ar, FNameEntry& Entry);
    friend FArchive& operator<<(FArchive& Ar, FNameEntry& Entry) { return Serialize(Ar, Entry); }

private:
    friend class FName;
    friend struct FNameTableDetail;

    int32 IndexWord;  // index * 2, bit 0 set for a wide entry
    FNameEntry* HashNext;
    union {
        ANSICHAR AnsiName[NAME_SIZE];
        WIDECHAR WideName[NAME_SIZE];
    };
};

// The index-to-entry map: 128 chunks of 16384 entry pointers, each chunk allocated (zeroed)
// when the first index in it is handed out. Slots of unused reserved indices stay null.
class FNameTable {
public:
    static constexpr int32 ChunkSize = 16384;
    static constexpr int32 MaxChunks = 128;
    static constexpr int32 MaxIndices = ChunkSize * MaxChunks;

    // No lock and no range check: Index must be below Num(). Null for an empty reserved slot.
    FORCEINLINE FNameEntry* GetEntry(int32 Index) const {
        FNameEntry* const* Chunk = __atomic_load_n(&Chunks[Index / ChunkSize], __ATOMIC_ACQUIRE);
        return __atomic_load_n(&Chunk[Index % ChunkSize], __ATOMIC_ACQUIRE);
    }
    // Indices handed out so far (reserved ones included).
    int32 Num() const { return __atomic_load_n(&NumElements, __ATOMIC_ACQUIRE); }

    FNameEntry** Chunks[MaxChunks];
    int32 NumElements;
    int32 NumChunks;
};

class FName {
public:
    // The empty name ("None").
    constexpr FName() : Index(0), Number(0) {}
    // A hard-coded name, number 0.
    constexpr FName(EName HardcodedName) : Index(int32(HardcodedName)), Number(0) {}
    // Null text gives the empty name. A trailing "_N" becomes the number N + 1.
    FName(const ANSICHAR* Name, ENameFindMode FindType = ENameFindMode::Add);
    FName(const WIDECHAR* Name, ENameFindMode FindType = ENameFindMode::Add);
    // With InNumber 0 the suffix is split as above; otherwise the text is kept whole.
    FName(const WIDECHAR* Name, int32 InNumber, ENameFindMode FindType = ENameFindMode::Add);

    // Adds the text as it is (no suffix split); empty text gives the empty name.
    static FName FromPlainAnsi(const ANSICHAR* Name);
    static FName FromPlainWide(const WIDECHAR* Name);

    FORCEINLINE int32 GetIndex() const { return Index; }
    FORCEINLINE int32 GetComparisonIndex() const { return Index; }
    FORCEINLINE int32 GetNumber() const { return Number; }
    FORCEINLINE void SetNumber(int32 InNumber) { Number = InNumber; }
    FORCEINLINE bool IsNone() const { return Index == 0 && Number == 0; }

    // Both integers equal.
    FORCEINLINE bool operator==(const FName& Other) const { return Index == Other.Index && Number == Other.Number; }
    FORCEINLINE bool operator!=(const FName& Other) const { return !(*this == Other); }
    FORCEINLINE bool operator==(EName Other) const { return Index == int32(Other) && Number == 0; }
    FORCEINLINE bool operator!=(EName Other) const { return !(*this == Other); }
    // Same index: the difference of the numbers. Otherwise the texts compared ignoring case
    // (numbers ignored). Negative, zero or positive.
    int32 Compare(const FName& Other) const;

    // The text with "_N" appended for a number; "None" for the empty name.
    FString ToString() const;
    // Replaces Out; its capacity becomes exactly the entry text's length + 6 before appending.
    void ToString(FString& Out) const;
    void AppendString(FString& Out) const;
    // The entry text without the number.
    FString GetPlainNameString() const;

    // ---- The table ----
    static FNameTable& GetNameTable();
    // The entry of a name (no lock, no range check).
    static const FNameEntry* GetEntry(const FName& Name) { return GetNameTable().GetEntry(Name.Index); }
    // Runs once, on the first name made from text; registers the hard-coded names.
    static void InitNameTable();
    static bool IsInitialized();

    // Finds or adds a text. InOutIndex is -1 for a normal lookup or a fixed hard-coded index,
    // whose slot must still be empty (fatal otherwise). Names are only ever case-insensitive:
    // bCaseInsensitive must be true. False when FindType is Find and the text is absent.
    static bool FindOrAddAnsiEntry(const ANSICHAR* Name, ENameFindMode FindType, bool bCaseInsensitive, int32& InOutIndex);
    static bool FindOrAddWideEntry(const WIDECHAR* Name, ENameFindMode FindType, bool bCaseInsensitive, int32& InOutIndex);

    // The common body of every text-to-name conversion (HardcodeIndex -1 except at start-up).
    static void InitFromAnsi(FName& Out, const ANSICHAR* Name, int32 InNumber, ENameFindMode FindType, bool bSplitName,
                             int32 HardcodeIndex = -1);
    static void InitFromWide(FName& Out, const WIDECHAR* Name, int32 InNumber, ENameFindMode FindType, bool bSplitName,
                             int32 HardcodeIndex = -1);

    // True when Name ends in a valid "_N" suffix: OutBase receives the text before the '_' (cut
    // to BaseCapacity - 1 characters) and OutNumber the value N itself (not N + 1).
    static bool SplitNumberSuffix(const WIDECHAR* Name, WIDECHAR* OutBase, int32 BaseCapacity, int32& OutNumber);

    // ---- Text services over names ----
    // True when Name's text (number suffix included) holds none of InvalidChars, compared
    // ignoring case (a forbidden letter rejects both cases). Otherwise false, and OutReason
    // (when not null) receives "Name may not contain the following characters: " with each
    // offending character once, in the order of InvalidChars.
    static bool CheckInvalidCharacters(const FName& Name, FString InvalidChars, FText* OutReason = nullptr);
    // Turns an identifier such as "MaxWalkSpeed_Crouched" or, with bIsBool, "bIsInRange" into
    // a spaced, capitalised label ("Max Walk Speed Crouched", "Is in Range"): a blank before
    // each run of capitals or digits, '_' as a blank, short joining words after a blank in
    // lower case, and a bool's leading 'b' dropped. Replaces Out and returns it.
    static FString& MakeDisplayString(FString& Out, const FString& Identifier, bool bIsBool = false);

    // The first index given to a text added at run time.
    static constexpr int32 FirstRuntimeNameIndex = 603;

private:
    friend struct FNameTableDetail;
    constexpr FName(int32 InIndex, int32 InNumber) : Index(InIndex), Number(InNumber) {}

    int32 Index;
    int32 Number;
};

FORCEINLINE uint32 GetTypeHash(const FName& Name) { return uint32(Name.GetIndex()) + uint32(Name.GetNumber()) * 31u; }
