/*
 * Parses physics console commands word by word. PXVIS toggles visualization parameters on the
 * synchronous scene, the asynchronous scene or both. APEXVIS and PVD change nothing, and
 * PHYSXSHARED logs the shared resource collection grouped by type with serialized sizes.
 * ExecPhysCommands resolves a world to its scene and hands over to ExecPhysSceneCommands, which
 * returns true for a handled command. A cursor moves past each matched word, so later words are
 * matched from where earlier ones ended.
 */
#include "Physics/PhysCommands.h"

#include "Containers/Map.h"
#include "Containers/String.h"
#include "Misc/App.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parse.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "PxScene.h"
#include "PxSerialization.h"
#include "World/World.h"

#include <algorithm>

namespace {

// One toggleable parameter: the word that names it and the value written to switch it on, where
// zero means off.
struct FVisualizationFlag {
    const TCHAR* Name;
    physx::PxVisualizationParameter::Enum Parameter;
    float OnValue;
};
// Matched in this order, each at most once from the current text position.
constexpr FVisualizationFlag GVisualizationFlags[] = {
    {u"WORLDAXES", physx::PxVisualizationParameter::eWORLD_AXES, 1.0f},
    {u"BODYAXES", physx::PxVisualizationParameter::eBODY_AXES, 1.0f},
    {u"MASSAXES", physx::PxVisualizationParameter::eBODY_MASS_AXES, 1.0f},
    {u"CONTACTPOINT", physx::PxVisualizationParameter::eCONTACT_POINT, 1.0f},
    {u"CONTACTS", physx::PxVisualizationParameter::eCONTACT_NORMAL, 1.0f},
    {u"CONTACTERROR", physx::PxVisualizationParameter::eCONTACT_ERROR, 100.0f},
    {u"CONTACTFORCE", physx::PxVisualizationParameter::eCONTACT_FORCE, 1.0f},
    {u"JOINTLIMITS", physx::PxVisualizationParameter::eJOINT_LIMITS, 1.0f},
    {u"JOINTLOCALFRAMES", physx::PxVisualizationParameter::eJOINT_LOCAL_FRAMES, 1.0f},
    {u"COLLISION", physx::PxVisualizationParameter::eCOLLISION_SHAPES, 1.0f},
};
// The overall visualization scale is written as this while any listed parameter is on, and as zero
// otherwise.
constexpr float GVisualizationScaleOn = 20.0f;

void TogglePhysXVisualizationFlag(FPhysScene& Scene, EPhysicsSceneType SceneType, const TCHAR* Cmd, FOutputDevice& Ar) {
    physx::PxScene* PxScene = Scene.GetPhysicsEngineScene(SceneType);
    if (!PxScene) return;
    // The whole parse runs under the scene's write lock, since each toggle reads a parameter and
    // then writes it.
    physx::PxSceneWriteLock Lock(*PxScene);
    bool bAnyOn = false;
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"PHYSX_CLEAR_ALL")) {
        Ar.Log(u"Clearing all PhysX Debug Flags.");
        for (const FVisualizationFlag& Flag : GVisualizationFlags) PxScene->setVisualizationParameter(Flag.Parameter, 0.0f);
    } else {
        bool bMatched = false;
        // Words must follow table order. "CONTACTS COLLISION" toggles both, but with "COLLISION
        // CONTACTS" the CONTACTS entry is tried while COLLISION is still next, so only COLLISION
        // toggles.
        for (const FVisualizationFlag& Flag : GVisualizationFlags) {
            if (FParseHelpers::MatchCommand(Cursor, Flag.Name)) {
                bMatched = true;
                // A flag counts as off only at exactly zero. Toggling writes either its OnValue
                // (for example 100 for CONTACTERROR) or zero.
                const bool bWasOff = PxScene->getVisualizationParameter(Flag.Parameter) == 0.0f;
                PxScene->setVisualizationParameter(Flag.Parameter, bWasOff ? Flag.OnValue : 0.0f);
                Ar.Log(bWasOff ? u"Flag set." : u"Flag un-set.");
            }
            // This is checked for every flag, matched or not, so flags set by earlier commands
            // keep the scale on.
            bAnyOn |= PxScene->getVisualizationParameter(Flag.Parameter) > 0.0f;
        }
        if (!bMatched) Ar.Log(u"Unknown PhysX visualization flag specified.");
    }
    // After PHYSX_CLEAR_ALL, bAnyOn stays false, so the scale drops to zero as well.
    PxScene->setVisualizationParameter(physx::PxVisualizationParameter::eSCALE, bAnyOn ? GVisualizationScaleOn : 0.0f);
}

// Which scenes PXVIS and APEXVIS act on: "SYNC", then "ASYNC" (only with an asynchronous
// scene); neither selects both.
void SelectScenes(const TCHAR*& Cursor, const FPhysScene& Scene, bool& bSync, bool& bAsync) {
    // "PXVIS ASYNC COLLISION" without an asynchronous scene consumes ASYNC and leaves both false,
    // so it falls back to the synchronous scene only.
    bSync = FParseHelpers::MatchCommand(Cursor, u"SYNC");
    bAsync = FParseHelpers::MatchCommand(Cursor, u"ASYNC") && Scene.HasAsyncScene();
    if (!bSync && !bAsync) {
        bSync = true;
        bAsync = Scene.HasAsyncScene();
    }
}

