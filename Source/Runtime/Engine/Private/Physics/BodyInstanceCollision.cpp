// Collision settings of a body: responses, profiles, and the filter words and shape flags its
// shapes carry.
#include "Physics/BodyInstance.h"

#include "Collision/CollisionProfile.h"
#include "Components/PrimitiveComponent.h"
#include "Physics/BodySetup.h"
#include "Physics/CollisionFilter.h"
#include "PxPhysics.h"

namespace {

// The name a body takes once its settings no longer follow a named profile; the setters that
// change collision by hand switch to it.
const FName CustomProfileName(u"Custom");

// What a body's settings come to for its shapes. Skeletal bone bodies have no component type yet,
// so every body answers with its own settings.
struct FEffectiveCollision {
    bool bStatic = true;
    ECollisionEnabled CollisionEnabled = NoCollision;
    bool bComplexAsSimple = false;
    bool bSimpleAsComplex = false;
};

// No owner component, or an owner that is world geometry (not movable, of the world-static type).
bool IsStaticBody(const FBodyInstance& Body) {
    // For example, a stationary component whose object type is WorldDynamic does not count as
    // static here.
    const UPrimitiveComponent* Owner = Body.OwningComponent;
    return Owner == nullptr || (Owner->Mobility != EComponentMobility::Movable && Owner->GetCollisionObjectType() == ECC_WorldStatic);
}

// The object index of the shape's owner component: queries ignore components by it.
uint32 OwnerObjectIndexOf(const FBodyInstance& Body) {
    // 0 when the body has no owning component.
    return Body.OwningComponent != nullptr ? uint32(Body.OwningComponent->GetUniqueID()) : 0u;
}

FEffectiveCollision EffectiveCollisionOf(const FBodyInstance& Body, const UBodySetup& Setup, bool bForceSimpleAsComplex) {
    FEffectiveCollision Result;
    Result.bStatic = IsStaticBody(Body);
    Result.CollisionEnabled = Body.GetEffectiveCollisionEnabled();
    // Forcing simple-as-complex cancels complex-as-simple. When it is not forced, both flags
    // follow the setup's trace flag, so at most one of the two is ever set.
    Result.bComplexAsSimple = !bForceSimpleAsComplex && Setup.CollisionTraceFlag == CTF_UseComplexAsSimple;
    Result.bSimpleAsComplex = bForceSimpleAsComplex || Setup.CollisionTraceFlag == CTF_UseSimpleAsComplex;
    return Result;
}

// ShapeBody's own settings, with Root's index and continuous-collision switch (a welded shape
// keeps its own body's responses inside its root's actor).
FShapeFilterWords FilterWordsOf(const FBodyInstance& ShapeBody, const FBodyInstance& Root, const FEffectiveCollision& Effective) {
    FBodyFilterSettings Settings;
    Settings.RootBodyIndex = uint32(Root.BodyIndex);
    Settings.OwnerObjectIndex = OwnerObjectIndexOf(ShapeBody);
    Settings.ObjectType = ShapeBody.ObjectType;
    for (int32 Channel = 0; Channel < NumCollisionChannels; ++Channel)
        Settings.Responses[Channel] = ShapeBody.CollisionResponses.ResponseToChannels.EnumArray[Channel];
    Settings.bStatic = Effective.bStatic;
    Settings.bUseCCD = Root.bUseCCD;
    Settings.bNotifyRigidBodyCollision = ShapeBody.bNotifyRigidBodyCollision;
    Settings.bSimpleAsComplex = Effective.bSimpleAsComplex;
    Settings.bComplexAsSimple = Effective.bComplexAsSimple;
    return BuildShapeFilterWords(Settings);
}

void SetShapeFlag(physx::PxShape& Shape, physx::PxShapeFlag::Enum Flag, bool bValue) {
    // The new flags are compared with the current ones, so setFlags runs only when a bit actually
    // changes.
    const physx::PxU8 Flags = bValue ? physx::PxU8(Shape.getFlags() | Flag) : physx::PxU8(Shape.getFlags() & ~Flag);
    if (Flags != Shape.getFlags()) Shape.setFlags(Flags);
}

} // namespace

