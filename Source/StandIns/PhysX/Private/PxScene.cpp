// Scenes: the Bullet world, its reentrant lock, pair filtering, the step and its events.
#include "PxInternal.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace physx {

// Every pair that involves a trigger gets the trigger defaults, and every other pair gets the
// contact defaults. It never kills or suppresses, and it ignores the filter data and the constant
// block.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes Attributes0, PxFilterData, PxFilterObjectAttributes Attributes1,
                                              PxFilterData, PxPairFlags& PairFlags, const void*, PxU32) {
    const bool bTrigger = PxFilterObjectIsTrigger(Attributes0) || PxFilterObjectIsTrigger(Attributes1);
    PairFlags = bTrigger ? PxPairFlag::eTRIGGER_DEFAULT : PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

namespace {
// Asks the scene's filter shader at the moment Bullet's broadphase meets a new pair of actors.
class FPairFilter : public btOverlapFilterCallback {
public:
    // Holds a reference to its scene; createScene stores the filter in the scene's own world, so
    // both go away together.
    explicit FPairFilter(const PxScene& InScene) : Scene(InScene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* Proxy0, btBroadphaseProxy* Proxy1) const override {
        // Each Bullet object's user pointer is read as its PxRigidActor; objects without one
        // always pass.
        const auto* A = static_cast<const PxRigidActor*>(static_cast<btCollisionObject*>(Proxy0->m_clientObject)->getUserPointer());
        const auto* B = static_cast<const PxRigidActor*>(static_cast<btCollisionObject*>(Proxy1->m_clientObject)->getUserPointer());
        if (!A || !B) return true;
        bool bKeep = false;
        Scene.FilterPair(*A, *B, bKeep);
        return bKeep;
    }
    const PxScene& Scene;
};

// The low bit is forced to 1 so the value is never 0, because a WriterThread of 0 means no writer.
uint64_t ThisThread() { return uint64_t(std::hash<std::thread::id>()(std::this_thread::get_id())) | 1; }

// Read depth this thread holds per scene, and whether the first read counted as a reader (a
// read taken under this thread's write lock does not).
struct FReadHold {
    const PxScene* Scene;
    PxU32 Depth;
    bool bCounted;
};
// One entry per scene this thread currently reads, so that nested and per-scene read locks can be
// told apart.
thread_local std::vector<FReadHold> GReadHolds;

// Linear search through this thread's few entries; returns null when the thread holds no read of
// the scene.
FReadHold* FindHold(const PxScene* Scene) {
    for (FReadHold& Hold : GReadHolds)
        if (Hold.Scene == Scene) return &Hold;
    return nullptr;
}
} // namespace

PxScene* PxPhysics::createScene(const PxSceneDesc& Desc) {
    // An invalid description creates nothing and returns null after reporting the error.
    if (!Desc.isValid()) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createScene: the description needs a filter shader, a finite gravity and a valid scale");
        return nullptr;
    }
    auto* Scene = new PxScene();
    Scene->Physics = this;
    Scene->FilterShader = Desc.filterShader;
    // The filter shader data is copied, so the caller's buffer need not outlive the call.
    if (Desc.filterShaderData && Desc.filterShaderDataSize) {
        const auto* Bytes = static_cast<const PxU8*>(Desc.filterShaderData);
        Scene->FilterShaderData.assign(Bytes, Bytes + Desc.filterShaderDataSize);
    }
    Scene->EventCallback = Desc.simulationEventCallback;
    Scene->userData = Desc.userData;
    Scene->World = std::make_unique<FPxSceneWorld>();
    // Registered with the pair cache, so every new broadphase pair goes through FilterPair.
    Scene->World->Filter = std::make_unique<FPairFilter>(*Scene);
    btDiscreteDynamicsWorld& World = Scene->World->World;
    World.getPairCache()->setOverlapFilterCallback(Scene->World->Filter.get());
    // The bounce threshold is a speed, so it is scaled into simulation units like lengths are.
    World.getSolverInfo().m_restitutionVelocityThreshold = Desc.bounceThresholdVelocity * LengthScale;
    // Runs last: setGravity reads Physics and World, which must be set by now.
    Scene->setGravity(Desc.gravity);
    return Scene;
}