// Each case returns one literal, and DumpPhysXSharedResources groups by comparing these pointers,
// so every unlisted type lands in one Undefined group.
const TCHAR* ConcreteTypeName(physx::PxConcreteType::Enum Type) {
    switch (Type) {
        case physx::PxConcreteType::eHEIGHTFIELD: return u"PxHeightField";
        case physx::PxConcreteType::eCONVEX_MESH: return u"PxConvexMesh";
        case physx::PxConcreteType::eTRIANGLE_MESH: return u"PxTriangleMesh";
        case physx::PxConcreteType::eRIGID_DYNAMIC: return u"PxRigidDynamic";
        case physx::PxConcreteType::eRIGID_STATIC: return u"PxRigidStatic";
        case physx::PxConcreteType::eSHAPE: return u"PxShape";
        case physx::PxConcreteType::eMATERIAL: return u"PxMaterial";
        default: return u"Undefined";
    }
}

class FCountingStream : public physx::PxOutputStream {
public:
    // The data is discarded. Reporting every byte as written lets serialization finish while only
    // the length is kept.
    physx::PxU32 write(const void*, physx::PxU32 Count) override {
        Bytes += Count;
        return Count;
    }
    uint64 Bytes = 0;
};

void DumpPhysXSharedResources(physx::PxCollection& Shared, FOutputDevice& Ar) {
    struct FGroup {
        const TCHAR* TypeName;
        TArray<physx::PxBase*> Objects;
        uint64 Bytes = 0;
    };
    TArray<FGroup> Groups;
    for (physx::PxU32 Index = 0; Index < Shared.getNbObjects(); ++Index) {
        physx::PxBase& Object = Shared.getObject(Index);
        const TCHAR* Name = ConcreteTypeName(Object.getConcreteType());
        FGroup* Group = nullptr;
        // A linear search over the groups; a type's first object creates its group.
        for (FGroup& Existing : Groups) if (Existing.TypeName == Name) Group = &Existing;
        if (!Group) {
            Groups.Add(FGroup{Name, {}, 0});
            Group = &Groups.Last();
        }
        Group->Objects.Add(&Object);
    }
    uint64 TotalBytes = 0;
    int32 TotalObjects = 0;
    for (FGroup& Group : Groups) {
        // Without an SDK, every group keeps zero bytes and only the object counts are meaningful.
        if (GPhysXSDK) {
            physx::PxSerializationRegistry* Registry = physx::PxSerialization::createSerializationRegistry(*GPhysXSDK);
            physx::PxCollection* Collection = physx::PxCreateCollection();
            for (physx::PxBase* Object : Group.Objects) Collection->add(*Object);
            // complete adds the objects that the group's members refer to, so a group's size can
            // include those as well.
            physx::PxSerialization::complete(*Collection, *Registry, nullptr, false);
            FCountingStream Counter;
            physx::PxSerialization::serializeCollectionToBinary(Counter, *Collection, *Registry);
            Collection->release();
            Registry->release();
            Group.Bytes = Counter.Bytes;
        }
        TotalBytes += Group.Bytes;
        TotalObjects += Group.Objects.Num();
    }
    // Groups are sorted with the largest serialized size first.
    std::sort(Groups.begin(), Groups.end(), [](const FGroup& A, const FGroup& B) { return A.Bytes > B.Bytes; });
    Ar.Log(u"");
    Ar.Log(u"Shared Resources:");
    Ar.Log(u"");
    Ar.Log(FString::Printf(u"%-10d %s (%d)", int32(TotalBytes), u"Overall", TotalObjects));
    for (const FGroup& Group : Groups) Ar.Log(FString::Printf(u"%-10d %s (%d)", int32(Group.Bytes), Group.TypeName, Group.Objects.Num()));
}

} // namespace

physx::PxCollection& GetPhysXSharedCollection() {
    // Lives to the end of the process: body setups may still take their meshes out of it at exit.
    static physx::PxCollection* Collection = physx::PxCreateCollection();
    return *Collection;
}

bool ExecPhysCommands(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* World) {
    // A null world passes a null scene, for which PXVIS is still reported as handled.
    return ExecPhysSceneCommands(Cmd, Ar, World ? World->PhysicsScene : nullptr);
}

bool ExecPhysSceneCommands(const TCHAR* Cmd, FOutputDevice& Ar, FPhysScene* Scene) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"PXVIS")) {
        // Without a scene, PXVIS is consumed and returns true with no effect.
        if (Scene) {
            bool bSync, bAsync;
            SelectScenes(Cursor, *Scene, bSync, bAsync);
            // Each selected scene parses the same remaining text from its own copy of the cursor
            // and toggles against its own current values.
            if (bSync) TogglePhysXVisualizationFlag(*Scene, PST_Sync, Cursor, Ar);
            if (bAsync) TogglePhysXVisualizationFlag(*Scene, PST_Async, Cursor, Ar);
        }
        return true;
    }
    if (FParseHelpers::MatchCommand(Cursor, u"APEXVIS")) {
        // The destruction layer has no scenes here, so every selected scene fails without a message.
        return Scene == nullptr;
    }
    // The SDK offers no visual-debugger connection here: the command is recognised and does nothing.
    if (!GIsRunningCommandlet && GPhysXSDK && FParseHelpers::MatchCommand(Cursor, u"PVD")) return true;
    if (FParseHelpers::MatchCommand(Cursor, u"PHYSXSHARED")) {
        DumpPhysXSharedResources(GetPhysXSharedCollection(), Ar);
        return true;
    }
    // Unrecognised text returns false, so other command handlers can try it.
    return false;
}
