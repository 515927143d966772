/*
 * Describes a redirector's destination for the asset registry and for property export. Before
 * saving, a redirector whose destination will not be saved is marked transient, and so is that
 * destination.
 */
#include "UObject/ObjectRedirector.h"

#include "UObject/NativeClass.h"
#include "UObject/Package.h"

#include <bit>
#include <cstddef>

void UObjectRedirector::CollectAssetTags(TArray<FAssetRegistryTag>& OutTags) {
    UObject::CollectAssetTags(OutTags);
    FAssetRegistryTag Tag;
    Tag.Name = FName(u"DestinationObject");
    // The value is the class name followed by the quoted path, e.g. Texture2D'/Game/A.A', or None
    // when there is no destination.
    Tag.Value = DestinationObject ? FString::Printf(u"%s'%s'", *DestinationObject->GetClass()->GetFName().ToString(),
                                                    *DestinationObject->GetPathString())
                                  : FString(u"None");
    OutTags.Add(Tag);
}

bool UObjectRedirector::CollectNativePropertyValues(TMap<FString, FString>& Out, uint32 ExportFlags) const {
    FString Value(u"None");
    if (DestinationObject != nullptr) {
        const UObjectBaseUtility* StopOuter =
            (ExportFlags & 0x2000) ? DestinationObject->GetOutermostObject() : nullptr;
        Value = DestinationObject->GetClassAndPathName(StopOuter);
    }
    Out.Add(FString(u"DestinationObject"), Value);
    return true;
}

void UObjectRedirector::BeforeSave() {
    auto Keeps = [](const UObject* Object) {
        return Object != nullptr && !Object->HasAnyFlags(RF_Transient) &&
               Object->GetOutermostObject() != static_cast<UObject*>(GetTransientPackageObject());
    };
    // A destination that is non-null, not transient and outside the transient package will be
    // saved, so the redirector keeps it.
    if (Keeps(DestinationObject)) return;
    SaveToTransaction(true);
    SetFlags(RF_Transient);
    if (DestinationObject != nullptr) {
        DestinationObject->SaveToTransaction(true);
        DestinationObject->SetFlags(RF_Transient);
    }
}

// The destination is kept alive through the class's reference tokens (the class describes no
// properties of its own).
IMPLEMENT_OBJECT_CLASS(UObjectRedirector, u"/Script/CoreUObject", CLF_Intrinsic) {
    UObject* UObjectRedirector::*Member = &UObjectRedirector::DestinationObject;
    // The member pointer's bits are used as the field's byte offset for the token.
    Builder.GetClass()->EmitObjectToken(int32(std::bit_cast<std::ptrdiff_t>(Member)), u"DestinationObject");
}