PxScene::~PxScene() {
    // Each loop walks a copy of its list, because removing erases entries from the list.
    // removeActor also drops any joint still attached to the actor.
    for (PxD6Joint* Joint : std::vector<PxD6Joint*>(Joints)) Joint->release();
    // No touching bodies are woken, since the whole scene is going away.
    for (PxRigidActor* Actor : std::vector<PxRigidActor*>(Actors)) removeActor(*Actor, false);
}

void PxScene::release() { delete this; }

// --- Locks -----------------------------------------------------------------------------------

void PxScene::lockRead(const char*, PxU32) {
    // Nested reads on the same thread only deepen the hold and never wait.
    if (FReadHold* Hold = FindHold(this)) {
        Hold->Depth++;
        return;
    }
    // A thread that holds the write lock reads without waiting, and it is not counted in Readers.
    if (WriterThread.load() == ThisThread()) {
        GReadHolds.push_back({this, 1, false});
        return;
    }
    std::unique_lock<std::mutex> Guard(LockMutex);
    // Readers share the lock; they wait only while some thread writes.
    LockChanged.wait(Guard, [this] { return WriterThread.load() == 0; });
    Readers++;
    GReadHolds.push_back({this, 1, true});
}

void PxScene::unlockRead() {
    FReadHold* Hold = FindHold(this);
    if (!Hold) {
        FW_PX_ERROR(eINVALID_OPERATION, "unlockRead: this thread holds no read lock of the scene");
        return;
    }
    // Only the outermost unlock releases the hold.
    if (--Hold->Depth > 0) return;
    const bool bCounted = Hold->bCounted;
    // The hold pointer is turned into an index to erase that entry from the vector.
    GReadHolds.erase(GReadHolds.begin() + (Hold - GReadHolds.data()));
    // Reads taken under this thread's own write lock never raised Readers, so there is nothing to
    // lower.
    if (!bCounted) return;
    std::lock_guard<std::mutex> Guard(LockMutex);
    Readers--;
    // Wakes writers waiting for Readers to drop.
    LockChanged.notify_all();
}

void PxScene::lockWrite(const char* File, PxU32 Line) {
    const uint64_t Me = ThisThread();
    // The write lock is reentrant on its owning thread.
    if (WriterThread.load() == Me) {
        WriterDepth++;
        return;
    }
    const FReadHold* Hold = FindHold(this);
    // A thread that already holds a counted read lock keeps it and waits until it is the only
    // reader left. The error is only a report, and the lock is still taken.
    const PxU32 OwnReaders = Hold && Hold->bCounted ? 1 : 0;
    if (OwnReaders) {
        FW_PX_ERROR(eINVALID_OPERATION, "lockWrite: taken while holding the read lock (%s:%u); waits for the other readers",
                    File ? File : "?", Line);
    }
    std::unique_lock<std::mutex> Guard(LockMutex);
    // Waits until no other writer holds the lock and the only readers left are this thread's own.
    LockChanged.wait(Guard, [&] { return WriterThread.load() == 0 && Readers == OwnReaders; });
    WriterThread.store(Me);
    WriterDepth = 1;
}

void PxScene::unlockWrite() {
    // Only the owning thread may release; from any other thread the call reports an error and does
    // nothing.
    if (WriterThread.load() != ThisThread()) {
        FW_PX_ERROR(eINVALID_OPERATION, "unlockWrite: this thread holds no write lock of the scene");
        return;
    }
    if (--WriterDepth > 0) return;
    std::lock_guard<std::mutex> Guard(LockMutex);
    // WriterThread is cleared under the mutex, so waiters checking their condition see the change
    // before the notify.
    WriterThread.store(0);
    LockChanged.notify_all();
}

