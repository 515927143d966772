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
    GGlobalReferencer = NewObject<UGCObjectReferencer>(GetTransientPackageObject(), UGCObjectReferencer::StaticClass());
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

// The collector is part of the class from its registration: the class's reference token stream is
// sealed at the end of start-up, and a collector set later (when the first holder appears) would
// never be called.
IMPLEMENT_OBJECT_CLASS(UGCObjectReferencer, u"/Script/CoreUObject", CLF_Intrinsic | CLF_Transient) {
    Builder.GetClass()->ReferenceCollectorFn = &UGCObjectReferencer::CollectHolderReferences;
}
