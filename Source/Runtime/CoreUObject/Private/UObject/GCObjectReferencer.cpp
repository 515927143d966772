#include "UObject/GCObjectReferencer.h"

#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

namespace GCObjectReferencerDetail {
UGCObjectReferencer* GGlobalReferencer = nullptr;
} // namespace GCObjectReferencerDetail

void InitGlobalReferencer() {
    using namespace GCObjectReferencerDetail;
    if (GGlobalReferencer) return;
    UClass* Class = UGCObjectReferencer::StaticClass();
    Class->ReferenceCollectorFn = &UGCObjectReferencer::CollectHolderReferences;
    GGlobalReferencer = NewObject<UGCObjectReferencer>(GetTransientPackageObject(), Class);
    GGlobalReferencer->AddToRoot();
}

UGCObjectReferencer* GetGlobalReferencer() { return GCObjectReferencerDetail::GGlobalReferencer; }

void UGCObjectReferencer::AddObject(FReferenceHolder* Holder) {
    if (!ReferencedHolders.Contains(Holder)) ReferencedHolders.Add(Holder);
}

void UGCObjectReferencer::RemoveObject(FReferenceHolder* Holder) {
    ReferencedHolders.RemoveAll([Holder](FReferenceHolder* Held) { return Held == Holder; });
}

void UGCObjectReferencer::CollectHolderReferences(UObject* Referencer, FReferenceCollector& Collector) {
    UGCObjectReferencer* This = static_cast<UGCObjectReferencer*>(Referencer);
    // By index: a holder may register another while it reports.
    for (int32 Index = 0; Index < This->ReferencedHolders.Num(); ++Index) {
        This->ReferencedHolders[Index]->ReportReferences(Collector);
    }
}

void UGCObjectReferencer::FinishDestroy() {
    if (!HasAnyFlags(RF_ClassDefaultObject) && GCObjectReferencerDetail::GGlobalReferencer == this) {
        GCObjectReferencerDetail::GGlobalReferencer = nullptr;
    }
    UObject::FinishDestroy();
}

FReferenceHolder::FReferenceHolder() {
    if (GExitPurge) return;
    InitGlobalReferencer();
    GetGlobalReferencer()->AddObject(this);
}

FReferenceHolder::FReferenceHolder(const FReferenceHolder&) : FReferenceHolder() {}

FReferenceHolder::~FReferenceHolder() {
    if (UGCObjectReferencer* Referencer = GetGlobalReferencer()) Referencer->RemoveObject(this);
}

IMPLEMENT_OBJECT_CLASS(UGCObjectReferencer, u"/Script/CoreUObject", CLF_None) {}