// --- Actors ----------------------------------------------------------------------------------

void PxScene::setGravity(const PxVec3& NewGravity) {
    // A non-finite gravity is refused, and the old value stays in effect.
    if (FW_PX_REFUSE_NONFINITE(NewGravity.isFinite(), "gravity")) return;
    Gravity = NewGravity;
    // Gravity is kept in caller units and handed to Bullet in simulation units.
    World->World.setGravity(ToBt(Gravity, Physics->LengthScale));
    // ApplyMassToBody runs again for each dynamic actor after the world gravity changes.
    for (PxRigidActor* Actor : Actors)
        if (PxRigidDynamic* Dynamic = Actor->isRigidDynamic()) Dynamic->ApplyMassToBody();
}

void PxScene::addActor(PxRigidActor& Actor) {
    // An actor belongs to at most one scene at a time.
    if (Actor.Scene) {
        FW_PX_ERROR(eINVALID_OPERATION, "addActor: the actor is in a scene already");
        return;
    }
    Actor.Scene = this;
    Actors.push_back(&Actor);
    auto* Body = static_cast<btRigidBody*>(Actor.Object);
    // The mass goes onto the body before it joins the Bullet world.
    if (PxRigidDynamic* Dynamic = Actor.isRigidDynamic()) Dynamic->ApplyMassToBody();
    World->World.addRigidBody(Body);
}

void PxScene::addActors(PxRigidActor* const* List, PxU32 Count) {
    Actors.reserve(Actors.size() + Count);
    for (PxU32 Index = 0; Index < Count; ++Index) addActor(*List[Index]);
}

void PxScene::removeActor(PxRigidActor& Actor, bool bWakeOnLostTouch) {
    // An actor that is not in this scene is ignored.
    if (Actor.Scene != this) return;
    for (PxD6Joint* Joint : std::vector<PxD6Joint*>(Joints))
        if (Joint->Actors[0] == &Actor || Joint->Actors[1] == &Actor) RemoveJoint(*Joint);
    if (bWakeOnLostTouch) {
        // Whatever rested on the actor must notice it is gone.
        btDispatcher* Dispatcher = World->World.getDispatcher();
        for (int Index = 0; Index < Dispatcher->getNumManifolds(); ++Index) {
            btPersistentManifold* Manifold = Dispatcher->getManifoldByIndexInternal(Index);
            // Each manifold naming the actor wakes the body on its other side.
            if (Manifold->getBody0() == Actor.Object) const_cast<btCollisionObject*>(Manifold->getBody1())->activate(true);
            if (Manifold->getBody1() == Actor.Object) const_cast<btCollisionObject*>(Manifold->getBody0())->activate(true);
        }
    }
    World->World.removeRigidBody(static_cast<btRigidBody*>(Actor.Object));
    for (auto It = World->Touches.begin(); It != World->Touches.end();)
        It = (It->second.Actors[0] == &Actor || It->second.Actors[1] == &Actor) ? World->Touches.erase(It) : std::next(It);
    ForgetTriggerPairsOf(nullptr, &Actor);
    // The find cannot fail: Scene equals this only after addActor pushed the actor.
    Actors.erase(std::find(Actors.begin(), Actors.end(), &Actor));
    Actor.Scene = nullptr;
}

void PxScene::removeActors(PxRigidActor* const* List, PxU32 Count, bool bWakeOnLostTouch) {
    for (PxU32 Index = 0; Index < Count; ++Index) removeActor(*List[Index], bWakeOnLostTouch);
}

