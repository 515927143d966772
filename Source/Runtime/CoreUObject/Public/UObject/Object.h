// UObject: the root of every reflected class of the engine and the game, and the table of its
// virtual operations in their fixed order. Objects are made by the object system's creation
// path, never on the stack; game-thread objects unless noted.
#pragma once

#include "UObject/UObjectBaseUtility.h"
#include "UObject/NativeClassMacros.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

class FArchive;
class FConfigCacheIni;
class FOutputDevice;
class FFeedbackContext;
class UFunction;
class UProperty;
class UStruct;
class UWorld;
struct FFrame;
struct FOutParamRecord;
struct FLifetimeProperty;

// One tag an object reports to the asset registry.
struct FAssetRegistryTag {
    enum ETagType : int32 { TT_Hidden = 0, TT_Alphabetical = 1, TT_Numerical = 2 };
    FName Name;
    FString Value;
    ETagType Type = TT_Hidden;
};

// Saved state of an object that is about to be overwritten in place; Restore runs once the new
// object is built. Owned by whoever asked for it.
class FRestoreForUObjectOverwrite {
public:
    virtual ~FRestoreForUObjectOverwrite() = default;
    virtual void Restore() const = 0;
};

// How UObject::LoadConfig spreads a load beyond the one object; bits of a uint32.
namespace ELoadConfigFlags {
enum Type : uint32 {
    None = 0,
    // The configuration class's parents' sections load first.
    ParentsFirst = 0x1,
    // In place of this object: the default object of every class derived from the
    // configuration class (the class itself included).
    ToDerivedClassDefaults = 0x2,
    // Every live instance of the configuration class (and of derived classes) loads too.
    ToInstances = 0x4,
    // AfterConfigReload runs on the object once it is loaded; kept by every propagation step.
    NotifyAfterLoad = 0x8,
};
}

// Marks the constructor that builds an object in the deferred form of native registration.
enum EStaticConstructor { EC_StaticConstructor };
// Marks the constructor that the object system's own creation path uses.
enum EInternalConstructor { EC_InternalConstructor };

struct FVTableHelper;
struct FObjectInstancingGraph;

// How UObject::Rename behaves; bits of a uint32. Bits not listed have no effect.
namespace ERenameFlags {
enum Type : uint32 {
    None = 0,
    // The loaders of the current outer's package stay attached.
    KeepLoaders = 0x01,
    // Only answers whether the rename could be done; nothing changes.
    TestOnly = 0x02,
    // No package is marked dirty (neither through the undo record nor the new outer's package).
    DoNotDirty = 0x04,
    // The object is not recorded in the undo buffer.
    NonTransactional = 0x20,
    // Name clashes are looked for in every package instead of only inside the target outer.
    GloballyUnique = 0x40,
};
}

class UObject : public UObjectBaseUtility {
public:
    // The root of the class tree: its own super and within class.
    using Super = UObject;
    using ThisClass = UObject;
    using WithinClass = UObject;
    static UClass* StaticClass();
    static UClass* StaticClass(const TCHAR* PackageName);
    static UClass* BuildNativeClass();
    static void InternalConstructor(const FObjectInitializer& Initializer);
    static UObject* VTableHelperConstructor();

