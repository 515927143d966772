/*
 * Makes a copy of an object and of every object the copy process reaches from it. Every reached
 * source is first written into one shared byte buffer, in the order the writer hands them out.
 * Each recorded copy then reads its data back from that buffer in the same order. Copies the
 * caller did not seed are finished afterwards. StaticDuplicateObjectWithMode fills in the name,
 * flags, class and play mode, then calls DuplicateObjectWithParameters.
 */
#include "UObject/ObjectDuplication.h"

#include "Serialization/ObjectArchives.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyTag.h"
#include "UObject/UObjectHash.h"

namespace ObjectDuplicationDetail {

bool IsTemplateOrInsideTemplate(const UObject* Object) {
    for (const UObject* Test = Object; Test; Test = Test->GetOuter()) {
        if (Test->HasAnyFlags(EObjectFlags(RF_ClassDefaultObject | RF_ArchetypeObject))) return true;
    }
    return false;
}

} // namespace ObjectDuplicationDetail

FObjectDuplicationParameters::FObjectDuplicationParameters(UObject* InSource, UObject* InDestinationOuter)
    : Source(InSource), DestinationOuter(InDestinationOuter) {}

UObject* DuplicateObjectWithParameters(FObjectDuplicationParameters& Parameters) {
    using namespace ObjectDuplicationDetail;
    UObject* const Source = Parameters.Source;
    check(Source != nullptr);
    // A copy is never a class default object and never rooted, whatever its source was.
    Parameters.KeepFlagMask = EObjectFlags(Parameters.KeepFlagMask & ~EObjectFlags(RF_ClassDefaultObject | RF_RootSet));
    // Without an explicit class, the copy takes the source's own class.
    UClass* const DestinationClass = Parameters.DestinationClass ? Parameters.DestinationClass : Source->GetClass();

    UObject* RootCopy = nullptr;
    // A seeded copy of the source itself becomes the root, and no new object is constructed for
    // it.
    if (UObject* const* Seeded = Parameters.SeedCopies.Find(Source)) {
        RootCopy = *Seeded;
    } else {
        UObject* SourceArchetype = Source->GetArchetype();
        // The archetype is used as the template only when its class matches the destination class,
        // so a copy made into another class starts with no template.
        UObject* Template = (SourceArchetype && SourceArchetype->GetClass() == DestinationClass) ? SourceArchetype : nullptr;
        RootCopy = StaticNewObject(DestinationClass, Parameters.DestinationOuter, Parameters.DestinationName,
                                   EObjectFlags((Source->GetFlags() & Parameters.KeepFlagMask) | Parameters.AddedFlags),
                                   Template, true, nullptr);
    }

    FDuplicatedObjectAnnotation DuplicatedObjects;
    // Seeds go into the annotation before writing, so references to seeded sources resolve to the
    // copies the caller supplied.
    for (const TPair<UObject*, UObject*>& Seed : Parameters.SeedCopies) {
        FDuplicatedObjectInfo Info;
        Info.Duplicate = Seed.Value;
        DuplicatedObjects.Add(Seed.Key, Info);
    }

    TArray<uint8> ObjectData;
    FDuplicateDataWriter Writer(DuplicatedObjects, ObjectData, Source, RootCopy, Parameters.KeepFlagMask,
                                Parameters.AddedFlags, nullptr, Parameters.PortFlags);
    TArray<UObject*> SerializedObjects;
    // The queue is drained from its end, and anything pushed onto it while an object serializes is
    // also processed before the loop ends.
    while (Writer.UnserializedObjects.Num() > 0) {
        UObject* Next = Writer.UnserializedObjects.Pop();
        Next->SerializeToArchive(Writer);
        SerializedObjects.Add(Next);
    }

    FDuplicateDataReader Reader(DuplicatedObjects, ObjectData, Parameters.PortFlags);
    for (UObject* Serialized : SerializedObjects) {
        UObject* Copy = DuplicatedObjects.Get(Serialized).Duplicate;
        // Sources with no recorded copy have nothing to read into.
        if (!Copy) continue;
        const bool bDefaults = Serialized->HasAnyFlags(RF_ClassDefaultObject);
        // The counter follows the source's default-object flag, not the copy's, and is restored
        // after each object.
        if (bDefaults) ++Reader.SerializingDefaults;
        Copy->SerializeToArchive(Reader);
        if (bDefaults) --Reader.SerializingDefaults;
    }

    const bool bForPlay = (Parameters.PortFlags & PPF_DuplicatingForPlay) != 0;
    for (UObject* Serialized : SerializedObjects) {
        // Seeded copies belong to the caller, so they get no AfterDuplicate or post-load here and
        // are left out of CreatedCopies.
        if (Parameters.SeedCopies.Contains(Serialized)) continue;
        UObject* Copy = DuplicatedObjects.Get(Serialized).Duplicate;
        if (!Copy) continue;
        Copy->AfterDuplicate(bForPlay);
        // Post-loaded as the loader would: once, the archetype first, subobjects instanced.
        if (!IsTemplateOrInsideTemplate(Copy)) Copy->PostLoadIfNeeded();
    }

    if (Parameters.CreatedCopies) {
        for (UObject* Serialized : SerializedObjects) {
            if (Parameters.SeedCopies.Contains(Serialized)) continue;
            Parameters.CreatedCopies->Add(Serialized, DuplicatedObjects.Get(Serialized).Duplicate);
        }
    }
    return RootCopy;
}

UObject* StaticDuplicateObjectWithMode(UObject* Source, UObject* DestinationOuter, const TCHAR* DestinationName,
                                       EObjectFlags KeepFlagMask, UClass* DestinationClass, EDuplicateMode Mode) {
    check(Source != nullptr);
    FObjectDuplicationParameters Parameters(Source, DestinationOuter);
    // A null or empty name string counts as no name.
    if (DestinationName && *DestinationName) {
        Parameters.DestinationName = FName(DestinationName);
    } else if (DestinationOuter != Source->GetOuter()) {
        // The source's name travels with it unless something in the new outer already has it.
        const FName SourceName = Source->GetFName();
        // When the outer is unchanged, no name is set here.
        if (!StaticFindObjectFast(nullptr, DestinationOuter, SourceName)) Parameters.DestinationName = SourceName;
    }
    Parameters.KeepFlagMask = KeepFlagMask;
    // Only PlayInEditor mode sets the flag that later becomes AfterDuplicate's bForPlay.
    Parameters.PortFlags = Mode == EDuplicateMode::PlayInEditor ? uint32(PPF_DuplicatingForPlay) : 0u;
    Parameters.DestinationClass = DestinationClass ? DestinationClass : Source->GetClass();
    return DuplicateObjectWithParameters(Parameters);
}