void PxScene::FilterPair(const PxRigidActor& A, const PxRigidActor& B, bool& bKeep) const {
    bKeep = false;
    // Two static actors never collide.
    if (A.Type == PxActorType::eRIGID_STATIC && B.Type == PxActorType::eRIGID_STATIC) return;
    const PxFilterObjectAttributes AttrA = ActorAttributes(A), AttrB = ActorAttributes(B);
    for (const PxShape* ShapeA : A.Shapes) {
        if (!(ShapeA->Flags & PxShapeFlag::eSIMULATION_SHAPE)) continue;
        for (const PxShape* ShapeB : B.Shapes) {
            if (!(ShapeB->Flags & PxShapeFlag::eSIMULATION_SHAPE)) continue;
            PxPairFlags Flags = 0;
            // The pair is kept as soon as one pair of simulation shapes is neither killed nor
            // suppressed by the shader. The pair flags it writes are discarded here. An actor
            // without simulation shapes never collides.
            const PxFilterFlags Result = FilterShader(AttrA, ShapeA->SimulationFilter, AttrB, ShapeB->SimulationFilter, Flags,
                                                      FilterShaderData.data(), PxU32(FilterShaderData.size()));
            if ((Result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0) {
                bKeep = true;
                return;
            }
        }
    }
}

// --- Step ------------------------------------------------------------------------------------

static void MoveKinematicsToTargets(PxScene& Scene, PxReal Step) {
    const PxReal S = Scene.Physics->LengthScale;
    for (PxRigidActor* Actor : Scene.Actors) {
        PxRigidDynamic* Dynamic = Actor->isRigidDynamic();
        if (!Dynamic || !Dynamic->bHasKinematicTarget) continue;
        btRigidBody* Body = Dynamic->Body();
        const btTransform From = Body->getWorldTransform();
        // The Bullet body pose is the target pose composed with the local CenterOfMass transform.
        const btTransform To = ToBt(Dynamic->KinematicTarget, S) * ToBt(Dynamic->CenterOfMass, S);
        // The body stands at its target for this step's contacts and moves with the velocity that
        // brought it there, so what it pushes is pushed at that speed.
        btVector3 Linear, Angular;
        // Velocity is displacement over the step: moving 0.5 units in a step of 1/60 gives 30
        // units per second.
        btTransformUtil::calculateVelocity(From, To, Step, Linear, Angular);
        Body->setWorldTransform(To);
        Body->setInterpolationWorldTransform(To);
        Body->setLinearVelocity(Linear);
        Body->setAngularVelocity(Angular);
        // The broadphase learns the new bounds before this step runs.
        Scene.World->World.updateSingleAabb(Body);
        // A target is used once; without a new target, AfterStep leaves the body standing still.
        Dynamic->bHasKinematicTarget = false;
    }
}

static bool IsFinite(const btVector3& V) { return std::isfinite(V.x()) && std::isfinite(V.y()) && std::isfinite(V.z()); }

// Sleep and wake transitions, the angular speed limit and the end of kinematic motion. A body
// the solver left with a non-finite pose or velocity goes back to its pose before the step, at
// rest: the caller never reads a NaN.
static void AfterStep(PxScene& Scene) {
    // PosesBefore is indexed like Actors; simulate fills it right before the step.
    FPxSceneWorld& W = *Scene.World;
    for (size_t Index = 0; Index < Scene.Actors.size(); ++Index) {
        PxRigidActor* Actor = Scene.Actors[Index];
        PxRigidDynamic* Dynamic = Actor->isRigidDynamic();
        if (!Dynamic) continue;
        btRigidBody* Body = Dynamic->Body();
        const btTransform& Pose = Body->getWorldTransform();
        const btQuaternion Rotation = Pose.getRotation();
        if (!IsFinite(Pose.getOrigin()) || !std::isfinite(Rotation.w()) || !IsFinite(Body->getLinearVelocity()) ||
            !IsFinite(Body->getAngularVelocity())) {
            FW_PX_ERROR(eINTERNAL_ERROR, "simulate: the step left an actor with a non-finite pose or velocity; it is put back at rest");
            Body->setWorldTransform(W.PosesBefore[Index]);
            Body->setInterpolationWorldTransform(W.PosesBefore[Index]);
            Body->setLinearVelocity(btVector3(0, 0, 0));
            Body->setAngularVelocity(btVector3(0, 0, 0));
            Body->clearForces();
        }
        // A kinematic body's velocity from its target lasts only one step, so it is zeroed here.
        if (Dynamic->BodyFlags & PxRigidBodyFlag::eKINEMATIC) {
            Body->setLinearVelocity(btVector3(0, 0, 0));
            Body->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        const btScalar Spin = Body->getAngularVelocity().length();
        // An overly fast spin is scaled down along its own axis: a spin of 20 against a limit of
        // 10 is multiplied by 0.5.
        if (Spin > Dynamic->MaxAngularVelocity) Body->setAngularVelocity(Body->getAngularVelocity() * (Dynamic->MaxAngularVelocity / Spin));
        const bool bSleeping = Dynamic->isSleeping();
        // Only changes from the last reported state are queued, so each sleep or wake is reported
        // once.
        if (bSleeping != Dynamic->bReportedSleeping) {
            Dynamic->bReportedSleeping = bSleeping;
            (bSleeping ? W.Slept : W.Woken).push_back(Actor);
        }
    }
}

static void GatherJointBreaks(PxScene& Scene) {
    for (PxD6Joint* Joint : Scene.Joints) {
        // A disabled constraint counts as broken. The eBROKEN flag makes sure each break is
        // reported once.
        if (Joint->Constraint && !Joint->Constraint->isEnabled() && !(Joint->Flags & PxConstraintFlag::eBROKEN)) {
            Joint->Flags |= PxConstraintFlag::eBROKEN;
            Scene.World->Broken.push_back(PxConstraintInfo{Joint});
        }
    }
}

static void GatherContacts(PxScene& Scene) {
    FPxSceneWorld& W = *Scene.World;
    const PxReal S = Scene.Physics->LengthScale;
    const PxReal Step = Scene.LastStep;
    btDispatcher* Dispatcher = W.World.getDispatcher();
    for (int Index = 0; Index < Dispatcher->getNumManifolds(); ++Index) {
        btPersistentManifold* Manifold = Dispatcher->getManifoldByIndexInternal(Index);
        int Touching = 0;
        // Only points at distance 0 or less count as touching; a manifold with only separated
        // points is skipped and may become a lost touch below.
        for (int P = 0; P < Manifold->getNumContacts(); ++P) Touching += Manifold->getContactPoint(P).getDistance() <= 0.0f;
        if (Touching == 0) continue;
        auto* A = static_cast<PxRigidActor*>(Manifold->getBody0()->getUserPointer());
        auto* B = static_cast<PxRigidActor*>(Manifold->getBody1()->getUserPointer());
        const btManifoldPoint& First = Manifold->getContactPoint(0);
        // Both shapes are looked up from the first point's part indices; if either is missing, the
        // manifold is skipped.
        PxShape* ShapeA = ShapeOfPart(*A, First.m_index0);
        PxShape* ShapeB = ShapeOfPart(*B, First.m_index1);
        if (!ShapeA || !ShapeB) continue;
        PxPairFlags Flags = 0;
        // The shader runs again every step for the current pair flags; its filter result is not
        // used here.
        Scene.FilterShader(ActorAttributes(*A), ShapeA->SimulationFilter, ActorAttributes(*B), ShapeB->SimulationFilter, Flags,
                           Scene.FilterShaderData.data(), PxU32(Scene.FilterShaderData.size()));
        FPxTouch& Touch = W.Touches[{ShapeA, ShapeB}];
        // GatherContacts runs only while an event callback is set, so a record can be several
        // steps old. A record last seen at step 5 counts as new at step 7, since 5 + 1 < 7. A
        // fresh record has LastStep 0, because StepNumber is already at least 1 when this runs.
        const bool bNew = Touch.LastStep == 0 || Touch.LastStep + 1 < W.StepNumber;
        Touch.LastStep = W.StepNumber;
        Touch.Flags = Flags;
        Touch.Actors[0] = A;
        Touch.Actors[1] = B;
        const PxPairFlags Event = bNew ? (Flags & PxPairFlag::eNOTIFY_TOUCH_FOUND) : (Flags & PxPairFlag::eNOTIFY_TOUCH_PERSISTS);
        if (!Event) continue;
        // Points are stored by index, since W.Points can reallocate while it grows. fetchResults
        // turns the index into a pointer once the vector is complete.
        const PxU32 FirstPoint = PxU32(W.Points.size());
        if (Flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) {
            for (int P = 0; P < Manifold->getNumContacts(); ++P) {
                const btManifoldPoint& Point = Manifold->getContactPoint(P);
                if (Point.getDistance() > 0.0f) continue;
                PxContactPairPoint Out;
                Out.position = FromBt(Point.getPositionWorldOnB(), S);
                Out.separation = Point.getDistance() / S;
                Out.normal = FromBtDir(Point.m_normalWorldOnB);
                Out.impulse = Out.normal * (Point.getAppliedImpulse() / S);
                // A face index is given only for actors with a single shape; the others get
                // 0xFFFFFFFF.
                Out.internalFaceIndex0 = A->Shapes.size() == 1 ? PxU32(Point.m_index0) : 0xFFFFFFFFu;
                Out.internalFaceIndex1 = B->Shapes.size() == 1 ? PxU32(Point.m_index1) : 0xFFFFFFFFu;
                W.Points.push_back(Out);
            }
        }
        PxContactPair Pair{};
        Pair.shapes[0] = ShapeA;
        Pair.shapes[1] = ShapeB;
        Pair.events = Event;
        Pair.contactCount = PxU32(W.Points.size()) - FirstPoint;
        W.Pairs.push_back({PxContactPairHeader{{A, B}}, Pair, FirstPoint});
    }
    (void)Step;
    // Records not refreshed this step are lost touches. They are reported only if their last flags
    // asked for it, and removed either way; a lost pair carries no points.
    for (auto It = W.Touches.begin(); It != W.Touches.end();) {
        if (It->second.LastStep == W.StepNumber) {
            ++It;
            continue;
        }
        if (It->second.Flags & PxPairFlag::eNOTIFY_TOUCH_LOST) {
            PxContactPair Pair{};
            Pair.shapes[0] = It->first.first;
            Pair.shapes[1] = It->first.second;
            Pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
            W.Pairs.push_back({PxContactPairHeader{{It->second.Actors[0], It->second.Actors[1]}}, Pair, PxU32(W.Points.size())});
        }
        It = W.Touches.erase(It);
    }
}

// Either argument may be null, which disables that test. Forgotten pairs produce no lost report.
void PxScene::ForgetTriggerPairsOf(const PxShape* Shape, const PxRigidActor* Actor) {
    auto& Touches = World->TriggerTouches;
    for (auto It = Touches.begin(); It != Touches.end();) {
        const bool bInvolved = (Shape && (It->first.first == Shape || It->first.second == Shape)) ||
                               (Actor && (It->second.TriggerActor == Actor || It->second.OtherActor == Actor));
        It = bInvolved ? Touches.erase(It) : std::next(It);
    }
}

// Which simulation shapes overlap each trigger shape after the step; pairs that began or ended
// become reports, as far as the filter shader asks for them.
static void GatherTriggers(PxScene& Scene) {
    FPxSceneWorld& W = *Scene.World;
    for (PxRigidActor* TriggerActor : Scene.Actors) {
        for (PxShape* Trigger : TriggerActor->Shapes) {
            // Only convex trigger shapes are checked.
            if (!(Trigger->Flags & PxShapeFlag::eTRIGGER_SHAPE) || !Trigger->BulletShape->isConvex()) continue;
            const auto& TriggerShape = *static_cast<const btConvexShape*>(Trigger->BulletShape);
            const btTransform TriggerPose = ShapeWorldBt(*TriggerActor, *Trigger);
            btVector3 Min, Max;
            TriggerShape.getAabb(TriggerPose, Min, Max);
            FPxCandidates Candidates;
            W.World.getBroadphase()->aabbTest(Min, Max, Candidates);
            // eTRIGGER is added so the shader treats this side as a trigger.
            const PxFilterObjectAttributes TriggerAttributes = ActorAttributes(*TriggerActor) | PxFilterObjectFlag::eTRIGGER;
            for (PxRigidActor* Other : Candidates.Actors) {
                // A trigger never tests its own actor, and a static trigger never tests static
                // actors.
                if (Other == TriggerActor || (Other->Type == PxActorType::eRIGID_STATIC && TriggerActor->Type == PxActorType::eRIGID_STATIC)) continue;
                for (PxShape* Shape : Other->Shapes) {
                    if (!(Shape->Flags & PxShapeFlag::eSIMULATION_SHAPE)) continue;
                    PxPairFlags Flags = 0;
                    const PxFilterFlags Verdict = Scene.FilterShader(TriggerAttributes, Trigger->SimulationFilter, ActorAttributes(*Other),
                                                                     Shape->SimulationFilter, Flags, Scene.FilterShaderData.data(),
                                                                     PxU32(Scene.FilterShaderData.size()));
                    if (Verdict & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) continue;
                    if (!ConvexPenetration(TriggerShape, TriggerPose, *Shape->BulletShape, ShapeWorldBt(*Other, *Shape))) continue;
                    FPxTriggerTouch& Touch = W.TriggerTouches[{Trigger, Shape}];
                    // The map creates a default record with LastStep 0 for a pair it has not seen,
                    // which marks the touch as new.
                    const bool bNew = Touch.LastStep == 0;
                    Touch = FPxTriggerTouch{W.StepNumber, Flags, TriggerActor, Other};
                    if (bNew && (Flags & PxPairFlag::eNOTIFY_TOUCH_FOUND))
                        W.TriggerPairs.push_back({Trigger, TriggerActor, Shape, Other, PxPairFlag::eNOTIFY_TOUCH_FOUND});
                }
            }
        }
    }
    // Pairs not refreshed this step have ended; as with contacts, they are reported only if their
    // last flags ask for it.
    for (auto It = W.TriggerTouches.begin(); It != W.TriggerTouches.end();) {
        if (It->second.LastStep == W.StepNumber) {
            ++It;
            continue;
        }
        if (It->second.Flags & PxPairFlag::eNOTIFY_TOUCH_LOST)
            W.TriggerPairs.push_back({It->first.first, It->second.TriggerActor, It->first.second, It->second.OtherActor,
                                      PxPairFlag::eNOTIFY_TOUCH_LOST});
        It = W.TriggerTouches.erase(It);
    }
}

void PxScene::simulate(PxReal ElapsedTime, PxBaseTask* CompletionTask) {
    // A step that is not positive and finite is refused, and no step runs.
    if (!PxIsFinite(ElapsedTime) || ElapsedTime <= 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "simulate: the step must be positive and finite");
        return;
    }
    FPxSceneWorld& W = *World;
    // Events of the previous step that were not fetched are dropped here.
    W.Points.clear();
    W.Pairs.clear();
    W.Woken.clear();
    W.Slept.clear();
    W.Broken.clear();
    W.TriggerPairs.clear();
    LastStep = ElapsedTime;
    // Kinematic bodies move first, so the step already sees them at their targets.
    MoveKinematicsToTargets(*this, ElapsedTime);
    for (PxD6Joint* Joint : Joints) Joint->ApplySettings();
    W.PosesBefore.resize(Actors.size());
    // The snapshot is taken after the kinematic moves, so AfterStep can restore these poses if the
    // step goes wrong.
    for (size_t Index = 0; Index < Actors.size(); ++Index) W.PosesBefore[Index] = Actors[Index]->Object->getWorldTransform();
    // With maxSubSteps 0, Bullet takes a single step of exactly ElapsedTime.
    W.World.stepSimulation(ElapsedTime, 0, ElapsedTime);
    // Counting starts at 1, so a LastStep of 0 always means a record that is not yet seen.
    W.StepNumber++;
    GatherJointBreaks(*this);
    AfterStep(*this);
    if (EventCallback) {
        GatherContacts(*this);
        GatherTriggers(*this);
    }
    bStepDone = true;
    // The step has already finished, so the completion task is released at once.
    if (CompletionTask) CompletionTask->release();
}

bool PxScene::fetchResults(bool) {
    // Returns false unless a simulate has run since the last fetch.
    if (!bStepDone) return false;
    bStepDone = false;
    if (!EventCallback) return true;
    FPxSceneWorld& W = *World;
    if (!W.Broken.empty()) EventCallback->onConstraintBreak(W.Broken.data(), PxU32(W.Broken.size()));
    if (!W.Woken.empty()) EventCallback->onWake(W.Woken.data(), PxU32(W.Woken.size()));
    if (!W.Slept.empty()) EventCallback->onSleep(W.Slept.data(), PxU32(W.Slept.size()));
    if (!W.TriggerPairs.empty()) EventCallback->onTrigger(W.TriggerPairs.data(), PxU32(W.TriggerPairs.size()));
    for (FPxSceneWorld::FPendingPair& Pending : W.Pairs) {
        // Points no longer grows at this point, so the pointer stays valid during the callbacks.
        Pending.Pair.Points = W.Points.data() + Pending.FirstPoint;
        EventCallback->onContact(Pending.Header, &Pending.Pair, 1);
    }
    return true;
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* Buffer, PxU32 Capacity) const {
    // Copies at most Capacity points; a pair with no points copies nothing.
    const PxU32 Count = std::min(Capacity, contactCount);
    if (Count) memcpy(Buffer, Points, Count * sizeof(PxContactPairPoint));
    return Count;
}

void PxScene::shiftOrigin(const PxVec3& Shift) {
    if (FW_PX_REFUSE_NONFINITE(Shift.isFinite(), "shift")) return;
    const btVector3 Delta = ToBt(Shift, Physics->LengthScale);
    for (PxRigidActor* Actor : Actors) {
        btTransform Pose = Actor->Object->getWorldTransform();
        // Every actor moves by minus the shift, in simulation units, and its interpolation pose
        // moves with it.
        Pose.setOrigin(Pose.getOrigin() - Delta);
        Actor->Object->setWorldTransform(Pose);
        Actor->Object->setInterpolationWorldTransform(Pose);
        // Kinematic targets move too, so a pending target keeps the same place relative to the
        // world.
        if (PxRigidDynamic* Dynamic = Actor->isRigidDynamic()) Dynamic->KinematicTarget.p = Dynamic->KinematicTarget.p - Shift;
    }
    // Only joint frames attached to the world, on a side with no actor, are shifted and rebuilt.
    for (PxD6Joint* Joint : Joints)
        for (int Side = 0; Side < 2; ++Side)
            if (!Joint->Actors[Side]) Joint->Frames[Side].p = Joint->Frames[Side].p - Shift, Joint->Rebuild();
    // The broadphase bounds are refreshed for the new positions.
    World->World.updateAabbs();
}

void PxScene::setVisualizationParameter(PxVisualizationParameter::Enum Parameter, PxReal Value) {
    // Out-of-range parameters and values that are negative or not finite are refused, and the old
    // setting stays.
    if (Parameter >= PxVisualizationParameter::eNUM_VALUES || !PxIsFinite(Value) || Value < 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "setVisualizationParameter: parameter %u value %f refused", unsigned(Parameter), double(Value));
        return;
    }
    Visualization[Parameter] = Value;
}

} // namespace physx