    // Creation path: the object the initializer names (fatal when it names another one); ends
    // the time in which subobject classes may be overridden.
    UObject(const FObjectInitializer& Initializer);
    // Creation path through the innermost initializer of this thread; fatal without one.
    UObject();
    // Only sets up the dispatch table; fatal "This constructor is disabled." unless
    // [Core.System] UseVTableConstructors is true.
    UObject(FVTableHelper& Helper);
    // Static registration: deferred record with RF_Native | RF_RootSet added to InFlags.
    UObject(EStaticConstructor, EObjectFlags InFlags);
    // Creation path: the full record, joined to the object array and the name hash.
    UObject(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    ~UObject() override;

    // ---- Configuration: CPF_Config properties to and from ini files (game thread only) ----
    // Loads the config properties of ConfigClass (null: the object's class) from FileName (null:
    // GetConfigFileNameForObject), all of them or only OnlyProperty; PropagationFlags are
    // ELoadConfigFlags bits. Missing files, sections and keys leave values as they are; values
    // that do not import are reported to the warning device by their kind.
    void LoadConfig(UClass* ConfigClass = nullptr, const TCHAR* FileName = nullptr, uint32 PropagationFlags = 0,
                    UProperty* OnlyProperty = nullptr);
    // LoadConfig with ParentsFirst and NotifyAfterLoad added.
    void ReloadConfig(UClass* ConfigClass = nullptr, const TCHAR* FileName = nullptr, uint32 PropagationFlags = 0,
                      UProperty* OnlyProperty = nullptr);
    // Writes every property with CPF_Config and all of RequiredFlags into Config (null: GConfig)
    // under FileName (null: GetConfigFileNameForObject); only GConfig's file is flushed to disk.
    void SaveConfigProperties(uint64 RequiredFlags, const TCHAR* FileName = nullptr, FConfigCacheIni* Config = nullptr);
    // The ini file of this object: its package's generated file for a per-object-config object
    // outside the transient package, else its class's configuration file.
    FString GetConfigFileNameForObject() const;
    // Rewrites FileName (empty: the game's source "Default<ConfigName>.ini") with this object's
    // config values, keeping the file's other sections; then reloads the class's configuration.
    void WriteDefaultConfigFile(const FString& FileName = FString());
    // The same for the user ini shared by every game of this user.
    void WriteGlobalUserConfigFile();
    void MergeConfigIntoFile(const FString& FileName);
    // Sets each property of the class chain (except the root class's own) whose name appears in
    // Params as "Name=value"; the value ends at a blank or comma, quotes honoured. Null: nothing.
    void ImportPropertyParams(const TCHAR* Params);

    // ---- Dispatch table: slots 3 onwards (0..2 are UObjectBase's) ----
    virtual FString GetDetailedInfoText() const;                                          // 3
    virtual void OnPropertiesInitialized();                                               // 4
    virtual bool BeforeRootSave();                                                        // 5
    virtual void AfterRootSave(bool bCleanupIsRequired);                                  // 6
    virtual void BeforeSave();                                                            // 7
    virtual bool SaveToTransaction(bool bAlwaysMarkDirty = true);                         // 8
    virtual void PostLoad();                                                              // 9
    virtual void InstanceSubobjectsAfterLoad(FObjectInstancingGraph* Graph = nullptr);    // 10
    virtual void BeginDestroy();                                                          // 11
    virtual bool CanFinishDestroy();                                                      // 12
    virtual void FinishDestroy();                                                         // 13
    virtual void SerializeToArchive(FArchive& Ar);                                        // 14
    virtual void ShutdownAfterFatalError();                                               // 15
    virtual void OnInterpolatedPropertyChanged(UProperty* Property);                      // 16
    virtual void PostRename(UObject* OldOuter, FName OldName);                            // 17
    virtual void AfterDuplicate(bool bDuplicateForPIE);                                   // 18
    virtual bool ShouldLoadOnClient() const;                                              // 19
    virtual bool ShouldLoadOnServer() const;                                              // 20
    virtual bool IsEditorOnly() const;                                                    // 21
    virtual bool CanPostLoadOffGameThread() const;                                        // 22
    virtual void ExportCustomProperties(FOutputDevice& Out, uint32 Indent);               // 23
    virtual void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn); // 24
    virtual void PostEditImport();                                                        // 25
    virtual void AfterConfigReload(UProperty* PropertyThatWasLoaded);                     // 26
    virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, uint32 Flags = 0); // 27
    virtual FString GetDescriptionText() const;                                           // 28
    virtual UWorld* GetWorld() const;                                                     // 29
    virtual bool CollectNativePropertyValues(TMap<FString, FString>& Out, uint32 ExportFlags) const; // 30
    virtual int64 GetResourceSizeBytes(int32 SizeMode);                                   // 31
    virtual FName GetExporterName();                                                      // 32
    virtual bool IsLocalizedResource() const;                                             // 33
    virtual FRestoreForUObjectOverwrite* CaptureStateForOverwrite();                      // 34
    virtual bool AreNativePropertiesIdentical(const UObject* Other) const;                // 35
    virtual void CollectAssetTags(TArray<FAssetRegistryTag>& OutTags);                    // 36
    virtual bool IsPackageAsset() const;                                                  // 37
    virtual bool CanJoinRootSet() const;                                                  // 38
    virtual void TagSubobjects(EObjectFlags NewFlags);                                    // 39
    virtual void ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const;     // 40
    virtual bool HasStableNetworkName() const;                                            // 41
    virtual bool IsNetworkSupported() const;                                              // 42
    virtual bool SupportsNetworking() const;                                              // 43
    virtual void CollectStableNamedSubobjects(TArray<UObject*>& Out);                     // 44
    virtual void BeforeNetReceive();                                                      // 45
    virtual void AfterNetReceive();                                                       // 46
    virtual void InvokeReflectedFunction(UFunction* Function, void* Parms);               // 47
    virtual int32 ResolveFunctionCallSpace(UFunction* Function, void* Parms, FFrame* Stack); // 48
    virtual bool SendRemoteFunctionCall(UFunction* Function, void* Parms, FOutParamRecord* OutParms, FFrame* Stack); // 49
    virtual bool ExecuteConsoleCommand(const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor); // 50
    virtual void* GetNativeInterfaceAddress();                                            // 51
    virtual void PostEditUndo();                                                          // 52
    virtual bool VerifyDefaultSubobjects();                                               // 53
    // Whether the object is an asset of its package: directly inside the package, neither a
    // default object, transient nor pending kill. Kinds that are never assets answer false.
    virtual bool IsAsset() const;                                                         // 54

    // ---- Post-load and default subobjects ----
    // Post-loads the object once (RF_NeedPostLoad): its archetype first, then subobject
    // instancing when RF_NeedPostLoadSubobjects asks for it, then PostLoad.
    void PostLoadIfNeeded();
    // Instances into this object the templates its archetype's instanced properties point at,
    // through Graph or a temporary graph rooted at archetype and object. Only for classes with
    // CLF_HasInstancedReference.
    void InstanceSubobjectTemplates(FObjectInstancingGraph* Graph = nullptr);
    // Out is emptied, then receives the default subobjects whose outer is this object (with
    // bIncludeNested: inside it at any depth), in the order of the outer lookup.
    void CollectDefaultSubobjects(TArray<UObject*>& Out, bool bIncludeNested = false) const;
    // False for null; true without checking for objects with any of the flags 0x7500 or when
    // bCheck is false; otherwise VerifyDefaultSubobjects.
    static bool ConditionalCheckDefaultSubobjects(UObject* Object, bool bCheck = true);
    // Among the direct default subobjects, the one named Name; null when none.
    UObject* FindDefaultSubobjectByName(FName Name) const;
    bool ShouldLoadOnClientOrServer() const { return ShouldLoadOnClient() || ShouldLoadOnServer(); }

    // ---- Serialization (ObjectSerialization.cpp) ----
    // The reflected properties only: tagged for loading and saving archives that are not
    // transacting, binary otherwise (against the archetype when the archive has port flags).
    void SerializeScriptProperties(FArchive& Ar);
    // The persistent id that follows the properties: a 32-bit has-id boolean and, when 1, the
    // four words of the id. Saving and memory counting write it; loading adopts it (see the
    // notes in ObjectSerialization.cpp); other archives do nothing.
    static void SerializeObjectGuid(UObject* Object, FArchive& Ar);

    // ---- Defaults of this subsystem (ObjectVirtualDefaults.cpp) ----
    // False when the object or an outer is a script-generated class or such a class's default
    // object; otherwise whether the object is not pending kill.
    bool IsLiveAndNotGenerated() const;
    // False for pending-kill objects, else the selection annotation's answer (false unless set).
    bool IsMarkedSelected() const;

    // ---- Construction rules (ObjectSystemStartup.cpp) ----
    // Forwards to this thread's current initializer with this object as outer. Fatal outside a
    // constructor, without an initializer, or when the initializer builds another object.
    UObject* CreateDefaultSubobject(FName SubobjectName, UClass* ReturnType, UClass* ClassToCreateByDefault,
                                    bool bIsRequired, bool bAbstractYieldsNone, bool bIsTransient);
    template <typename TReturn, typename TDefault = TReturn>
    TReturn* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false) {
        return static_cast<TReturn*>(CreateDefaultSubobject(SubobjectName, TReturn::StaticClass(),
                                                            TDefault::StaticClass(), true, false, bTransient));
    }
    // Editor-only subobjects do not exist in this build: null after the same checks.
    UObject* CreateEditorOnlyDefaultSubobject(FName SubobjectName, UClass* ReturnType, bool bTransient = false);

    // The object system's console commands (GET, GETALL, GETALLSTATE, LISTPROPS, SET, SETNOPEC;
    // UObject/ObjectCommands.h). True when Cmd was one of them, even when it printed nothing;
    // any other text goes on to the registered command handlers. Game thread.
    static bool ExecObjectCommand(const TCHAR* Cmd, FOutputDevice& Ar);

    // The object this object's property values start from (FindArchetypeFor).
    UObject* GetArchetype() const;
    // Whether the object is a default subobject: inside a class default object, or of an
    // archetype other than its class's default object.
    bool IsDefaultSubobject() const;

    // The configuration file of the object's class: the global file for "Engine", "Editor",
    // "Input" and "Game", otherwise the generated file of that base name (loaded on first use).
    // Fatal for a class whose configuration name is None.
    FString GetConfigName() const;

    // The address of the object's implementation of the interface class, or null.
    static void* FindInterfacePointer(const UObject* Object, const UClass* InterfaceClass);

    // Whether the object's class overrides GetWorld (calls it once to find out).
    bool ImplementsGetWorld() const;
    // Routes BeginDestroy / FinishDestroy once, setting RF_BeginDestroyed / RF_FinishDestroyed.
    // Answer whether this call routed it.
    bool ConditionalBeginDestroy();
    bool ConditionalFinishDestroy();
    // Destroys the values of the class's destruction chain (properties without
    // CPF_NoDestructor) inside this object.
    void DestroyReflectedValues();

    // The first class (struct) in the chain Object, its outer, the outer's outer...; null when
    // there is none. FindOuterClass starts at the object's outer.
    static UClass* FindOwningClass(const UObject* Object);
    static UStruct* FindOwningStruct(const UObject* Object);
    static UClass* FindOuterClass(const UObject* Object);
    // Whether the object, one of its outers, or (for a default object) its class is a class
    // compiled from an asset.
    static bool IsInAssetCompiledClass(const UObject* Object);

    // ---- Script calls (UObject/Script.h describes the frame) ----
    // The thunk of every function without native code: runs the frame's bytecode.
    static void RunScriptBody(UObject* Context, FFrame& Stack, void* Result);
    // Calls Function on Context with its arguments read from the caller's bytecode.
    static void CallFunctionFromFrame(UObject* Context, FFrame& Stack, void* Result, UFunction* Function);
    // Consumes the argument expressions of a native call that does not run locally.
    static void SkipFunctionArguments(UObject* Context, FFrame& Stack, void* Result, UFunction* Function);
    // The Context opcodes: an object expression, then a value expression evaluated on it.
    static void EvaluateContextExpression(UObject* Context, FFrame& Stack, void* Result, bool bFailSilent);
    // A line "FunctionName Arg1 Arg2 ...": whether it named a function that may be called so.
    bool CallFunctionByNameWithArguments(const TCHAR* Text, FOutputDevice& Ar, UObject* Executor, bool bForce);
    // The function of that name in the object's class, its supers and interfaces; null when none.
    UFunction* LookupFunction(FName Name) const;
    // As LookupFunction; fatal "Failed to find function %s in %s" when none.
    UFunction* LookupFunctionChecked(FName Name) const;
};
