// UStructProperty ("StructProperty"): a member whose value is one instance of a reflected struct.
// Every value operation is the struct's (UScriptStruct value operations), so a plain struct is
// copied by bytes like a number and a native struct uses its native operations.
#pragma once

#include "UObject/Property.h"
#include "UObject/PropertyKindOf.h"

#include <type_traits>

class UStructProperty : public UProperty {
    DECLARE_OBJECT_CLASS(UStructProperty, UProperty)
    UStructProperty(EInternalConstructor, UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName);
    // ElementSize is the struct's unrounded size until linking rounds it to the alignment.
    UStructProperty(ECppProperty, UClass* InClass, FName InName, UField* Owner, int32 InOffset, uint64 InFlags,
                    UScriptStruct* InStruct);

    void SerializeToArchive(FArchive& Ar) override;

    void LinkValueLayout(FArchive& Ar) override;
    FString GetCPPMacroKind(FString& OutExtendedType) const override;
    FString GetCPPType(FString* OutExtendedType = nullptr, uint32 CPPExportFlags = 0) const override;
    FString GetCPPTypeForwardDeclaration() const override;
    int32 GetValueAlignment() const override;
    // Never identical to an absent value.
    bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
    void SerializeItem(FArchive& Ar, void* Value, const void* Defaults) const override;
    bool SerializeItemForNetwork(FArchive& Ar, UPackageMap* Map, void* Data) const override;
    // The struct operations' text when they give one, else the member list "(A=1,B[1]=2)";
    // reading is ImportMemberList.
    void ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent,
                        int32 PortFlags, UObject* ExportRootScope = nullptr) const override;
    const TCHAR* ImportText(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                            FOutputDevice* ErrorText = nullptr) const override;
    void CopyValues(void* Dest, const void* Src, int32 Count) const override;
    void ResetValue(void* Data) const override;
    void DestroyValues(void* Dest) const override;
    void InitializeValues(void* Dest) const override;
    void InstanceSubobjectValues(void* Data, const void* DefaultData, UObject* Owner,
                                 FObjectInstancingGraph* InstanceGraph) override;
    // Guarded against structs that contain themselves.
    bool HoldsObjectReference() const override;
    bool HoldsWeakObjectReference() const override;
    void EmitGarbageCollectionTokens(FObjectReferenceTokens* Stream, int32 BaseOffset) override;
    bool IsSameType(const UProperty* Other) const override;

    // "(", member assignments separated by ",", ")"; the struct operations' text first when the
    // struct reads its own. Members assigned before an error keep their new values.
    const TCHAR* ImportMemberList(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                                  FOutputDevice* ErrorText) const;

    // The reflected core struct that stands in for a missing one (looked up once, then kept).
    static UScriptStruct* GetFallbackStruct();

    UScriptStruct* Struct = nullptr;
};

// The core value structs the object system describes itself ("/Script/CoreUObject"): a member
// or parameter of one of these types is a struct property of that description.
UScriptStruct* BuildReflectedCoreStruct(const TCHAR* StructName);
template <typename T>
struct TCoreStructPropertyKind {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UStructProperty(EC_CppProperty, UStructProperty::StaticClass(), Name, Owner, Offset, Flags,
                                   BuildReflectedCoreStruct(T::ReflectedName));
    }
};
#define FW_CORE_STRUCT_PROPERTY_KIND(ClassKey, TCpp, Reflected)                       \
    ClassKey TCpp;                                                                      \
    struct FCoreStructName_##Reflected {                                              \
        static constexpr const TCHAR* ReflectedName = u"" #Reflected;                 \
    };                                                                                \
    template <>                                                                       \
    struct TPropertyKindOf<TCpp> : TCoreStructPropertyKind<FCoreStructName_##Reflected> {};
FW_CORE_STRUCT_PROPERTY_KIND(struct, FVector, Vector)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FRotator, Rotator)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FVector2D, Vector2D)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FLinearColor, LinearColor)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FColor, Color)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FPlane, Plane)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FTransform, Transform)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FRandomStream, RandomStream)
FW_CORE_STRUCT_PROPERTY_KIND(class, FDateTime, DateTime)
FW_CORE_STRUCT_PROPERTY_KIND(class, FTimespan, Timespan)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FGuid, Guid)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FFloatRange, FloatRange)
FW_CORE_STRUCT_PROPERTY_KIND(class, FStringAssetReference, StringAssetReference)
FW_CORE_STRUCT_PROPERTY_KIND(class, FStringClassReference, StringClassReference)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FInterpCurveFloat, InterpCurveFloat)
FW_CORE_STRUCT_PROPERTY_KIND(struct, FInterpCurveVector, InterpCurveVector)
#undef FW_CORE_STRUCT_PROPERTY_KIND

// A struct declared with DECLARE_SCRIPT_STRUCT (its description is built first).
template <typename T>
struct TPropertyKindOf<T, std::enable_if_t<CNativeScriptStruct<T>>> {
    static UProperty* Create(UField* Owner, FName Name, int32 Offset, uint64 Flags) {
        return new UStructProperty(EC_CppProperty, UStructProperty::StaticClass(), Name, Owner, Offset, Flags,
                                   TNativeStructOf<T>::Get());
    }
};
