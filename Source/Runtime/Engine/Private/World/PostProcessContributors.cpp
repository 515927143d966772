/*
 * Post-process components and volumes register in their world's PostProcessVolumes list, which is
 * kept in ascending priority. Components join on register and leave on unregister; volumes join
 * and leave after all their components are registered or unregistered. Both report their blend
 * settings through GetProperties, copied from members of the same names.
 */
#include "Actors/PostProcessVolume.h"
#include "Components/PostProcessComponent.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UPostProcessComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Priority", &UPostProcessComponent::Priority);
    Builder.Property(u"BlendRadius", &UPostProcessComponent::BlendRadius);
    Builder.Property(u"BlendWeight", &UPostProcessComponent::BlendWeight);
    Builder.Property(u"bEnabled", FW_BIT_FIELD(UPostProcessComponent, bEnabled));
    Builder.Property(u"bUnbound", FW_BIT_FIELD(UPostProcessComponent, bUnbound));
}

IMPLEMENT_OBJECT_CLASS(APostProcessVolume, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Priority", &APostProcessVolume::Priority);
    Builder.Property(u"BlendRadius", &APostProcessVolume::BlendRadius);
    Builder.Property(u"BlendWeight", &APostProcessVolume::BlendWeight);
    Builder.Property(u"bEnabled", FW_BIT_FIELD(APostProcessVolume, bEnabled));
    Builder.Property(u"bUnbound", FW_BIT_FIELD(APostProcessVolume, bUnbound));
}

// ---- The world's list ----

void UWorld::AddPostProcessContributor(IInterface_PostProcessVolume* Contributor, TArray<IInterface_PostProcessVolume*>& List) {
    // New entries go after all entries of equal or lower priority: priorities 1, 2, 2, 5 and a new
    // 2 give index 3, so equal priorities keep arrival order.
    const float Priority = Contributor->GetProperties().Priority;
    int32 Insert = 0;
    for (; Insert < List.Num(); ++Insert) {
        if (Priority < List[Insert]->GetProperties().Priority) break;
        // A contributor met among the entries scanned is not added again.
        if (List[Insert] == Contributor) return;
    }
    List.Insert(Contributor, Insert);
}

void UWorld::RemovePostProcessContributor(IInterface_PostProcessVolume* Contributor, TArray<IInterface_PostProcessVolume*>& List) {
    // Removes the first occurrence only; a contributor not in the list is ignored.
    const int32 Index = List.Find(Contributor);
    if (Index != INDEX_NONE) List.RemoveAt(Index);
}

// ---- Contributors ----

namespace PostProcessContributorDetail {
// The component and the volume carry the same blend settings under the same names.
template <typename TContributor>
FPostProcessVolumeProperties PropertiesOf(const TContributor& Contributor) {
    // The values are copied, so the result does not follow later changes to the contributor.
    FPostProcessVolumeProperties Properties;
    Properties.Priority = Contributor.Priority;
    Properties.BlendRadius = Contributor.BlendRadius;
    Properties.BlendWeight = Contributor.BlendWeight;
    Properties.bIsEnabled = Contributor.bEnabled;
    Properties.bIsUnbound = Contributor.bUnbound;
    return Properties;
}
} // namespace PostProcessContributorDetail

void UPostProcessComponent::OnRegister() {
    USceneComponent::OnRegister();
    // A component with no world is not listed.
    if (UWorld* OwnWorld = GetWorld()) UWorld::AddPostProcessContributor(this, OwnWorld->PostProcessVolumes);
}

void UPostProcessComponent::OnUnregister() {
    USceneComponent::OnUnregister();
    if (UWorld* OwnWorld = GetWorld()) UWorld::RemovePostProcessContributor(this, OwnWorld->PostProcessVolumes);
}

FPostProcessVolumeProperties UPostProcessComponent::GetProperties() const {
    return PostProcessContributorDetail::PropertiesOf(*this);
}

void APostProcessVolume::AfterAllComponentsRegistered() {
    AVolume::AfterAllComponentsRegistered();
    if (UWorld* OwnWorld = GetWorld()) UWorld::AddPostProcessContributor(this, OwnWorld->PostProcessVolumes);
}

void APostProcessVolume::AfterAllComponentsUnregistered() {
    AVolume::AfterAllComponentsUnregistered();
    if (UWorld* OwnWorld = GetWorld()) UWorld::RemovePostProcessContributor(this, OwnWorld->PostProcessVolumes);
}

FPostProcessVolumeProperties APostProcessVolume::GetProperties() const {
    return PostProcessContributorDetail::PropertiesOf(*this);
}