// Leaves ShapeData untouched when there is no physics body or no setup. Otherwise CollisionEnabled
// is always written, but the three filter words are written only when the body has an actor and
// collision is on, so a NoCollision body keeps whatever filter data ShapeData started with.
void FBodyInstance::BuildShapeFilterData(FShapeCreationData& ShapeData, bool bForceSimpleAsComplex) const {
    const UBodySetup* BodySetup = GetBodySetup();
    if (!HasPhysicsBody() || BodySetup == nullptr) return;
    const FEffectiveCollision Effective = EffectiveCollisionOf(*this, *BodySetup, bForceSimpleAsComplex);
    ShapeData.CollisionEnabled = Effective.CollisionEnabled;
    if ((SyncActor == nullptr && AsyncActor == nullptr) || Effective.CollisionEnabled == NoCollision) return;
    // The body is both the shape owner and the root here, because the shapes built from it go on
    // its own actor.
    const FShapeFilterWords Words = FilterWordsOf(*this, *this, Effective);
    ShapeData.SimFilterData = Words.Simulation;
    ShapeData.QuerySimpleFilterData = Words.SimpleQuery;
    ShapeData.QueryComplexFilterData = Words.ComplexQuery;
}

// Reads ShapeData.CollisionEnabled, so BuildShapeFilterData must run first; UseCollisionEnabled
// only decides the simulation bits. For example, a movable body with QueryAndPhysics and CCD gets
// query flags in both scenes, simulation plus visualization on simple shapes, nothing on complex
// shapes unless complex-as-simple is set, and eENABLE_CCD when it has a rigid body.
void FBodyInstance::BuildShapeFlags(FShapeCreationData& ShapeData, ECollisionEnabled UseCollisionEnabled, bool bUseComplexAsSimple) const {
    using physx::PxShapeFlag;
    const bool bStatic = IsStaticBody(*this);
    ShapeData.SyncShapeFlags = PxShapeFlag::eSCENE_QUERY_SHAPE;
    ShapeData.AsyncShapeFlags = PxShapeFlag::eSCENE_QUERY_SHAPE;
    ShapeData.SimpleShapeFlags = PxShapeFlag::eVISUALIZATION;
    ShapeData.ComplexShapeFlags = PxShapeFlag::eVISUALIZATION;
    ShapeData.SyncBodyFlags = 0;
    constexpr uint8 SimulationAndQuery = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    // NoCollision clears query and simulation from both scene flag sets. Simple and complex shapes
    // keep only visualization, and no body flags are set.
    if (ShapeData.CollisionEnabled == NoCollision) {
        ShapeData.SyncShapeFlags &= ~SimulationAndQuery;
        ShapeData.AsyncShapeFlags &= ~SimulationAndQuery;
        return;
    }
    // Static bodies answer queries in the synchronous scene only.
    if (bStatic) ShapeData.AsyncShapeFlags &= ~PxShapeFlag::eSCENE_QUERY_SHAPE;
    const bool bPhysics = UseCollisionEnabled == QueryAndPhysics;
    if (bPhysics) {
        ShapeData.SimpleShapeFlags |= PxShapeFlag::eSIMULATION_SHAPE;
        if (bUseComplexAsSimple) ShapeData.ComplexShapeFlags |= PxShapeFlag::eSIMULATION_SHAPE;
    }
    // Triangle meshes are drawn only for model (brush) components, which do not exist yet.
    ShapeData.ComplexShapeFlags &= ~PxShapeFlag::eVISUALIZATION;
    if (bPhysics && !bStatic && bUseCCD && GetRigidBody() != nullptr) ShapeData.SyncBodyFlags |= physx::PxRigidBodyFlag::eENABLE_CCD;
}

