// Placeholders of deferred dependency loading: objects that stand in, while a package linker
// defers its dependencies, for an imported class (ULinkerPlaceholderClass), an imported function
// of such a class (ULinkerPlaceholderFunction) or an export whose class is not ready
// (ULinkerPlaceholderExportObject). Each records the places that come to point at it and, once
// the real object exists, rewrites every one of them (ResolvePlaceholder). Made and resolved on
// the thread that loads the package; transient objects of the placeholder's package.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "UObject/Class.h"
#include "UObject/WeakObjectPtr.h"

class UProperty;

// The tracking part every placeholder carries.
class FLinkerPlaceholderBase {
public:
    FLinkerPlaceholderBase() = default;
    virtual ~FLinkerPlaceholderBase() = default;
    FLinkerPlaceholderBase(const FLinkerPlaceholderBase&) = delete;
    FLinkerPlaceholderBase& operator=(const FLinkerPlaceholderBase&) = delete;

    // Whether anything is recorded that resolution would rewrite.
    virtual bool HasTrackedReferences() const;
    // Rewrites every recorded reference to point at Replacement (an object redirector is
    // followed to its destination first); answers how many were rewritten. Once per placeholder.
    virtual int32 ResolvePlaceholder(UObject* Replacement) = 0;
    // The placeholder as an object; fatal in the base.
    virtual UObject* GetPlaceholderAsUObject();

    // The name the deferred loader uses for ResolvePlaceholder.
    int32 ResolveAllPlaceholderReferences(UObject* Replacement) { return ResolvePlaceholder(Replacement); }

    // Called when an object property read the placeholder as a value: the innermost object
    // being serialized on this thread whose class owns Property records it. False when no such
    // object is being serialized (nothing recorded).
    bool TrackPropertyValue(const UProperty* Property, void* ValueAddress);
    // Replaces the placeholder by Replacement in every recorded property of every recorded
    // object that is still alive, wherever in the object that property's values lie (every
    // element of arrays, inside nested structs). Answers the number of values replaced.
    int32 ReplacePropertyValues(UObject* Replacement);

    // The linker entry stood for: -i-1 for import i, i+1 for export i.
    int32 PackageIndex = 0;
    bool bResolved = false;

protected:
    struct FReferencingObject {
        FWeakObjectPtr Object;
        TSet<const UProperty*> Properties;
    };
    // Keyed by the object's index and serial number.
    TMap<uint64, FReferencingObject> ReferencingObjects;
};

// The part of class and function placeholders: types, raw pointers and child structs as well.
class FLinkerPlaceholderTypeBase : public FLinkerPlaceholderBase {
public:
    bool HasTrackedReferences() const override;
    int32 ResolvePlaceholder(UObject* Replacement) override;

    // A property whose declared type (object class, meta class, interface class or signature
    // function) is the placeholder.
    void AddReferencingProperty(UProperty* Property) { ReferencingProperties.Add(Property); }
    // A raw pointer that holds the placeholder and lives until resolution (a member of an
    // object, never a local).
    void AddPointerSlot(UObject** Slot) { PointerSlots.Add(Slot); }
    // A struct whose super struct is the placeholder.
    void AddChildStruct(UStruct* Struct) { ChildStructs.Add(Struct); }

protected:
    // Points the property's type at Replacement when it is this placeholder; answers whether.
    virtual bool ReplaceTypeReference(UProperty* Property, UObject* Replacement) = 0;

    TSet<UProperty*> ReferencingProperties;
    TSet<UObject**> PointerSlots;
    TSet<UStruct*> ChildStructs;
};

class ULinkerPlaceholderClass : public UClass, public FLinkerPlaceholderTypeBase {
    DECLARE_OBJECT_CLASS(ULinkerPlaceholderClass, UClass)
public:
    UObject* GetPlaceholderAsUObject() override { return this; }
    // Binds like a class without a super class: objects of the placeholder, should any be made
    // before it is resolved, are plain objects.
    void Bind() override;
    // References still recorded go to the root object class before the class goes away.
    void BeginDestroy() override;
    // What a class holds, plus the placeholder's recorded child structs.
    static void CollectPlaceholderReferences(UObject* Object, FReferenceCollector& Collector);

protected:
    bool ReplaceTypeReference(UProperty* Property, UObject* Replacement) override;
};

class ULinkerPlaceholderFunction : public UFunction, public FLinkerPlaceholderTypeBase {
    DECLARE_OBJECT_CLASS(ULinkerPlaceholderFunction, UFunction)
public:
    UObject* GetPlaceholderAsUObject() override { return this; }

protected:
    bool ReplaceTypeReference(UProperty* Property, UObject* Replacement) override;
};

class ULinkerPlaceholderExportObject : public UObject, public FLinkerPlaceholderBase {
    DECLARE_OBJECT_CLASS(ULinkerPlaceholderExportObject, UObject)
public:
    UObject* GetPlaceholderAsUObject() override { return this; }
    int32 ResolvePlaceholder(UObject* Replacement) override;
};

// The tracking part of a placeholder object, or null for any other object (null-safe).
FLinkerPlaceholderBase* AsLinkerPlaceholder(UObject* Object);

// For the property kinds as they load: a declared type (object class, meta class, interface
// class, signature function) that is a class or function placeholder records Property.
void TrackPlaceholderType(UProperty* Property, UObject* TypeObject);
// A value that is a placeholder records the property with the object being serialized; answers
// whether Value is a placeholder (its class then says nothing about the real value's class).
bool TrackPlaceholderValue(const UProperty* Property, void* ValueAddress, UObject* Value);
