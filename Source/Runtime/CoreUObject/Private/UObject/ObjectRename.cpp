// Renaming an object: a new name, a new outer, or both. The object keeps its slot in the object
// array and its class; only its hash buckets and path change.
#include "UObject/Object.h"

#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "UObject/Class.h"
#include "UObject/Linker.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace ObjectRenameDetail {
// Set by the root PostRename; Rename clears it before the call so that an override that never
// reaches the root is caught. Game thread only, like renaming.
bool GPostRenameRouted = false;
} // namespace ObjectRenameDetail

void UObject::PostRename(UObject*, FName) { ObjectRenameDetail::GPostRenameRouted = true; }

bool UObject::Rename(const TCHAR* InName, UObject* NewOuter, uint32 Flags) {
    UClass* Class = GetClass();
    // Class default objects may be parked anywhere; every other object must live inside an
    // instance of its class's within-class.
    if (NewOuter != nullptr && !HasAnyFlags(RF_ClassDefaultObject)) {
        UClass* Within = Class ? Class->ClassWithin : nullptr;
        if (Within != nullptr && !NewOuter->IsA(Within)) {
            LowLevelFatalError(__FILE__, __LINE__, u"Cannot rename %s into Outer %s as it is not of type %s",
                               *GetClassAndPathName(), *NewOuter->GetClassAndPathName(), *Within->GetFName().ToString());
        }
    }

    const bool bGloballyUnique = (Flags & ERenameFlags::GloballyUnique) != 0;
    UObject* Scope = NewOuter ? NewOuter : GetOuter();
    if (InName != nullptr) {
        // Names compare without letter case, so a case-only change finds this object itself.
        UObject* Found = bGloballyUnique ? FindObjectInHashTables(nullptr, nullptr, FName(InName), false, true, RF_NoFlags)
                                         : FindObjectInHashTables(nullptr, Scope, FName(InName), false, false, RF_NoFlags);
        if (Found == this) {
            if (FCString::Strcmp(*GetFName().ToString(), InName) == 0) return true;
        } else if (Found != nullptr) {
            if (Flags & ERenameFlags::TestOnly) return false;
            LowLevelFatalError(__FILE__, __LINE__, u"Renaming an object (%s) on top of an existing object (%s) is not allowed",
                               *GetClassAndPathName(), *Found->GetClassAndPathName());
        }
    }
    if (Flags & ERenameFlags::TestOnly) return true;

    // Loaders of the old package would otherwise serialize into an object that is no longer
    // where their export table says. A null outer would mean "every linker" to the registry, so
    // an object without outer (a package) resets its own; an object outside any package has
    // no loader to reset.
    if (!(Flags & ERenameFlags::KeepLoaders)) {
        UObject* ResetFrom = GetOuter() ? GetOuter() : this;
        if (IsPackageObject(ResetFrom->GetOutermostObject())) FLinkerRegistry::Get().ResetPackageLinkers(ResetFrom);
    }

    const FName OldName = GetFName();
    const FName NewName = InName != nullptr ? FName(InName) : MakeUniqueObjectName(Scope, Class);
    const bool bDoNotDirty = (Flags & ERenameFlags::DoNotDirty) != 0;
    if (!(Flags & ERenameFlags::NonTransactional)) SaveToTransaction(!bDoNotDirty);
    UObject* OldOuter = GetOuter();
    if (NewOuter != nullptr && !bDoNotDirty) NewOuter->MarkOutermostPackageDirty();

    SetNameAndOuter(NewName, NewOuter);
    // An override may itself rename other objects; each rename judges its own call.
    const bool bOuterRouted = ObjectRenameDetail::GPostRenameRouted;
    ObjectRenameDetail::GPostRenameRouted = false;
    PostRename(OldOuter, OldName);
    const bool bRouted = ObjectRenameDetail::GPostRenameRouted;
    ObjectRenameDetail::GPostRenameRouted = bOuterRouted;
    if (!bRouted) {
        LowLevelFatalError(__FILE__, __LINE__,
                           u"%s failed to route PostRename.  Please call Super::PostRename() in your <className>::PostRename() function. ",
                           *GetClassAndPathName());
    }
    return true;
}