// Rewrites the filter data and flags of every shape on the body's actors, welded shapes included.
// Each shape is judged by the body its user data names, falling back to this body, while
// static-ness, trace flags, root index and CCD come from this body. When a simple shape starts or
// stops simulating, mass is recomputed after the write locks are released.
void FBodyInstance::UpdatePhysicsFilterData(bool bForceSimpleAsComplex) {
    const UBodySetup* BodySetup = GetBodySetup();
    if (!HasPhysicsBody() || BodySetup == nullptr) return;
    FEffectiveCollision Effective = EffectiveCollisionOf(*this, *BodySetup, bForceSimpleAsComplex);
    bool bSimulationFlipped = false;
    RunUnderSceneWriteLocks([&] {
        TArray<physx::PxShape*> Shapes;
        // The sync count marks where the async shapes begin; the static query rule below depends
        // on it.
        const int32 NumSyncShapes = GetAllShapes(Shapes);
        for (int32 Index = 0; Index < Shapes.Num(); ++Index) {
            physx::PxShape& Shape = *Shapes[Index];
            const FBodyInstance* ShapeBody = FPhysicsUserData::GetBodyInstance(Shape.userData);
            if (ShapeBody == nullptr) ShapeBody = this;
            FEffectiveCollision ShapeEffective = Effective;
            ShapeEffective.CollisionEnabled = ShapeBody->GetEffectiveCollisionEnabled();
            const bool bCollides = ShapeEffective.CollisionEnabled != NoCollision;
            const FShapeFilterWords Words = FilterWordsOf(*ShapeBody, *this, ShapeEffective);
            // A non-colliding shape gets an all-zero simulation filter and loses both its
            // simulation and query flags, while visualization stays as it was.
            Shape.setSimulationFilterData(bCollides ? Words.Simulation : physx::PxFilterData(0, 0, 0, 0));
            if (!bCollides) {
                SetShapeFlag(Shape, physx::PxShapeFlag::eSIMULATION_SHAPE, false);
                SetShapeFlag(Shape, physx::PxShapeFlag::eSCENE_QUERY_SHAPE, false);
                continue;
            }
            const bool bPhysics = ShapeEffective.CollisionEnabled == QueryAndPhysics;
            // Matches BuildShapeFlags: on a static body, the async-actor shapes (index
            // NumSyncShapes or beyond) do not answer queries.
            SetShapeFlag(Shape, physx::PxShapeFlag::eSCENE_QUERY_SHAPE, !(Effective.bStatic && Index >= NumSyncShapes));
            // Triangle meshes take the complex query words and simulate only for QueryAndPhysics
            // with complex-as-simple; they are never visualized.
            if (Shape.getGeometryType() == physx::PxGeometryType::eTRIANGLEMESH) {
                Shape.setQueryFilterData(Words.ComplexQuery);
                SetShapeFlag(Shape, physx::PxShapeFlag::eSIMULATION_SHAPE, bPhysics && Effective.bComplexAsSimple);
                SetShapeFlag(Shape, physx::PxShapeFlag::eVISUALIZATION, false);
                continue;
            }
            Shape.setQueryFilterData(Words.SimpleQuery);
            // Only a change in the simulation bit leads to a mass recompute; filter and query
            // updates alone do not.
            const bool bWasSimulating = (Shape.getFlags() & physx::PxShapeFlag::eSIMULATION_SHAPE) != 0;
            if (bWasSimulating != bPhysics) {
                bSimulationFlipped = true;
                SetShapeFlag(Shape, physx::PxShapeFlag::eSIMULATION_SHAPE, bPhysics);
            }
            // Set again for each simple shape, and the value depends on that shape's bPhysics, so
            // the last simple shape processed decides the root's CCD flag.
            if (physx::PxRigidDynamic* Root = GetRigidBody())
                Root->setRigidBodyFlag(physx::PxRigidBodyFlag::eENABLE_CCD, bPhysics && !Effective.bStatic && bUseCCD);
        }
    });
    if (bSimulationFlipped) RecomputeMass();
}

