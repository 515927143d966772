#include "Misc/StringAssetReference.h"

#include "Misc/RedirectCollector.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadingBase.h"

namespace StringAssetReferenceDetail {
// Advanced by loads on any thread; read by asset pointers on the game thread.
volatile int32 GAssetPtrTag = 0;
} // namespace StringAssetReferenceDetail

FStringAssetReference::FStringAssetReference(const UObject* Object) {
    if (Object) AssetLongPathname = Object->GetPathString();
}

UObject* FStringAssetReference::ResolveObject() const {
    // Lookups are forbidden while the collector runs on the game thread; an asset reference met
    // then resolves to nothing rather than ending the process.
    if (AssetLongPathname.IsEmpty() || (GIsGarbageCollecting && IsOnGameThread())) return nullptr;
    // While cooking or fixing up redirects, paths resolve through the recorded redirections.
    UObject* Found = GRedirectCollector.AreSoftReferenceHooksEnabled()
                         ? StaticFindObject(nullptr, ANY_PACKAGE, *GRedirectCollector.GetAssetPathRedirection(AssetLongPathname))
                         : StaticFindObject(nullptr, ANY_PACKAGE, *AssetLongPathname);
    // Redirectors come from package files: a chain that loops (or runs absurdly long) resolves to
    // nothing instead of spinning.
    constexpr int32 MaxRedirectorHops = 64;
    for (int32 Hops = 0; Found && Found->IsA(UObjectRedirector::StaticClass()); ++Hops) {
        if (Hops == MaxRedirectorHops) return nullptr;
        Found = static_cast<UObjectRedirector*>(Found)->DestinationObject;
    }
    return Found;
}

FAssetPtr::FAssetPtr(const UObject* Object) {
    if (!Object) return;
    WeakPtr = Object;
    TagAtLastTest = GetCurrentTag();
    Reference = FStringAssetReference(Object);
}

UObject* FAssetPtr::Get() {
    if (UObject* Held = WeakPtr.Get()) return Held;
    const int32 Current = GetCurrentTag();
    if (TagAtLastTest == Current || !Reference.IsValid()) return nullptr;
    UObject* Found = Reference.ResolveObject();
    WeakPtr = Found;
    TagAtLastTest = Current;
    return Found;
}

void FAssetPtr::Reset() {
    WeakPtr.Reset();
    TagAtLastTest = 0;
    Reference.Reset();
}

int32 FAssetPtr::GetCurrentTag() { return StringAssetReferenceDetail::GAssetPtrTag; }

void FAssetPtr::InvalidateTag() { FPlatformAtomics::InterlockedIncrement(&StringAssetReferenceDetail::GAssetPtrTag); }