// With bVerify, a profile redirect is applied and kept. Otherwise a named profile whose template
// no longer matches the stored enabled state, object type and responses falls back to Custom, with
// no setting changed. Without bVerify, the named profile's config is read into the body; if that
// fails, or there is no profile name, the name becomes Custom (a None name stays None) and the
// response container is rebuilt.
void FBodyInstance::ApplyCollisionProfile(bool bVerify) {
    const bool bNamed = !CollisionProfileName.IsNone() && CollisionProfileName != CustomProfileName;
    UCollisionProfile* Profiles = bNamed ? UCollisionProfile::Get() : nullptr;
    if (bVerify) {
        FCollisionResponseTemplate Template;
        if (Profiles != nullptr && Profiles->CheckRedirect(CollisionProfileName, *this, Template)) return;
        const bool bMatches = Profiles != nullptr && Profiles->GetProfileTemplate(CollisionProfileName, Template) &&
                              Template.IsEqual(ECollisionEnabled(CollisionEnabled), ECollisionChannel(ObjectType),
                                               CollisionResponses.ResponseToChannels);
        if (bNamed && !bMatches) CollisionProfileName = CustomProfileName;
        return;
    }
    if (Profiles != nullptr && Profiles->ReadConfig(CollisionProfileName, *this)) return;
    if (bNamed) CollisionProfileName = CustomProfileName;
    CollisionResponses.RebuildResponseContainer();
}

// Giving the same name again does nothing, so the profile is not read a second time.
void FBodyInstance::SetCollisionProfileName(FName ProfileName) {
    if (CollisionProfileName == ProfileName) return;
    CollisionProfileName = ProfileName;
    ApplyCollisionProfile(false);
}

// Any real change detaches the body from its profile; live shapes are updated only when asked.
void FBodyInstance::SetCollisionEnabled(ECollisionEnabled NewType, bool bUpdatePhysicsFilterData) {
    if (CollisionEnabled == NewType) return;
    CollisionEnabled = NewType;
    CollisionProfileName = CustomProfileName;
    if (bUpdatePhysicsFilterData) UpdatePhysicsFilterData();
}

// Writes both the deprecated ResponseToChannels and CollisionResponses so the two stay in step,
// then pushes the change to live shapes.
void FBodyInstance::SetResponseToChannel(int32 Channel, ECollisionResponse NewResponse) {
    CollisionProfileName = CustomProfileName;
    ResponseToChannels.SetResponse(Channel, NewResponse);
    CollisionResponses.SetResponse(Channel, NewResponse);
    UpdatePhysicsFilterData();
}

void FBodyInstance::SetResponseToAllChannels(ECollisionResponse NewResponse) {
    CollisionProfileName = CustomProfileName;
    ResponseToChannels.SetAllChannels(NewResponse);
    CollisionResponses.SetAllChannels(NewResponse);
    UpdatePhysicsFilterData();
}

// Live shapes are refreshed even when the flag has not changed.
void FBodyInstance::SetNotifyRigidBodyCollision(bool bNewNotify) {
    bNotifyRigidBodyCollision = bNewNotify;
    UpdatePhysicsFilterData();
}

// A null owner gives the largest int32 as its version, so only the current-format steps run. For
// example, version 200: a None name becomes Custom, the deprecated responses are copied in, and
// the profile is verified. Version 300: a None name becomes Custom, nothing is copied, and the
// profile is read from config.
void FBodyInstance::FixupLoadedCollisionData(const UObject* Owner) {
    const int32 Version = Owner != nullptr ? Owner->GetPackageFileVersion() : 0x7FFFFFFF;
    if (Version < 353 && CollisionProfileName.IsNone()) CollisionProfileName = CustomProfileName;
    if (Version < 255) {
        CollisionResponses.ResponseToChannels = ResponseToChannels;
        CollisionResponses.RebuildResponseArray();
    }
    // Shape components of versions 220 to 254 verify too; they are not built yet.
    ApplyCollisionProfile(Version < 220);
    // Versions below 255 skip this step, because their responses were rebuilt above from the
    // copied array.
    if (CollisionProfileName == CustomProfileName && Version >= 255) CollisionResponses.RebuildResponseContainer();
}
